/*
 * Tests program the DMA controllers through their I/O ports as a driver would, then play the
 * device by asking a channel for units. The fixture joins only a clock, a port bus, memory and the
 * controller. A test fills memory, programs a channel, drains it and reads the status, address and
 * count registers back. Reading the status clears it and reading a register moves the flip-flop,
 * so the order of the port accesses is part of each test.
 */
#include "platform/machine/dma_controller.h"

#include <gtest/gtest.h>

namespace {

using machine::Clock;
using machine::DmaController;
using machine::Memory;
using machine::PortBus;

class Dma : public ::testing::Test {
 protected:
  // Channel 1 (or `channel` on either controller) reading `count` + 1 units from `address`.
  void Program(int channel, uint16_t address, uint8_t page, uint16_t count, uint8_t mode = 0x48) {
    bool second = channel >= 4;
    // The second controller's registers lie two ports apart from C0h: register 0Ah, the mask, is
    // at port D4h there.
    auto reg = [second](int r) { return static_cast<uint16_t>(second ? 0xC0 + 2 * r : r); };
    // Indexed by channel number; the page ports do not follow channel order.
    const uint8_t pagePorts[] = {0x87, 0x83, 0x81, 0x82, 0x8F, 0x8B, 0x89, 0x8A};
    int k = channel % 4;
    // The channel stays masked while it is half programmed, and the flip-flop is cleared so that
    // the next byte written counts as a low byte.
    bus.Out(reg(0x0A), static_cast<uint8_t>(4 + k));
    bus.Out(reg(0x0C), 0);
    bus.Out(reg(0x0B), static_cast<uint8_t>(mode + k));
    bus.Out(reg(2 * k), static_cast<uint8_t>(address & 0xFF));
    bus.Out(reg(2 * k), static_cast<uint8_t>(address >> 8));
    bus.Out(pagePorts[channel], page);
    bus.Out(reg(2 * k + 1), static_cast<uint8_t>(count & 0xFF));
    bus.Out(reg(2 * k + 1), static_cast<uint8_t>(count >> 8));
    // Unmasking comes last, when address, page and count are complete.
    bus.Out(reg(0x0A), static_cast<uint8_t>(k));
  }
  // Asks for up to `most` units in one call and keeps only as many as the channel delivered, so a
  // short result shows where it stopped.
  std::vector<int> Drain(int channel, size_t most = 100) {
    std::vector<uint16_t> units(most);
    units.resize(dma.TransferRun(channel, units));
    return {units.begin(), units.end()};
  }
  Clock clock;
  PortBus bus{clock};
  Memory memory;
  // Declared last because it is built from the three members above.
  DmaController dma{bus, memory, clock};
};

TEST_F(Dma, MovesCountPlusOneBytesThenHoldsTheTerminalCountUntilTheStatusIsRead) {
  for (int i = 0; i < 8; ++i) memory[0x2A3F0 + i] = static_cast<uint8_t>(0x10 + i);
  // Page 02h and address A3F0h together give 2A3F0h; a count of 3 moves four bytes.
  Program(1, 0xA3F0, 0x02, 3);
  EXPECT_EQ(bus.In(0x08), 0x00);
  EXPECT_EQ(Drain(1), (std::vector<int>{0x10, 0x11, 0x12, 0x13}));  // then masked
  EXPECT_EQ(bus.In(0x08), 0x02);
  EXPECT_EQ(bus.In(0x08), 0x00);
}

TEST_F(Dma, AddressAndCountReadBackThroughTheFlipFlop) {
  Program(3, 0x1234, 0x05, 0x0010);
  // Without this the first read could return the high byte. The two address reads that follow
  // bring the flip-flop back to low, so the count needs no second clear.
  bus.Out(0x0C, 0);
  EXPECT_EQ(bus.In(0x06), 0x34);
  EXPECT_EQ(bus.In(0x06), 0x12);
  Drain(3, 1);
  // One unit moved, so the count went from 0010h to 000Fh.
  EXPECT_EQ(bus.In(0x07), 0x0F);
  EXPECT_EQ(bus.In(0x07), 0x00);
  EXPECT_EQ(bus.In(0x82), 0x05);
}

TEST_F(Dma, AddressWrapsWithinItsPage) {
  memory[0x2FFFF] = 0xAA;
  memory[0x20000] = 0xBB;
  memory[0x30000] = 0xCC;
  // The address goes from FFFFh to 0000h with the page unchanged, so the second byte comes from
  // 20000h and not from 30000h.
  Program(0, 0xFFFF, 0x02, 1);
  EXPECT_EQ(Drain(0), (std::vector<int>{0xAA, 0xBB}));
}

TEST_F(Dma, ModeGivesDirectionAutoInitialisationAndTransferType) {
  for (int i = 0; i < 4; ++i) memory[0x10000 + i] = static_cast<uint8_t>(i + 1);
  Program(2, 0x0003, 0x01, 2, 0x68);  // counting down
  EXPECT_EQ(Drain(2), (std::vector<int>{4, 3, 2}));
  Program(2, 0x0000, 0x01, 1, 0x58);  // auto-initialised: starts over, stays unmasked
  // Five units from a block of two: the block starts over twice and the channel is still open at
  // the end.
  EXPECT_EQ(Drain(2, 5), (std::vector<int>{1, 2, 1, 2, 1}));
  EXPECT_EQ(bus.In(0x08), 0x04);
  Program(2, 0x0000, 0x01, 1, 0x44);  // a write transfer puts nothing on the bus for the device
  EXPECT_EQ(Drain(2), (std::vector<int>{0xFFFF, 0xFFFF}));
}

TEST_F(Dma, MaskedOrUnprogrammedChannelsMoveNothing) {
  EXPECT_EQ(Drain(1), std::vector<int>{});
  Program(1, 0, 0, 10);
  // 05h is the mask bit (4) plus channel 1, set after complete programming so that only the mask
  // holds the channel back.
  bus.Out(0x0A, 0x05);
  EXPECT_EQ(Drain(1), std::vector<int>{});
}

TEST_F(Dma, SecondControllerMovesWordsAddressedInWords) {
  memory[0x20000 + 2 * 0x0100] = 0x34;
  memory[0x20000 + 2 * 0x0100 + 1] = 0x12;
  memory[0x20000 + 2 * 0x0101] = 0x78;
  memory[0x20000 + 2 * 0x0101 + 1] = 0x56;
  // Page 03h acts as 02h, so word address 0100h is byte 20000h + 200h, and each word is read low
  // byte first.
  Program(5, 0x0100, 0x03, 1);  // page bit 0 is not an address bit for words
  EXPECT_EQ(Drain(5), (std::vector<int>{0x1234, 0x5678}));
  // Channel 5 is the second of its controller, hence bit 1 of that controller's own status.
  EXPECT_EQ(bus.In(0xD0), 0x02);
  EXPECT_EQ(bus.In(0xD1), 0xFF);  // odd ports belong to no register
}

TEST_F(Dma, DevicesCatchUpBeforeEveryPortAccess) {
  int catchUps = 0;
  // The four accesses cover both controllers' registers and a page port, reads as well as writes.
  dma.SetCatchUp([&] { ++catchUps; });
  bus.In(0x08);
  bus.Out(0x0A, 5);
  bus.In(0xD0);
  bus.Out(0x83, 2);
  EXPECT_EQ(catchUps, 4);
}

}  // namespace

