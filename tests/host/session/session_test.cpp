// The command line's card settings as a show session builds the machine and DOS from them.
#include <gtest/gtest.h>

#include "host/session/show_session.h"
#include "platform/environment.h"
#include "sound/dma_playback.h"
#include "tests/sound/sound_support.h"
#include "tests/support/booted_machine.h"

namespace {

using namespace sound_testing;
using testing_support::EndOf;

// One setting of the card and what must come of it: `port`, `dma`, `noCard` and `env` go into the
// options, while `blaster` and `message` are expected results. An unset `port` or `dma` keeps the
// session's default, which the first row shows as A220 and D1.
struct CardCase {
  std::string what;
  std::optional<unsigned> port;
  std::optional<int> dma;
  bool noCard;
  std::vector<std::pair<std::string, std::string>> env;
  std::string blaster;
  std::string message;  // empty: the file plays
};

TEST(ShowSessionCard, BlasterDescribesTheCardUnlessTheCommandLineSetsIt) {
  // BLASTER given by hand does not move the card: with "A220 D3" the variable names channel 3
  // while the card stays on its default channel 1, so the file does not play.
  const CardCase cases[] = {
      {"default card", {}, {}, false, {}, "A220 I7 D1 T4", ""},
      {"port and channel", 0x240, 3, false, {}, "A240 I7 D3 T4", ""},
      {"16-bit channel", {}, 5, false, {}, "A220 I7 D5 T4", ""},
      {"BLASTER emptied", {}, {}, false, {{"BLASTER", ""}}, "", "No BLASTER Environment Variable Set!"},
      {"BLASTER naming another channel",
       {},
       {},
       false,
       {{"BLASTER", "A220 D3"}},
       "A220 D3",
       "SoundBlaster Card Would Not Play!"},
      {"no card", {}, {}, true, {}, "", "No BLASTER Environment Variable Set!"},
      {"no card, BLASTER forced",
       {},
       {},
       true,
       {{"BLASTER", "A220 I7 D1 T4"}},
       "A220 I7 D1 T4",
       "SoundBlaster Card Would Not Reset!"},
  };
  for (const auto& c : cases) {
    TestDir dir;
    dir.Put("SOUND.WAV", WaveFile(1, 11025, Ramp(3000)));
    host::Options options;
    options.dir = dir.path;
    options.sbPort = c.port;
    options.sbDma = c.dma;
    options.noSoundCard = c.noCard;
    options.env = c.env;
    host::ShowSession session(options, host::HostKind::kHeadless, nullptr);
    EXPECT_EQ(session.Pc().soundCard.has_value(), !c.noCard) << c.what;
    EXPECT_EQ(GetEnvironment("BLASTER"), c.blaster) << c.what;
    // PlayWave ends the program itself when it cannot play, so EndProgram is reached only after a
    // good play, and its end carries the empty message.
    auto end = EndOf([] {
      PlayWave("SOUND.WAV");
      EndProgram();
    });
    EXPECT_EQ(end.message, c.message) << c.what;
  }
}

}  // namespace
