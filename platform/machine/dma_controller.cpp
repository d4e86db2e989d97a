/*
 * Serves the registers of both DMA chips and the page latches, and makes transfers for the devices
 * that ask. Port writes set a channel's address, count, mode and page, and TransferRun then works
 * through them in stretches that end at the terminal count, by bulk copy where ReadStraight allows
 * it and unit by unit otherwise. Each port handler runs the catch-up callback first, so that
 * transfers already due use the old register values and reads see their results.
 */
#include "platform/machine/dma_controller.h"

#include <algorithm>

namespace machine {
namespace {

constexpr uint16_t kSecondBase = 0xC0;
constexpr uint16_t kPageBase = 0x80;
// Indexed by channel 0-7. Subtracting kPageBase gives the latch, so channel 1 uses pages_[3].
constexpr std::array<uint8_t, 8> kPagePorts = {0x87, 0x83, 0x81, 0x82, 0x8F, 0x8B, 0x89, 0x8A};

constexpr int kStatusRegister = 0x08;
constexpr int kSingleMaskRegister = 0x0A;
constexpr int kModeRegister = 0x0B;
constexpr int kClearFlipFlopRegister = 0x0C;

constexpr uint8_t kDecrement = 0x20;
constexpr uint8_t kAutoInitialise = 0x10;
constexpr uint8_t kTransferTypeBits = 0x0C;
constexpr uint8_t kReadTransfer = 0x08;

uint8_t ByteOf(uint16_t word, bool high) { return static_cast<uint8_t>(high ? word >> 8 : word & 0xFF); }

// Replaces one half and keeps the other: 1234h with high byte ABh becomes AB34h.
void SetByteOf(uint16_t& word, bool high, uint8_t value) {
  word = high ? static_cast<uint16_t>((word & 0x00FF) | value << 8)
              : static_cast<uint16_t>((word & 0xFF00) | value);
}

}  // namespace

DmaController::DmaController(PortBus& bus, Memory& memory, Clock& clock) : memory_(memory), clock_(clock) {
  firstPorts_ = PortBus::Claim(
      bus, 0x00, 0x10, [this](uint16_t port) { return In(0, port); },
      [this](uint16_t port, uint8_t value) { Out(0, port, value); });
  // The second controller sits on the even ports only.
  secondPorts_ = PortBus::Claim(
      bus, kSecondBase, 0x20,
      [this](uint16_t port) -> uint8_t { return port % 2 ? 0xFF : In(1, (port - kSecondBase) / 2); },
      [this](uint16_t port, uint8_t value) {
        // Registers lie two ports apart: C4h gives (C4h - C0h) / 2 = 2, the address of channel 5.
        if (port % 2 == 0) Out(1, (port - kSecondBase) / 2, value);
      });
  pagePorts_ = PortBus::Claim(
      bus, kPageBase + 1, 0x0F,
      [this](uint16_t port) {
        if (catchUp_) catchUp_();
        return pages_[port - kPageBase];
      },
      [this](uint16_t port, uint8_t value) {
        if (catchUp_) catchUp_();
        pages_[port - kPageBase] = value;
      });
}

uint8_t DmaController::In(int chip, int reg) {
  if (catchUp_) catchUp_();
  Chip& c = chips_[chip];
  if (reg < 8) {
    // Even registers are addresses and odd ones counts, so register 5 is the count of channel 2.
    // The flip-flop belongs to the chip, not the channel: an access to one channel also changes
    // which byte the next access to another one gets.
    Channel& channel = c.channels[reg / 2];
    uint8_t value = ByteOf(reg % 2 ? channel.count : channel.address, c.highByteNext);
    c.highByteNext = !c.highByteNext;
    return value;
  }
  if (reg != kStatusRegister) return 0xFF;
  // Copied before the clear, so that the caller and the clock get the bits as they stood.
  uint8_t status = c.status;
  c.status &= 0xF0;  // reading clears the terminal-count bits
  clock_.NotePoll(&c.status, status);
  return status;
}

void DmaController::Out(int chip, int reg, uint8_t value) {
  if (catchUp_) catchUp_();
  Chip& c = chips_[chip];
  if (reg < 8) {
    Channel& channel = c.channels[reg / 2];
    if (reg % 2) {
      SetByteOf(channel.baseCount, c.highByteNext, value);
      // The whole base word is reloaded after each byte, so the half not written also goes back to
      // its last programmed value.
      channel.count = channel.baseCount;
    } else {
      SetByteOf(channel.baseAddress, c.highByteNext, value);
      channel.address = channel.baseAddress;
    }
    c.highByteNext = !c.highByteNext;
    return;
  }
  // The low two bits pick the channel: writing 05h to the single mask register masks channel 1,
  // and 01h unmasks it.
  uint8_t bit = static_cast<uint8_t>(1 << (value & 3));
  switch (reg) {
    case kSingleMaskRegister: c.mask = value & 4 ? c.mask | bit : c.mask & ~bit; break;
    case kModeRegister: c.channels[value & 3].mode = value; break;
    case kClearFlipFlopRegister: c.highByteNext = false; break;
    default: break;
  }
}

size_t DmaController::TransferRun(int channel, std::span<uint16_t> units) {
  Chip& c = chips_[channel / 4];
  int k = channel % 4;
  uint8_t bit = static_cast<uint8_t>(1 << k);
  Channel& state = c.channels[k];
  const bool reads = (state.mode & kTransferTypeBits) == kReadTransfer;
  const int step = state.mode & kDecrement ? -1 : 1;
  size_t made = 0;
  // The mask is tested again for each stretch, because reaching the terminal count may have set
  // it.
  while (made < units.size() && (c.mask & bit) == 0) {
    // The units up to the terminal count, or as many as are asked for.
    size_t stretch = std::min(units.size() - made, size_t{state.count} + 1);
    std::span<uint16_t> run = units.subspan(made, stretch);
    // On success ReadStraight has already advanced the address. On refusal it has changed nothing,
    // so the loop starts from the same place.
    if (!ReadStraight(channel, state, run)) {
      for (uint16_t& unit : run) {
        unit = reads ? ReadMemory(channel, state) : 0xFFFF;
        // The address wraps within its page: a block never carries into the next one.
        state.address = static_cast<uint16_t>(state.address + step);
      }
    }
    made += stretch;
    // The count holds transfers minus one, so this must be worked out before it is lowered. With
    // count 3 and 10 units wanted, the stretch is 4 and the count wraps to FFFFh.
    bool terminal = stretch == size_t{state.count} + 1;
    state.count = static_cast<uint16_t>(state.count - stretch);
    if (terminal) {
      c.status |= bit;
      if (state.mode & kAutoInitialise) {
        // Reloading lets one call go round the block repeatedly: base count 3 and 10 units make
        // stretches of 4, 4 and 2, leaving the count at 1.
        state.address = state.baseAddress;
        state.count = state.baseCount;
      } else {
        c.mask |= bit;
      }
    }
  }
  return made;
}

// An 8-bit read counting up that stays inside its page and memory takes the bytes as they lie.
bool DmaController::ReadStraight(int channel, Channel& state, std::span<uint16_t> run) {
  if (channel >= 4 || (state.mode & (kTransferTypeBits | kDecrement)) != kReadTransfer) return false;
  uint32_t from = uint32_t{pages_[kPagePorts[channel] - kPageBase]} << 16 | state.address;
  // A run may end exactly at the page end: 16 bytes from FFF0h pass, and the address then wraps to
  // 0 as in the slow path. The second test is needed because Range does not wrap addresses.
  if (state.address + run.size() > 0x10000 || from + run.size() > Memory::kSize) return false;
  std::span<const uint8_t> bytes = memory_.Range(from, static_cast<uint32_t>(run.size()));
  std::copy(bytes.begin(), bytes.end(), run.begin());
  state.address = static_cast<uint16_t>(state.address + run.size());
  return true;
}

uint16_t DmaController::ReadMemory(int channel, const Channel& state) const {
  uint32_t page = pages_[kPagePorts[channel] - kPageBase];
  auto byteAt = [this](uint32_t address) -> uint16_t {
    // Indexing Memory wraps at 1 MB, so without this test address 100000h would read byte 0
    // instead of FFh.
    return address < Memory::kSize ? memory_[address] : 0xFF;
  };
  if (channel < 4) return byteAt(page << 16 | state.address);
  // Bit 0 of the page is ignored because the doubled word address supplies bit 16: page 03h with
  // address 8000h gives 20000h | 10000h = 30000h.
  uint32_t address = (page & 0xFE) << 16 | uint32_t{state.address} << 1;
  return static_cast<uint16_t>(byteAt(address) | byteAt(address + 1) << 8);
}

}  // namespace machine
