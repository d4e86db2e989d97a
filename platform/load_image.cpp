#include "platform/load_image.h"

#include <vector>

namespace platform {
namespace {

// Made on first use: the entries are made during static initialisation, in any order.
std::vector<std::function<void()>>& Entries() {
  static std::vector<std::function<void()>> entries;
  return entries;
}

}  // namespace

LoadImageEntry::LoadImageEntry(std::function<void()> layAfresh) { Entries().push_back(std::move(layAfresh)); }

void LoadImageAfresh() {
  for (const auto& layAfresh : Entries()) layAfresh();
}

}  // namespace platform
