#pragma once

#include <cstdint>
#include <string>

// Types `text` at (column, row) letter by letter: the newest letter in
// `headColour`, the one behind it in `trailColour`, older ones in `bodyColour`.
void TypeCaption(const std::string& text, const float& column, const float& row, const double& stepWait,
                 const int16_t& headColour, const int16_t& trailColour, const int16_t& bodyColour);
