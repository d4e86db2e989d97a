#pragma once

#include <functional>

#include "platform/program_end.h"

namespace testing_support {

// Runs `body` and reports how the program ended. A body that returns ends it
// normally, as the program does when it returns from its start.
inline ProgramEnded EndOf(const std::function<void()>& body) {
  try {
    body();
  } catch (const ProgramEnded& end) {
    return end;
  }
  return {EndReason::Normal, ""};
}

}  // namespace testing_support
