/*
 * Reads a WAV header field by field in file order; fields nobody needs are read too, since each
 * read moves the file on to the next. Tags are judged only at the end, so the sizes and rates are
 * filled in even for a refused file, and the caller must look at accepted first.
 */
#include "sound/wave_header.h"

#include <limits>

#include "platform/files.h"
#include "sound/upper_case.h"

namespace {

constexpr int32_t kFmtFieldsSize = 16;
constexpr int16_t kBitsPerSample = 8;

std::string ReadTag(FileNumber file) {
  std::string tag(4, '\0');
  ReadBytes(file, tag);
  return tag;
}

bool FitsInt16(int64_t value) {
  return value >= std::numeric_limits<int16_t>::min() && value <= std::numeric_limits<int16_t>::max();
}

// A count of zero or less, from a fmt size of 16 or under, reads nothing.
void SkipBytes(FileNumber file, int16_t count) {
  std::string skipped(1, '\0');
  for (int16_t i = 0; i < count; ++i) ReadBytes(file, skipped);
}

}  // namespace

void ReadWaveHeader(const std::string& fileName, WaveHeader& header) {
  FileNumber file = OpenFile(fileName);
  std::string riffTag = ReadTag(file);
  ReadInt32(file);  // the RIFF size
  std::string waveTag = ReadTag(file);
  std::string fmtTag = ReadTag(file);
  int32_t fmtSize = ReadInt32(file);
  ReadInt16(file);  // the format tag
  header.channels = ReadInt16(file);
  header.sampleRate = ReadInt32(file);
  header.byteRate = ReadInt32(file);
  ReadInt16(file);  // the block alignment
  int16_t bitsPerSample = ReadInt16(file);

  // The skip count and dataStart are 16-bit: a header that needs more is refused.
  int64_t extra = int64_t{fmtSize} - kFmtFieldsSize;
  // A fmt size of 18 leaves 2 bytes to skip. When the rest does not fit, nothing is skipped and
  // the header is refused below, whatever the later reads find.
  bool fmtFits = FitsInt16(extra);
  if (fmtFits) SkipBytes(file, static_cast<int16_t>(extra));
  std::string dataTag = ReadTag(file);
  if (UpperCase(dataTag) == "FACT") {
    ReadInt32(file);  // the fact chunk's size
    ReadInt32(file);  // its content
    dataTag = ReadTag(file);
  }
  header.dataSize = ReadInt32(file);
  // Taken right after the data size, where the samples begin: 44 bytes in for a fmt size of 16
  // without a fact chunk.
  int32_t bytesRead = FilePosition(file);
  bool startFits = FitsInt16(bytesRead);
  header.dataStart = static_cast<int16_t>(bytesRead);
  CloseFile(file);

  if (UpperCase(riffTag) == "RIFF" && UpperCase(waveTag) == "WAVE" && UpperCase(dataTag) == "DATA" &&
      UpperCase(fmtTag) == "FMT " && bitsPerSample == kBitsPerSample && fmtFits && startFits)
    header.accepted = -1;
}
