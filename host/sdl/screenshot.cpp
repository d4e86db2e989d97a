#include "host/sdl/screenshot.h"

#include <iostream>
#include <string>

#include "host/png_writer.h"
#include "platform/machine/display.h"

namespace host {

void WriteNumberedScreenshot(const machine::Video& video, const std::filesystem::path& folder) {
  std::filesystem::path file;
  std::error_code error;
  for (int n = 1; file.empty() || std::filesystem::exists(file, error); ++n)
    file = folder / ("vorl-intro-" + std::to_string(n) + ".png");
  machine::Frame frame;
  machine::RenderFrame(video, frame);
  if (WritePng(frame, file))
    std::cerr << "vorl-intro: screenshot written to " << file.string() << "\n";
  else
    std::cerr << "vorl-intro: cannot write screenshot '" << file.string() << "'\n";
}

}  // namespace host
