#pragma once

#include <string>
#include <string_view>

// The DOS environment, looked up by exact name; an absent variable is empty.
std::string GetEnvironment(std::string_view name);
