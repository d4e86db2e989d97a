#pragma once

#include <cstdint>

// The card's settings: the base I/O port as ReadBlasterSettings gave it, and the
// DMA channel, 0 until BLASTER names one.
struct BlasterState {
  int16_t basePort = 0;
  int16_t dmaChannel = 0;
};
extern BlasterState blaster;
inline int16_t& basePort = blaster.basePort;
inline int16_t& dmaChannel = blaster.dmaChannel;

// The base port named by BLASTER, with dmaChannel read from it. 0: BLASTER absent
// or empty, or its port reads as 0; -1: no port base address given (0CBh); -2: a
// DMA channel outside 0 to 7; a port text with a minus sign comes back as it reads.
int16_t ReadBlasterSettings();

// Resets the DSP at basePort: -1 when it answered AAh within a second, else 0.
int16_t ResetDsp();

// Sends the low 8 bits of `value` to the DSP once it can take a byte.
void WriteDsp(const int16_t& value);
