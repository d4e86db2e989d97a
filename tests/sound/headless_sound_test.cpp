// The real binary, headless, playing data/rumble.wav in the show.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>

#include "tests/sound/sound_support.h"
#include "tests/support/capture.h"

namespace {

using testing_support::Capture;

using namespace sound_testing;

class HeadlessSound : public ::testing::Test {
 protected:
  HeadlessSound() {
    fs::create_directories(dir.path / "dos");
    // Works on a copy, so the program's directory is the test's own. The path is relative, so the
    // tests have to run from the directory that holds data.
    for (const auto& file : fs::directory_iterator("data")) fs::copy(file.path(), dir.path / "dos");
  }
  int Show(const std::string& args) {
    std::string command = std::string(VORL_BINARY) + " --headless --dir " + (dir.path / "dos").string() +
                          " " + args + " >/dev/null 2>" + (dir.path / "err").string();
    return WEXITSTATUS(std::system(command.c_str()));
  }
  std::vector<std::string> Lines(const std::string& name, const std::string& having) const {
    std::vector<std::string> found;
    std::istringstream lines(dir.Read(name));
    for (std::string line; std::getline(lines, line);)
      if (line.find(having) != std::string::npos) found.push_back(line);
    return found;
  }
  TestDir dir;
};

TEST_F(HeadlessSound, RecordsEveryByteOfTheRumbleInBlocksAtTheTimeConstantsRate) {
  std::string recorded = (dir.path / "played.wav").string();
  ASSERT_EQ(Show("--record-audio " + recorded + " --timeline " + (dir.path / "timeline").string() +
                 " --trace-ports " + (dir.path / "trace").string()),
            0);
  EXPECT_EQ(Capture("sox --i -r " + recorded), "10989\n");  // 1,000,000 / (256 - 165)
  EXPECT_EQ(Capture("sox --i -c " + recorded), "1\n");
  // Both sides are reduced to raw samples, so differences in header or rate do not count.
  EXPECT_TRUE(SameBytes(Capture("sox " + recorded + " -t raw -"), Capture("sox data/rumble.wav -t raw -")));

  std::vector<std::string> blocks = Lines("timeline", "\"block\"");
  size_t samples = std::stoul(Capture("sox --i -s data/rumble.wav"));
  // Rounds up, so that a partial last block counts: 20000 samples would give 27052 / 7053 = 3.
  ASSERT_EQ(blocks.size(), (samples + 7052) / 7053);
  std::regex block(R"re(\{"t":([0-9.]+),"event":"block","n":(\d+),"length":(\d+)\})re");
  double previous = -1;
  for (size_t i = 0; i < blocks.size(); ++i) {
    std::smatch match;
    ASSERT_TRUE(std::regex_match(blocks[i], match, block)) << blocks[i];
    EXPECT_EQ(std::stoul(match[2]), i + 1);
    // The last block takes the rest; for 20000 samples that would be 20000 - 2 * 7053 = 5894.
    EXPECT_EQ(std::stoul(match[3]), i + 1 < blocks.size() ? 7053 : samples - 7053 * i);
    double t = std::stod(match[1]);
    if (previous >= 0) {
      EXPECT_NEAR(t - previous, 7053 * 91e-6, 0.02) << i;  // a block lasts its length
    }
    previous = t;
  }
  // Channel 1 programmed for the first block at the data segment's start, 20000h.
  std::vector<std::string> trace = Lines("trace", "out 00");
  std::vector<std::string> values;
  // Drops whatever stands before the access; " out " is 5 characters long, which leaves "000A 05".
  for (const auto& line : trace) values.push_back(line.substr(line.find(" out ") + 5));
  ASSERT_GE(values.size(), 9u);
  EXPECT_EQ(std::vector<std::string>(values.begin(), values.begin() + 9),
            (std::vector<std::string>{"000A 05", "000C 00", "000B 49", "0002 00", "0002 00", "0083 02",
                                      "0003 8C", "0003 1B", "000A 01"}));
}

TEST_F(HeadlessSound, CardSettingsThatCannotPlayEndWithTheirMessageAndNeverHang) {
  struct Case {
    std::string args;
    int status;
    std::string message;
  };
  // Without a card BLASTER stays unset, so the second case sets it by hand to get as far as the
  // reset. The last two cases move the card without naming BLASTER and still play, so the variable
  // follows the card's settings unless --env replaces it.
  const Case cases[] = {
      {"--no-sound-card", 1, "No BLASTER Environment Variable Set!"},
      {"--no-sound-card --speed max --env BLASTER=A220\\ D1", 1, "SoundBlaster Card Would Not Reset!"},
      {"--env BLASTER=A220\\ D3 --speed max", 1, "SoundBlaster Card Would Not Play!"},
      {"--sb-port 240 --env BLASTER=A220\\ D1", 1, "SoundBlaster Card Would Not Reset!"},
      {"--sb-port 240 --sb-dma 3", 0, ""},
      {"--sb-dma 5", 0, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Show(c.args), c.status) << c.args;
    // The whole error output is compared, so a successful run must print nothing and a failed one
    // just its message.
    EXPECT_EQ(dir.Read("err"), c.message.empty() ? "" : "vorl-intro: " + c.message + "\n") << c.args;
  }
}

}  // namespace
