// Turns the logo art into the draw list `logoOps`: logoconv ART.txt OUT.cpp
#include <fstream>
#include <iostream>

#include "tools/logo/logo_build.h"
#include "tools/logo/logo_rules.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: logoconv ART.txt OUT.cpp\n";
    // Wrong usage exits with 64, while failures in reading, checking or writing exit with 1.
    return 64;
  }
  std::ifstream art(argv[1]);
  if (!art) {
    std::cerr << "logoconv: cannot read " << argv[1] << "\n";
    return 1;
  }
  try {
    // The list must outlive both calls below, because its writes point into texts that it owns.
    logo::OpList list = logo::BuildOps(logo::ReadGrid(art));
    auto breaks = logo::RuleBreaks(list.ops);
    for (const auto& what : breaks) std::cerr << "logoconv: " << argv[1] << ": " << what << "\n";
    // All breaks are printed before leaving, and the output file is not yet open, so rejected art
    // leaves the earlier source untouched.
    if (!breaks.empty()) return 1;
    std::ofstream out(argv[2], std::ios::binary);
    out << logo::OpsSource(list);
    if (!out.flush()) {
      std::cerr << "logoconv: cannot write " << argv[2] << "\n";
      return 1;
    }
  } catch (const std::exception& fault) {
    std::cerr << "logoconv: " << argv[1] << ": " << fault.what() << "\n";
    return 1;
  }
  return 0;
}
