#pragma once

#include <cstdint>
#include <string>

// What the player needs from a WAV file's header.
struct WaveHeader {
  int16_t dataStart = 0;  // offset of the first sample byte
  int32_t dataSize = 0;   // the data chunk's size, as read
  int16_t channels = 0;
  int32_t sampleRate = 0;
  int32_t byteRate = 0;
  int16_t accepted = 0;  // -1 when the header passed; never set to 0 by the reader
};

// Reads the header in its fixed order: RIFF, WAVE, fmt, an optional fact chunk,
// data. Tags are compared without regard to case; only 8 bits per sample pass.
void ReadWaveHeader(const std::string& fileName, WaveHeader& header);
