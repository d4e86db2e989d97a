#pragma once

#include <array>
#include <string_view>

// The show: the scene script from the logo to the final key. It ends through
// the program end. Each run starts from the program's data as it is loaded, as
// a program started again from DOS does.
[[noreturn]] void RunIntro();

namespace intro {

// The files the show reads from its current directory, by name.
std::array<std::string_view, 2> ShowFiles();

}  // namespace intro
