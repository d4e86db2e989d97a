#pragma once

#include <cstdint>
#include <string>

// The program's data segment: 64 KB of conventional memory where its byte buffers
// live, so that a device reading memory by physical address (segment x 16 +
// offset) finds them. It starts on a 64 KB physical boundary, so no buffer in it
// crosses one, as a DMA controller cannot carry its address across.
uint16_t DataSegment();

// A copy of `bytes` in the data segment for as long as it lives, at the lowest
// offset with room. No room left is a fatal error.
class DataBuffer {
 public:
  explicit DataBuffer(const std::string& bytes);
  ~DataBuffer();
  DataBuffer(const DataBuffer&) = delete;
  DataBuffer& operator=(const DataBuffer&) = delete;

  uint16_t Offset() const { return offset_; }
  uint32_t Length() const { return length_; }

 private:
  uint16_t offset_ = 0;
  uint32_t length_ = 0;
};
