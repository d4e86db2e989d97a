/*
 * Turns an SDL scancode and a modifier mask into a BIOS key stroke, a character paired with a scan
 * code. BiosKeyStroke tries one group of keys after another and the first that holds the key
 * decides. Letters and digits are worked out from their distance to the group's first scancode,
 * the others are looked up in constant tables. No state is kept between calls.
 */
#include "host/sdl/sdl_keys.h"

#include <cstdint>
#include <string_view>

#include "host/cli/key_names.h"

namespace host {
namespace {

struct NamedScancode {
  SDL_Scancode key;
  std::string_view name;
};

constexpr NamedScancode kNamedScancodes[] = {
    {SDL_SCANCODE_ESCAPE, "Esc"},
    {SDL_SCANCODE_RETURN, "Enter"},
    {SDL_SCANCODE_KP_ENTER, "Enter"},
    {SDL_SCANCODE_TAB, "Tab"},
    {SDL_SCANCODE_BACKSPACE, "Backspace"},
    {SDL_SCANCODE_UP, "Up"},
    {SDL_SCANCODE_DOWN, "Down"},
    {SDL_SCANCODE_LEFT, "Left"},
    {SDL_SCANCODE_RIGHT, "Right"},
    {SDL_SCANCODE_F1, "F1"},
    {SDL_SCANCODE_F2, "F2"},
    {SDL_SCANCODE_F3, "F3"},
    {SDL_SCANCODE_F4, "F4"},
    {SDL_SCANCODE_F5, "F5"},
    {SDL_SCANCODE_F6, "F6"},
    {SDL_SCANCODE_F7, "F7"},
    {SDL_SCANCODE_F8, "F8"},
    {SDL_SCANCODE_F9, "F9"},
    {SDL_SCANCODE_F10, "F10"},
    {SDL_SCANCODE_F11, "F11"},
    {SDL_SCANCODE_F12, "F12"},
};

struct ExtendedKey {
  SDL_Scancode key;
  uint8_t scanCode;
};

// These strokes carry character 0, so the scan code alone tells the keys apart.
constexpr ExtendedKey kEditingKeys[] = {
    {SDL_SCANCODE_HOME, 0x47},     {SDL_SCANCODE_END, 0x4F},    {SDL_SCANCODE_PAGEUP, 0x49},
    {SDL_SCANCODE_PAGEDOWN, 0x51}, {SDL_SCANCODE_INSERT, 0x52}, {SDL_SCANCODE_DELETE, 0x53},
};

struct KeypadKey {
  SDL_Scancode key;
  char character;  // with Num Lock on; off, the key moves the cursor
  uint8_t scanCode;
};

// A key shares its scan code with the editing key of the same function: 7 and Home are both 0x47.
constexpr KeypadKey kKeypadKeys[] = {
    {SDL_SCANCODE_KP_7, '7', 0x47}, {SDL_SCANCODE_KP_8, '8', 0x48},      {SDL_SCANCODE_KP_9, '9', 0x49},
    {SDL_SCANCODE_KP_4, '4', 0x4B}, {SDL_SCANCODE_KP_5, '5', 0x4C},      {SDL_SCANCODE_KP_6, '6', 0x4D},
    {SDL_SCANCODE_KP_1, '1', 0x4F}, {SDL_SCANCODE_KP_2, '2', 0x50},      {SDL_SCANCODE_KP_3, '3', 0x51},
    {SDL_SCANCODE_KP_0, '0', 0x52}, {SDL_SCANCODE_KP_PERIOD, '.', 0x53},
};

// Kept apart from kKeypadKeys because these give their character whether Num Lock is on or off.
constexpr KeypadKey kKeypadOperators[] = {
    {SDL_SCANCODE_KP_DIVIDE, '/', 0x35},
    {SDL_SCANCODE_KP_MULTIPLY, '*', 0x37},
    {SDL_SCANCODE_KP_MINUS, '-', 0x4A},
    {SDL_SCANCODE_KP_PLUS, '+', 0x4E},
};

struct CharacterKey {
  SDL_Scancode key;
  char plain, shifted;
};

constexpr CharacterKey kPunctuation[] = {
    {SDL_SCANCODE_MINUS, '-', '_'},       {SDL_SCANCODE_EQUALS, '=', '+'},
    {SDL_SCANCODE_LEFTBRACKET, '[', '{'}, {SDL_SCANCODE_RIGHTBRACKET, ']', '}'},
    {SDL_SCANCODE_BACKSLASH, '\\', '|'},  {SDL_SCANCODE_SEMICOLON, ';', ':'},
    {SDL_SCANCODE_APOSTROPHE, '\'', '"'}, {SDL_SCANCODE_GRAVE, '`', '~'},
    {SDL_SCANCODE_COMMA, ',', '<'},       {SDL_SCANCODE_PERIOD, '.', '>'},
    {SDL_SCANCODE_SLASH, '/', '?'},       {SDL_SCANCODE_SPACE, ' ', ' '},
};

// Indexed by the digit's value, not by its place on the keyboard: ')' for 0 comes first, then '!'
// for 1.
constexpr std::string_view kShiftedDigits = ")!@#$%^&*(";

// Gives a pointer into the table itself, or null when no entry has the key. It works for any table
// whose entries have a `key` member.
template <typename Table>
auto Find(const Table& table, SDL_Scancode key) -> decltype(&table[0]) {
  for (const auto& entry : table)
    if (entry.key == key) return &entry;
  return nullptr;
}

// The Alt and Ctrl strokes borrow the scan code of the plain letter, so KeyStrokeForCharacter has
// to know each letter from a to z.
std::optional<machine::KeyStroke> Letter(SDL_Scancode key, Uint16 modifiers) {
  char lower = static_cast<char>('a' + (key - SDL_SCANCODE_A));
  auto stroke = KeyStrokeForCharacter(lower);
  // Alt is tested before Ctrl, so with both held the stroke has character 0.
  if (modifiers & KMOD_ALT) return machine::KeyStroke{0, stroke->scanCode};
  // Ctrl gives the control codes 1 to 26: for C, 'c' - 'a' + 1 is 3.
  if (modifiers & KMOD_CTRL)
    return machine::KeyStroke{static_cast<uint8_t>(lower - 'a' + 1), stroke->scanCode};
  // Shift and Caps Lock cancel each other out. Each mask is reduced to a bool first, since left
  // and right Shift are different bits.
  bool upper = ((modifiers & KMOD_SHIFT) != 0) != ((modifiers & KMOD_CAPS) != 0);
  return KeyStrokeForCharacter(upper ? static_cast<char>(lower - 'a' + 'A') : lower);
}

std::optional<machine::KeyStroke> Printable(char plain, char shifted, Uint16 modifiers) {
  if (modifiers & (KMOD_CTRL | KMOD_ALT)) return std::nullopt;
  return KeyStrokeForCharacter(modifiers & KMOD_SHIFT ? shifted : plain);
}

std::optional<machine::KeyStroke> Digit(SDL_Scancode key, Uint16 modifiers) {
  // SDL places 0 after 9, so 3 comes out as 2 + 1, while 0 would come out as 10 and run past
  // kShiftedDigits.
  int digit = key == SDL_SCANCODE_0 ? 0 : key - SDL_SCANCODE_1 + 1;
  return Printable(static_cast<char>('0' + digit), kShiftedDigits[digit], modifiers);
}

std::optional<machine::KeyStroke> Keypad(SDL_Scancode key, Uint16 modifiers) {
  if (const auto* pad = Find(kKeypadKeys, key)) {
    // With Num Lock off, keypad 7 gives character 0 and 0x47, the same stroke as Home.
    uint8_t character = modifiers & KMOD_NUM ? static_cast<uint8_t>(pad->character) : 0;
    return machine::KeyStroke{character, pad->scanCode};
  }
  if (const auto* pad = Find(kKeypadOperators, key))
    return machine::KeyStroke{static_cast<uint8_t>(pad->character), pad->scanCode};
  return std::nullopt;
}

}  // namespace

std::optional<machine::KeyStroke> BiosKeyStroke(SDL_Scancode key, Uint16 modifiers) {
  if (key >= SDL_SCANCODE_A && key <= SDL_SCANCODE_Z) return Letter(key, modifiers);
  // The range runs from 1 up to 0 because that is the order of SDL's scancodes.
  if (key >= SDL_SCANCODE_1 && key <= SDL_SCANCODE_0) return Digit(key, modifiers);
  if (const auto* punctuation = Find(kPunctuation, key))
    return Printable(punctuation->plain, punctuation->shifted, modifiers);
  // Modifiers are ignored from here on, except for Num Lock on the keypad.
  if (const auto* named = Find(kNamedScancodes, key)) return KeyStrokeForName(named->name);
  if (const auto* editing = Find(kEditingKeys, key)) return machine::KeyStroke{0, editing->scanCode};
  return Keypad(key, modifiers);
}

}  // namespace host
