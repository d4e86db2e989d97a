#pragma once

#include <filesystem>
#include <optional>

#include "host/view/look.h"
#include "host/view/view_geometry.h"
#include "platform/machine/video.h"

namespace host {

// Where F12 writes its screenshots, and at what size.
struct CaptureSettings {
  std::filesystem::path folder;
  std::optional<Size> size;  // absent: the display's own pixels
  Look look = Look::kSharp;  // at `size`
};

// Writes the display as the first free vorl-intro-N.png in the folder, never
// replacing a file, and says where in one line. Called at a frame boundary (the
// window takes its keys there, running or held), where the display memory is
// the picture on show, as --screenshot takes it.
void WriteNumberedScreenshot(const machine::Video& video, const CaptureSettings& capture);

}  // namespace host
