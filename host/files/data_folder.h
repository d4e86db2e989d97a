#pragma once

#include <filesystem>

namespace host {

// The folder with the show's files when no --dir names one: beside the program,
// where both an install and the build tree keep them.
std::filesystem::path DataFolder();

}  // namespace host
