/*
 * Parses the command line, has the quiet run draw one moment of the show, and repacks the
 * picture's words into bytes.
 */
#include "host/web/page_preview.h"

#include <variant>

#include "host/cli/command_line.h"
#include "host/session/quiet_picture.h"

namespace host {

const uint8_t* PreviewRgba(const std::vector<std::string>& commandLine, double seconds, int width, int height,
                           bool crt) {
  static QuietPictures pictures;
  // Static, so that the returned pointer outlives the call; the next call that gets a picture
  // overwrites these bytes or moves them.
  static std::vector<uint8_t> rgba;
  std::vector<const char*> argv;
  for (const std::string& argument : commandLine) argv.push_back(argument.c_str());
  auto parsed = ParseCommandLine(static_cast<int>(argv.size()), argv.data());
  auto* options = std::get_if<Options>(&parsed);
  if (!options || seconds < 0 || width <= 0 || height <= 0) return nullptr;
  auto picture =
      pictures.At(*options, machine::FromSeconds(seconds), {width, height}, crt ? Look::kCrt : Look::kSharp);
  if (picture.empty()) return nullptr;
  rgba.resize(picture.size() * 4);
  for (size_t i = 0; i < picture.size(); ++i) {
    // 0x00AA5500 becomes the bytes AA 55 00, then FF for opaque.
    uint32_t p = picture[i];
    rgba[i * 4] = static_cast<uint8_t>(p >> 16);
    rgba[i * 4 + 1] = static_cast<uint8_t>(p >> 8);
    rgba[i * 4 + 2] = static_cast<uint8_t>(p);
    rgba[i * 4 + 3] = 0xFF;
  }
  return rgba.data();
}

}  // namespace host
