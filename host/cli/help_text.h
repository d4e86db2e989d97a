#pragma once

#include <string>

namespace host {

// What --help tells after the options: the window's keys, headless key waits,
// the data folder, the exit statuses and examples.
std::string HelpFooter();

}  // namespace host
