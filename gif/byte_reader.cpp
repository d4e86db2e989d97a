/*
 * Fills the shared `byteBuffer` from the picture file. Single-byte reads use that buffer too, so a
 * new sub-block may start only once the bytes of the last one are used up.
 */
#include "gif/byte_reader.h"

#include "platform/load_image.h"
#include "platform/program_end.h"

namespace gif {

ByteReaderState byteReader;

namespace {

platform::LoadImageEntry byteReaderEntry{byteReader};

}  // namespace

void FillFrom(std::string& buffer, int16_t length) {
  buffer.assign(static_cast<size_t>(length), ' ');
  ReadBytes(pictureFile, buffer);
}

void ReadFileByte() {
  FillFrom(byteBuffer, 1);
  currentByte = static_cast<uint8_t>(byteBuffer[0]);
}

void StartDataSubBlock() {
  ReadFileByte();
  blockLength = currentByte;
  FillFrom(byteBuffer, blockLength);
  blockPosition = 1;
  // Without this check, ReadBlockByte would index an empty buffer.
  if (blockLength == 0) IllegalFunctionCall("no byte in an empty data sub-block");
}

}  // namespace gif
