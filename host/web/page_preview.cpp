#include "host/web/page_preview.h"

#include <variant>

#include "host/cli/command_line.h"
#include "host/session/quiet_picture.h"

namespace host {

const uint8_t* PreviewRgba(const std::vector<std::string>& commandLine, double seconds, int width, int height,
                           bool crt) {
  static std::vector<uint8_t> rgba;
  std::vector<const char*> argv;
  for (const std::string& argument : commandLine) argv.push_back(argument.c_str());
  auto parsed = ParseCommandLine(static_cast<int>(argv.size()), argv.data());
  auto* options = std::get_if<Options>(&parsed);
  if (!options || seconds < 0 || width <= 0 || height <= 0) return nullptr;
  machine::Frame picture =
      QuietPicture(*options, machine::FromSeconds(seconds), {width, height}, crt ? Look::kCrt : Look::kSharp);
  if (picture.width != width || picture.height != height) return nullptr;
  rgba.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
  for (size_t i = 0, n = rgba.size() / 4; i < n; ++i) {
    for (size_t c = 0; c < 3; ++c) rgba[i * 4 + c] = picture.rgb[i * 3 + c];
    rgba[i * 4 + 3] = 0xFF;
  }
  return rgba.data();
}

}  // namespace host
