#pragma once

#include <deque>
#include <span>
#include <string>
#include <vector>

#include "intro/logo.h"
#include "tools/logo/logo_grid.h"

namespace logo {

// A list of logo operations together with the texts that its writes point into.
struct OpList {
  OpList() = default;
  OpList(const OpList&) = delete;
  OpList(OpList&&) = default;
  std::deque<std::string> texts;
  std::vector<LogoOp> ops;
  std::vector<size_t> rowStarts;  // where each row's operations begin
};

// The draw list of the art: the clear and 7 on 0, then each row from the left
// as column moves over untouched cells and one write per run of one colour pair,
// closed by the row end; last 7 on 0 again.
OpList BuildOps(const Grid& grid);

// The C++ source that defines `logoOps` as the list, one operation a line.
std::string OpsSource(const OpList& list);

}  // namespace logo
