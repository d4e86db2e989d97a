#pragma once

#include <string>

// The letters a to z turned into A to Z; every other byte as it is.
inline std::string UpperCase(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}
