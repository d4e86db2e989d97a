#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>

#include "platform/machine/clock.h"
#include "platform/machine/memory.h"
#include "platform/machine/port_bus.h"

namespace machine {

// The AT's two Intel 8237 DMA controllers with their page registers. Channels 0-3
// (ports 00h-0Fh) move bytes; channels 4-7 (ports C0h-DEh, even ones) move 16-bit
// words, their address register counting words and their page register giving
// address bits 17-23. Each channel has its address, count and mode; each
// controller its mask bits, byte flip-flop and terminal-count status.
class DmaController {
 public:
  DmaController(PortBus& bus, Memory& memory, Clock& clock);

  // A device's request for up to `units.size()` transfers in a row on
  // `channel`, into `units`: each the byte or word read from memory (all ones
  // unless the mode is a read transfer). Stops where the channel is masked, and
  // returns how many were made. The transfer that takes the count past 0 sets
  // the channel's terminal count and, without auto-initialisation, masks it.
  size_t TransferRun(int channel, std::span<uint16_t> units);

  // Run before every port access, so that a device working against the clock
  // has made its transfers up to now.
  void SetCatchUp(std::function<void()> catchUp) { catchUp_ = std::move(catchUp); }

 private:
  struct Channel {
    uint16_t baseAddress = 0, address = 0;
    uint16_t baseCount = 0, count = 0;
    uint8_t mode = 0;
  };
  struct Chip {
    std::array<Channel, 4> channels;
    uint8_t mask = 0x0F;
    uint8_t status = 0;
    bool highByteNext = false;
  };

  uint8_t In(int chip, int reg);
  void Out(int chip, int reg, uint8_t value);
  bool ReadStraight(int channel, Channel& state, std::span<uint16_t> run);
  uint16_t ReadMemory(int channel, const Channel& state) const;

  Memory& memory_;
  Clock& clock_;
  std::array<Chip, 2> chips_;
  std::array<uint8_t, 16> pages_{};  // the latches at 80h-8Fh
  std::function<void()> catchUp_;
  PortBus::Claim firstPorts_, secondPorts_, pagePorts_;
};

}  // namespace machine
