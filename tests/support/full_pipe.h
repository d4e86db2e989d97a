#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <utility>

namespace testing_support {

// A pipe already full, as its read end and its write end: a program that has
// the write end as its standard error stops in its first line there, until the
// read end is drained.
inline std::pair<int, int> FullPipe() {
  int ends[2] = {-1, -1};
  if (::pipe(ends) != 0) return {-1, -1};
  ::fcntl(ends[1], F_SETPIPE_SZ, 4096);
  ::fcntl(ends[1], F_SETFL, O_NONBLOCK);
  std::string filler(4096, '.');
  while (::write(ends[1], filler.data(), filler.size()) > 0) {
  }
  ::fcntl(ends[1], F_SETFL, 0);
  return {ends[0], ends[1]};
}

// Reads the pipe to its end and closes it.
inline void Drain(int readEnd) {
  char buffer[4096];
  while (::read(readEnd, buffer, sizeof buffer) > 0) {
  }
  ::close(readEnd);
}

}  // namespace testing_support
