/*
 * Translates between key names and pairs of character and scan code, in both directions, from
 * constant tables. Keys with a name of their own are looked up first; a single character gets its
 * code from its place in a keyboard row. The way back runs the forward lookup again and compares,
 * so a name it returns leads to the same stroke.
 */
#include "host/cli/key_names.h"

#include <array>
#include <cstdint>
#include <string>
#include <utility>

namespace host {
namespace {

struct NamedKey {
  std::string_view name;
  machine::KeyStroke stroke;
};

constexpr std::array<NamedKey, 21> kNamedKeys{{
    {"Esc", {27, 0x01}},      {"Enter", {13, 0x1C}}, {"Space", {' ', 0x39}}, {"Tab", {9, 0x0F}},
    {"Backspace", {8, 0x0E}}, {"Up", {0, 0x48}},     {"Down", {0, 0x50}},    {"Left", {0, 0x4B}},
    {"Right", {0, 0x4D}},     {"F1", {0, 0x3B}},     {"F2", {0, 0x3C}},      {"F3", {0, 0x3D}},
    {"F4", {0, 0x3E}},        {"F5", {0, 0x3F}},     {"F6", {0, 0x40}},      {"F7", {0, 0x41}},
    {"F8", {0, 0x42}},        {"F9", {0, 0x43}},     {"F10", {0, 0x44}},     {"F11", {0, 0x85}},
    {"F12", {0, 0x86}},
}};

// Unshifted and shifted characters of each scan code, from 02h on.
constexpr std::pair<std::string_view, std::string_view> kScanRows[] = {
    {"1234567890-=", "!@#$%^&*()_+"},   // 02h..0Dh
    {"qwertyuiop[]", "QWERTYUIOP{}"},   // 10h..1Bh
    {"asdfghjkl;'`", "ASDFGHJKL:\"~"},  // 1Eh..29h
    {"\\zxcvbnm,./", "|ZXCVBNM<>?"},    // 2Bh..35h
};
// Parallel to kScanRows, one start for each row. The code is start plus index: 'd', third in its
// row, gets 0x1E + 2 = 0x20.
constexpr uint8_t kScanRowStart[] = {0x02, 0x10, 0x1E, 0x2B};

}  // namespace

std::optional<machine::KeyStroke> KeyStrokeForCharacter(char c) {
  if (c == ' ') return machine::KeyStroke{' ', 0x39};
  for (size_t row = 0; row < std::size(kScanRows); ++row) {
    // Both strings of a row share their positions, so '1' and '!' both get 0x02 and differ in the
    // character alone.
    for (auto keys : {kScanRows[row].first, kScanRows[row].second}) {
      if (auto at = keys.find(c); at != std::string_view::npos)
        return machine::KeyStroke{static_cast<uint8_t>(c), static_cast<uint8_t>(kScanRowStart[row] + at)};
    }
  }
  return std::nullopt;
}

// Case counts: "Esc" is found, "esc" is not, and an empty name gives nothing.
std::optional<machine::KeyStroke> KeyStrokeForName(std::string_view name) {
  for (const auto& key : kNamedKeys)
    if (key.name == name) return key.stroke;
  if (name.size() == 1) return KeyStrokeForCharacter(name[0]);
  return std::nullopt;
}

std::optional<std::string> KeyNameFor(machine::KeyStroke stroke) {
  // Searched first, so that a space comes back as "Space" and not as a bare blank.
  for (const auto& key : kNamedKeys)
    if (key.stroke == stroke) return std::string(key.name);
  auto c = static_cast<char>(stroke.character);
  // The scan code must agree too: '1' with a code other than 0x02 has no name here.
  if (auto same = KeyStrokeForCharacter(c); same && *same == stroke) return std::string(1, c);
  return std::nullopt;
}

}  // namespace host
