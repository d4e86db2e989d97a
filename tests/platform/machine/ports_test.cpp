/*
 * Checks the port bus itself (unowned ports, tracing, claims and their refusal) and the palette
 * ports of the display. Some tests boot a whole machine and reach it through the program's own
 * `InPort` and `OutPort`; those on claims build a bare bus, so that no device holds a port they
 * use. Claims last as long as their handle, so scopes and `reset` decide which ports are owned at
 * each step.
 */
#include "platform/ports.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <vector>

#include "tests/support/booted_machine.h"

namespace {

using testing_support::BootedMachine;
using testing_support::FastMachine;

TEST(PortBus, UnownedPortsReadFFAndIgnoreWrites) {
  BootedMachine pc{FastMachine()};
  OutPort(0x2C6, 0x12);
  EXPECT_EQ(InPort(0x2C6), 0xFF);
  EXPECT_EQ(InPort(0x0101), 0xFF);
}

TEST(PortBus, TracesEveryAccessInOrder) {
  BootedMachine pc{FastMachine()};
  std::vector<std::string> trace;
  // The tracer is given the value read as well as the value written, and is called for unowned
  // ports too, as the last access shows.
  pc->ports.SetTracer([&](machine::Nanos, bool isOut, uint16_t port, uint8_t value) {
    char line[32];
    std::snprintf(line, sizeof line, "%s %04X %02X", isOut ? "out" : "in", port, value);
    trace.push_back(line);
  });
  OutPort(0x3C8, 5);
  InPort(0x3C8);
  InPort(0x999);
  EXPECT_EQ(trace, (std::vector<std::string>{"out 03C8 05", "in 03C8 05", "in 0999 FF"}));
}

TEST(PortBus, ClaimsEndWithTheirHandle) {
  machine::Clock clock;
  machine::PortBus bus(clock);
  {
    machine::PortBus::Claim claim(
        bus, 0x300, 2, [](uint16_t port) { return static_cast<uint8_t>(port); }, [](uint16_t, uint8_t) {});
    EXPECT_EQ(bus.In(0x301), 0x01);
  }
  EXPECT_EQ(bus.In(0x301), 0xFF);
}

TEST(PortBus, RefusesPortsAnotherClaimHoldsAndPortsPastTheEnd) {
  using machine::PortBus;
  // Each claim answers with a number of its own, so a read tells which claim holds the port.
  auto reads = [](uint8_t value) { return [value](uint16_t) { return value; }; };
  auto ignore = [](uint16_t, uint8_t) {};
  struct Case {
    uint16_t first, count;
    const char* refusal;
  };
  // The message names the first port in conflict: 2FEh with a count of 3 covers 2FEh to 300h, and
  // only 300h is held.
  const Case cases[] = {
      {0x300, 4, "port 0300 is already claimed"},       {0x2FE, 3, "port 0300 is already claimed"},
      {0x303, 2, "port 0303 is already claimed"},       {0x301, 1, "port 0301 is already claimed"},
      {0xFFFE, 3, "port 10000 is past the port space"},
  };
  machine::Clock clock;
  PortBus bus(clock);
  // Held in an optional so that the claim can be ended in the middle of the test.
  std::optional<PortBus::Claim> held(std::in_place, bus, 0x300, 4, reads(1), ignore);
  for (const Case& c : cases) {
    try {
      PortBus::Claim claim(bus, c.first, c.count, reads(2), ignore);
      ADD_FAILURE() << std::hex << c.first << "+" << c.count << " was not refused";
    } catch (const std::invalid_argument& refused) {
      EXPECT_STREQ(refused.what(), c.refusal);
    }
  }
  EXPECT_EQ(bus.In(0x2FE), 0xFF) << "a refused claim takes no port";
  EXPECT_EQ(bus.In(0x303), 1) << "a refused claim leaves the holder its ports";
  // 304h adjoins the held range 300h to 303h without overlapping it, so it is granted.
  PortBus::Claim next(bus, 0x304, 2, reads(3), ignore);
  EXPECT_EQ(bus.In(0x304), 3);
  held.reset();
  // The same range can be claimed again once its holder is gone, while the neighbour keeps its
  // ports.
  PortBus::Claim again(bus, 0x300, 4, reads(4), ignore);
  EXPECT_EQ(bus.In(0x300), 4);
  EXPECT_EQ(bus.In(0x305), 3);
}

TEST(Dac, WritesAndReadsEntriesThroughItsPorts) {
  BootedMachine pc{FastMachine()};
  // One index write serves both entries: after three components the DAC moves from entry 254 to
  // 255.
  OutPort(0x3C8, 254);
  for (int v : {1, 2, 3, 4, 5, 0xFF})
    OutPort(0x3C9, static_cast<uint8_t>(v));  // FFh keeps its low 6 bits to 63: 6-bit values
  const auto& dac = pc->video.Palette().Entries();
  EXPECT_EQ(dac[254], (machine::Rgb6{1, 2, 3}));
  EXPECT_EQ(dac[255], (machine::Rgb6{4, 5, 63}));
  OutPort(0x3C7, 255);
  EXPECT_EQ(InPort(0x3C9), 4);
  EXPECT_EQ(InPort(0x3C9), 5);
  EXPECT_EQ(InPort(0x3C9), 63);
  EXPECT_EQ(InPort(0x3C9), 0);  // on to entry 0, black
  // 3C7h reads back the direction last set: 3 after a read index, 0 after a write index.
  EXPECT_EQ(InPort(0x3C7), 0x03);
  OutPort(0x3C8, 0);
  EXPECT_EQ(InPort(0x3C7), 0x00);
}

TEST(Dac, SixBitValuesBecomeEightBitOnScreen) {
  EXPECT_EQ(machine::Expand6To8(0), 0);
  // Full intensity has to reach 255, where a plain shift by two would stop at 252. The other
  // values fit the same scale: 42 * 255 / 63 is 170.
  EXPECT_EQ(machine::Expand6To8(63), 255);
  EXPECT_EQ(machine::Expand6To8(42), 170);
  EXPECT_EQ(machine::Expand6To8(21), 85);
}

}  // namespace
