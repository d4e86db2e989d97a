#pragma once

#include <functional>

// The program's data as it is loaded. Each module keeps its state in one record
// whose initialisers are its load-time values, and enters the record here once;
// Boot lays every entered record afresh, as a loader lays the data segment, so
// that every run of the program starts as a fresh load whatever a run before it
// left behind.
namespace platform {

// Lays every entered record afresh.
void LoadImageAfresh();

// Made once beside the record it enters, at namespace scope:
//   State state;
//   platform::LoadImageEntry stateEntry{state};
class LoadImageEntry {
 public:
  template <typename Record>
  explicit LoadImageEntry(Record& record)
      : LoadImageEntry(std::function<void()>([&record] { record = Record{}; })) {}

 private:
  explicit LoadImageEntry(std::function<void()> layAfresh);
};

}  // namespace platform
