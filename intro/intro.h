#pragma once

// The show: the scene script from the logo to the final key. It ends through
// the program end.
[[noreturn]] void RunIntro();
