#pragma once

#include <cstdint>
#include <string>

#include "platform/files.h"

// The picture file and the two readers through which every byte of it is read:
// the header's bytes one by one, the raster data across its sub-blocks.
namespace gif {

struct ByteReaderState {
  FileNumber pictureFile = 0;
  int16_t currentByte = 0;    // the byte last delivered, 0..255
  std::string byteBuffer;     // the one work buffer of the reads
  int16_t blockLength = 0;    // of the data sub-block held in `byteBuffer`
  int16_t blockPosition = 0;  // 1-based position of its next byte
};
extern ByteReaderState byteReader;
inline FileNumber& pictureFile = byteReader.pictureFile;
inline int16_t& currentByte = byteReader.currentByte;
inline std::string& byteBuffer = byteReader.byteBuffer;
inline int16_t& blockLength = byteReader.blockLength;
inline int16_t& blockPosition = byteReader.blockPosition;

// Every read replaces the whole buffer: `length` bytes from the file, zeros past its end.
void FillFrom(std::string& buffer, int16_t length);

// The next byte of the file, into `currentByte`.
void ReadFileByte();
// Reads the next data sub-block into `byteBuffer`; an empty one is the platform's fatal error.
void StartDataSubBlock();
// The next byte of the image's raster data, crossing data sub-blocks, into `currentByte`.
inline void ReadBlockByte() {
  if (blockLength < blockPosition) StartDataSubBlock();
  currentByte = static_cast<uint8_t>(byteBuffer[static_cast<size_t>(blockPosition - 1)]);
  ++blockPosition;
}

}  // namespace gif
