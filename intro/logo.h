#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <variant>

// The logo screen is a fixed list of text-screen operations, replayed in order.
struct LogoClear {
  bool operator==(const LogoClear&) const = default;
};
struct LogoColour {
  std::optional<int16_t> foreground, background;
  bool operator==(const LogoColour&) const = default;
};
struct LogoColumn {
  int16_t column;  // on the row the cursor is on
  bool operator==(const LogoColumn&) const = default;
};
struct LogoWrite {
  std::string_view text;  // code page 437
  bool lineEnd;
  bool operator==(const LogoWrite&) const = default;
};
using LogoOp = std::variant<LogoClear, LogoColour, LogoColumn, LogoWrite>;

// Made from intro/logo_art.txt by tools/logo/make-logo.
extern const std::span<const LogoOp> logoOps;

// Clears the text screen and draws the logo; leaves the cursor in column 1 below
// it with the colours 7 on 0.
void DrawLogo();
