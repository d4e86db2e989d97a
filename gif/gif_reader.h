#pragma once

// The picture scene: "kr-z12.gif" from the current directory, decoded into the
// 320x200 256-colour screen with its own colours, then held for 6 seconds.
// Ends the program with a message when the file is not a GIF87a picture it takes.
void ShowGif();

namespace gif {

// ShowGif up to the last pixel, without the hold.
void DrawGif();

}  // namespace gif
