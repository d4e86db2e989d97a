/*
 * ORs all the bytes together, eight at a time and then the tail, so an empty range counts as zero.
 */
#include <cstdint>
#include <cstring>

#include "fuzz/fuzz_support.h"

namespace fuzz {

bool AllZero(const uint8_t* bytes, size_t length) {
  uint64_t any = 0;
  for (size_t i = 0; i + 8 <= length; i += 8) {
    uint64_t word;
    // Copying the word lets `bytes` start at any alignment.
    std::memcpy(&word, bytes + i, 8);
    any |= word;
  }
  for (size_t i = length & ~size_t{7}; i < length; ++i) any |= bytes[i];
  return any == 0;
}

}  // namespace fuzz
