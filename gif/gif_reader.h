#pragma once

#include <string_view>

// The picture scene: "kr-z12.gif" from the current directory, decoded into the
// 320x200 256-colour screen with its own colours, then held for 6 seconds.
// Ends the program with a message when the file is not a GIF87a picture it takes.
void ShowGif();

namespace gif {

// The file the picture scene reads.
constexpr std::string_view kPictureName = "kr-z12.gif";

// ShowGif up to the last pixel, without the hold.
void DrawGif();

}  // namespace gif
