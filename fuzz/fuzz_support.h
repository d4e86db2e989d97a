#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>

#include "platform/machine/machine.h"
#include "platform/program_end.h"
#include "platform/system.h"
#include "tests/support/end_of.h"

namespace fuzz {

// A DOS current directory of its own for this process, in memory where there is one.
inline const std::filesystem::path& DosDirectory() {
  static const std::filesystem::path dir = [] {
    std::filesystem::path base = std::filesystem::exists("/dev/shm") ? "/dev/shm" : "/tmp";
    auto path = base / ("vorl-fuzz-" + std::to_string(::getpid()));
    std::filesystem::create_directories(path);
    return path;
  }();
  return dir;
}

inline void PutFile(const std::string& name, const uint8_t* data, size_t size) {
  std::ofstream(DosDirectory() / name, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

// What must always hold: a failed check is a finding.
inline void Require(bool holds, const char* what) {
  if (!holds) {
    std::fprintf(stderr, "broken: %s\n", what);
    std::abort();
  }
}

// Built without coverage instrumentation: the harness's own checks are no code to explore.
bool AllZero(const uint8_t* bytes, size_t length);

// True when memory outside the kept (first, length) ranges, in ascending order, holds zeros.
inline bool ZeroOutside(machine::Memory& memory, std::initializer_list<std::pair<uint32_t, uint32_t>> kept) {
  auto all = memory.Range(0, machine::Memory::kSize);
  uint32_t at = 0;
  for (auto [first, length] : kept) {
    if (!AllZero(all.data() + at, first - at)) return false;
    at = first + length;
  }
  return AllZero(all.data() + at, machine::Memory::kSize - at);
}

}  // namespace fuzz