namespace {

// Runs make the transfers that single requests make: the same units, the same
// terminal count, mask and registers after them, across page ends, the end of
// memory, auto-initialisation and either direction.
TEST_F(Dma, RunsMoveWhatSingleTransfersMove) {
  // `run` is the most units asked for in one call of the piecewise pass; `count` is one less than
  // the block, as in the register.
  struct Case {
    int channel;
    uint16_t address;
    uint8_t page, mode;
    uint16_t count;
    size_t run;
  };
  // Patterns lie at the start of the page, across its end at 30000h and across 100000h, so a unit
  // taken from a wrong address is likely to differ.
  for (uint32_t i = 0; i < 0x40; ++i) {
    memory[0x20000 + i] = static_cast<uint8_t>(i + 1);
    memory[0x2FFE0 + i] = static_cast<uint8_t>(i + 0x80);
    memory[0xFFFE0 + i] = static_cast<uint8_t>(i + 0xC0);
  }
  // The rows pair block ends and page ends with run lengths that fall before, on or across them.
  // From FFFBh, for example, five bytes remain in the page, so a run of 6 has to wrap in its
  // middle.
  for (const Case& c : std::vector<Case>{{1, 0x0000, 0x02, 0x48, 9, 4},
                                         {1, 0x0000, 0x02, 0x48, 9, 10},
                                         {1, 0xFFFA, 0x02, 0x48, 11, 5},
                                         {1, 0xFFFB, 0x02, 0x48, 11, 6},
                                         {1, 0xFFF0, 0x0F, 0x48, 40, 7},
                                         {3, 0xFFF0, 0x10, 0x48, 5, 6},
                                         {3, 0x0000, 0x10, 0x48, 5, 6},
                                         {2, 0x0010, 0x02, 0x68, 12, 5},
                                         {2, 0x0003, 0x02, 0x58, 2, 7},
                                         {2, 0x0000, 0x02, 0x44, 3, 2},
                                         {5, 0x0008, 0x01, 0x48, 6, 3},
                                         {6, 0x7FFE, 0x03, 0x58, 4, 9}}) {
    int status = c.channel < 4 ? 0x08 : 0xD0;
    auto registers = [&] {
      // The flip-flop is cleared first so that each pair reads low, then high. Elements of a
      // braced list are evaluated in order, which these reads depend on.
      bus.Out(static_cast<uint16_t>(c.channel < 4 ? 0x0C : 0xD8), 0);
      auto reg = [&](int r) { return static_cast<uint16_t>(c.channel < 4 ? r : 0xC0 + 2 * r); };
      int k = c.channel % 4;
      return std::vector<int>{bus.In(reg(2 * k)), bus.In(reg(2 * k)), bus.In(reg(2 * k + 1)),
                              bus.In(reg(2 * k + 1)), bus.In(static_cast<uint16_t>(status))};
    };
    Program(c.channel, c.address, c.page, c.count, c.mode);
    // Drops a terminal count left by an earlier case, so that the status in `registers` belongs to
    // this pass alone.
    bus.In(static_cast<uint16_t>(status));
    // Three times the count is at least a whole block for these cases, and takes an
    // auto-initialised channel around more than once: count 2 gives 6 units, two blocks of 3.
    std::vector<int> single = Drain(c.channel, 3 * c.count);
    std::vector<int> singleRegisters = registers();

    Program(c.channel, c.address, c.page, c.count, c.mode);
    bus.In(static_cast<uint16_t>(status));
    std::vector<int> runs;
    std::vector<uint16_t> units(c.run);
    for (size_t left = 3u * c.count; left > 0;) {
      // A call may make fewer units than asked for, so only the first `made` are kept.
      size_t made = dma.TransferRun(c.channel, std::span(units).first(std::min(left, c.run)));
      runs.insert(runs.end(), units.begin(), units.begin() + static_cast<ptrdiff_t>(made));
      left -= made;
      // A channel that masked itself at its terminal count makes nothing more; without this exit
      // the loop would not end.
      if (made == 0) break;
    }
    EXPECT_EQ(runs, single) << "channel " << c.channel << " from " << c.address << " in runs of " << c.run;
    EXPECT_EQ(registers(), singleRegisters) << "channel " << c.channel << " from " << c.address;
  }
}

}  // namespace
