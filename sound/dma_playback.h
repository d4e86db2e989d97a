#pragma once

#include <cstdint>
#include <string>

#include "platform/data_segment.h"

// How many times PlayWave plays the file; set to 1 at every call.
struct PlaybackState {
  int16_t repeatCount = 1;
};
extern PlaybackState playback;
inline int16_t& repeatCount = playback.repeatCount;

// Plays an 8-bit WAV file through the sound card, block by block, and returns
// when it has been played; a missing card or a refused file ends the program
// with a message before anything is played.
void PlayWave(const std::string& fileName);

// Moves one block of 1 to 7053 bytes to the card by single-cycle DMA on
// dmaChannel and returns when the controller has moved it all. The first block
// of a pass also sets the sample rate and the mixer.
void PlayDmaBlock(const DataBuffer& buffer, const int16_t& length, const int32_t& sampleRate,
                  const int32_t& byteRate, const int16_t& channels, const int16_t& blockNumber);
