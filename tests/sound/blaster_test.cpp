/*
 * Checks, on an emulated machine, the parse of the BLASTER variable, the reset of the sound card's
 * DSP and the write of a byte to it. The routines share basePort and dmaChannel with the tests:
 * ReadBlasterSettings leaves the channel in dmaChannel, while the reset and write tests set
 * basePort before the call. Faulty cards come from StuckCard, which answers with fixed bytes, and
 * waits are measured on the machine's clock, not the host's.
 */
#include "sound/blaster.h"

#include <gtest/gtest.h>

#include <optional>

#include "platform/ports.h"
#include "tests/sound/sound_support.h"
#include "tests/support/booted_machine.h"

namespace {

using namespace sound_testing;
using machine::FromSeconds;
using machine::ToSeconds;
using testing_support::BootedMachine;
using testing_support::EndOf;
using testing_support::FastMachine;

constexpr int16_t kUntouched = 99;

struct BlasterCase {
  std::optional<std::string> value;  // absent: no BLASTER at all
  int16_t result;
  int16_t channel;  // kUntouched where the channel is not read
};

TEST(ReadBlasterSettings, ReadsThePortAndChannelAsTheyStandInTheText) {
  // Three characters after the A count as hex: A2200 gives 220h, and A-22 gives -22h, that is -34.
  // Blanks inside the channel's number are skipped, so "D1 5" is 15, and large numbers stop at
  // 32767. The result -1 refuses port CBh, and -2 a channel out of range, which is stored all the
  // same.
  const BlasterCase cases[] = {
      {std::nullopt, 0, kUntouched},
      {"", 0, kUntouched},
      {"A220 I5 D1 H5 P330 T6", 0x220, 1},
      {"a220 i5 d1", 0x220, 1},
      {"A220 I5", 0x220, 0},  // no D: the whole text, which starts with a letter
      {"A220 D8", -2, 8},
      {"A220 D-1", -2, -1},
      {"A0CB D1", -1, kUntouched},
      {"ACB D1", -1, kUntouched},
      {"I5 D1 T3", 0, kUntouched},  // no A: "I5 " holds no digit
      {"D1 A220", 0x220, 1},
      {"A2200 D1", 0x220, 1},
      {"A 220 D1", 0, kUntouched},
      {"A-22 D1", -34, kUntouched},
      {"A22 D1", 0x22, 1},
      {"A220 D1 5", -2, 15},
      {"A+22 D2.5", 0x22, 2},  // half to even
      {"A220 D7.5", -2, 8},
      {"A220 D\t 7", 0x220, 7},
      {"A220 D", 0x220, 0},
      {"A220 D99999999", -2, 32767},
      {"AFFF D1", 0xFFF, 1},
      {"A-FF D1", -255, kUntouched},
  };
  for (const auto& c : cases) {
    std::map<std::string, std::string> env;
    if (c.value) env["BLASTER"] = *c.value;
    BootedMachine pc{FastMachine(), {".", env}};
    // The global outlives a case, so the marker goes back in before the call; otherwise a channel
    // left by the case before could pass for one read now.
    dmaChannel = kUntouched;
    EXPECT_EQ(ReadBlasterSettings(), c.result) << c.value.value_or("(absent)");
    EXPECT_EQ(dmaChannel, c.channel) << c.value.value_or("(absent)");
  }
}

TEST(ReadBlasterSettings, NameIsMatchedWithCase) {
  BootedMachine pc{FastMachine(), {".", {{"blaster", "A220 D1"}}}};
  EXPECT_EQ(ReadBlasterSettings(), 0);
}

// A card at 300h whose read status, read data and write status never change.
struct StuckCard {
  StuckCard(machine::Machine& pc, uint8_t readStatus, uint8_t data, uint8_t writeStatus = 0x7F)
      : claim(
            pc.ports, 0x304, 0x0B,
            [&pc, readStatus, data, writeStatus](uint16_t port) -> uint8_t {
              uint8_t value = port == 0x30E ? readStatus : port == 0x30A ? data : writeStatus;
              pc.clock.NotePoll(&pc, value);
              return value;
            },
            [](uint16_t, uint8_t) {}) {}
  // The handler keeps a reference to pc, so the card has to be made after the machine and go
  // before it.
  machine::PortBus::Claim claim;
};

double SecondsTaken(machine::Machine& pc, int16_t& result) {
  machine::Nanos begin = pc.clock.Now();
  result = ResetDsp();
  return ToSeconds(pc.clock.Now() - begin);
}

TEST(ResetDsp, CardAnswersAfterTheTenthOfASecondPulse) {
  BootedMachine pc;
  basePort = 0x220;
  int16_t result = 0;
  double taken = SecondsTaken(*pc, result);
  EXPECT_EQ(result, -1);
  EXPECT_GT(taken, 0.1 - 0.056);
  EXPECT_LT(taken, 0.1 + 0.056);
}

TEST(ResetDsp, NoCardAtThePortReadsFFWhichIsNoAnswer) {
  BootedMachine pc{{.soundCard = std::nullopt}};
  basePort = 0x220;
  int16_t result = -1;
  double taken = SecondsTaken(*pc, result);
  EXPECT_EQ(result, 0);
  // FFh has the status's top bit set, which means a byte is waiting, so the reset fails on the
  // data without the one-second wait.
  EXPECT_LT(taken, 0.1 + 0.056);
}

TEST(ResetDsp, ByteOtherThanAAIsNoAnswer) {
  BootedMachine pc;
  StuckCard card(*pc, 0xFF, 0x55);
  basePort = 0x300;
  int16_t result = -1;
  SecondsTaken(*pc, result);
  EXPECT_EQ(result, 0);
}

TEST(ResetDsp, SilentCardTimesOutAfterALittleOverASecondAlsoAcrossMidnight) {
  // Status 7Fh never announces a byte, although AAh stands at the data port. A start at 86399.5 s
  // puts midnight half a second into the run, where the timer's count starts again from 0.
  for (double timeOfDay : {12.0 * 3600, 86399.5}) {
    for (auto speed : {machine::SpeedModel::Period(), machine::SpeedModel::Fastest()}) {
      BootedMachine pc{{timeOfDay, speed}};
      StuckCard card(*pc, 0x7F, 0xAA);
      basePort = 0x300;
      int16_t result = -1;
      double taken = SecondsTaken(*pc, result);
      EXPECT_EQ(result, 0) << timeOfDay;
      EXPECT_GT(taken, 0.1 + 1.0 - 0.056) << timeOfDay;
      EXPECT_LT(taken, 0.1 + 1.0 + 0.12) << timeOfDay;
    }
  }
}

TEST(WriteDsp, WaitsUntilTheDspCanTakeTheByte) {
  BootedMachine pc{FastMachine()};
  basePort = 0x220;
  PortLog log(*pc);
  WriteDsp(0x1D1);
  WriteDsp(0xD3);
  ASSERT_GE(log.lines.size(), 4u);
  EXPECT_EQ(log.lines[0], "in 22C 7F");
  EXPECT_EQ(log.lines[1], "out 22C D1");
  EXPECT_EQ(log.lines[2], "in 22C FF");  // still busy with the first byte
  EXPECT_EQ(log.lines.back(), "out 22C D3");
  // The number of busy reads in between is not fixed, so the end is checked from the back.
  EXPECT_EQ(log.lines[log.lines.size() - 2], "in 22C 7F");
}

TEST(WriteDsp, DspThatStaysBusyEndsTheProgramInsteadOfHangingIt) {
  BootedMachine pc{FastMachine()};
  StuckCard card(*pc, 0xFF, 0xAA, 0xFF);
  basePort = 0x300;
  machine::Nanos begin = pc->clock.Now();
  auto end = EndOf([] { WriteDsp(0xD1); });
  EXPECT_EQ(end.message, "SoundBlaster Card Would Not Play!");
  EXPECT_EQ(end.HostStatus(), 1);
  EXPECT_NEAR(ToSeconds(pc->clock.Now() - begin), 3.0, 0.1);
}

}  // namespace
