/*
 * Finds the show's folder from the running program's own path, read through Linux's /proc, so the
 * working directory plays no part.
 */
#include "host/files/data_folder.h"

#include <stdexcept>

namespace host {

std::filesystem::path DataFolder() {
  std::error_code error;
  std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error)
    throw std::runtime_error("cannot find the program's own folder; name the show's folder with --dir DIR");
  return (program.parent_path() / VORL_DATA_FROM_BIN).lexically_normal();
}

}  // namespace host
