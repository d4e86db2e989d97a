#include "platform/data_segment.h"

#include <algorithm>
#include <map>

#include "platform/load_image.h"
#include "platform/program_end.h"
#include "platform/system.h"

namespace {

constexpr uint16_t kDataSegment = 0x2000;
constexpr uint32_t kSegmentSize = 0x10000;

std::map<uint32_t, uint32_t> gBuffers;  // offset -> length of each live buffer
platform::LoadImageEntry buffersEntry{gBuffers};

uint32_t FreeOffsetFor(uint32_t length) {
  uint32_t candidate = 0;
  for (auto [offset, taken] : gBuffers) {
    if (offset - candidate >= length) break;
    candidate = offset + taken;
  }
  if (kSegmentSize - candidate < length) FatalError("Out of memory", "no room in the data segment");
  return candidate;
}

}  // namespace

uint16_t DataSegment() { return kDataSegment; }

DataBuffer::DataBuffer(const std::string& bytes) : length_(static_cast<uint32_t>(bytes.size())) {
  // An empty buffer still takes a byte, so that each buffer has an offset of its own.
  uint32_t taken = std::max<uint32_t>(length_, 1);
  uint32_t offset = FreeOffsetFor(taken);
  offset_ = static_cast<uint16_t>(offset);
  gBuffers.emplace(offset, taken);
  auto target = platform::Pc().memory.Range(machine::Memory::Physical(kDataSegment, offset_), length_);
  std::copy(bytes.begin(), bytes.end(), target.begin());
}

DataBuffer::~DataBuffer() { gBuffers.erase(offset_); }
