// The real binary in a window on a virtual display: what it shows, how keys,
// the window and signals end it, and how it runs without a display.
#include "tests/host/sdl/window_test.h"

#include <algorithm>
#include <cmath>

#include "host/view/picture_scaler.h"
#include "tests/host/output/period_tones.h"

namespace {

using namespace window_test;

fs::path TempFolder(const std::string& kind) {
  auto dir = fs::temp_directory_path() / ("vorl-" + kind + "-" + std::to_string(::getpid()) + "-" +
                                          ::testing::UnitTest::GetInstance()->current_test_info()->name());
  fs::remove_all(dir);
  fs::create_directories(dir / "dos");
  for (const auto& file : fs::directory_iterator("data")) fs::copy(file.path(), dir / "dos");
  return dir;
}

// The libraries behind SDL that the window loads and unloads keep allocations to
// the end that the leak checker cannot place; the host's own parts are checked
// in process by window_test_parts.
std::string WithoutLeakCheck() {
  const char* options = std::getenv("ASAN_OPTIONS");
  return std::string(options ? options : "") + ":detect_leaks=0";
}

class ShowInAWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    if (auto tool = VirtualDisplay::MissingTool()) GTEST_SKIP() << tool->c_str() << " is not installed";
    dir = TempFolder("window");
  }
  void TearDown() override {
    show.reset();
    display.reset();
    if (!dir.empty() && !HasFailure()) fs::remove_all(dir);
  }

  void StartDisplay(bool withWindowManager = false) {
    display = std::make_unique<VirtualDisplay>(withWindowManager, dir / "xvfb.log");
    ASSERT_TRUE(display->Ready()) << "Xvfb did not start: " << ReadWholeFile(dir / "xvfb.log");
  }

  // Starts the show on the display and gives the window it opened.
  Window StartShow(std::vector<std::string> args = {}, const std::string& audioDriver = "dummy") {
    std::vector<std::string> command{VORL_BINARY, "--dir", (dir / "dos").string(), "--timeline", Timeline()};
    command.insert(command.end(), args.begin(), args.end());
    show = std::make_unique<Child>(command,
                                   std::map<std::string, std::string>{{"DISPLAY", display->Name()},
                                                                      {"WAYLAND_DISPLAY", ""},
                                                                      {"SDL_AUDIODRIVER", audioDriver},
                                                                      {"ASAN_OPTIONS", WithoutLeakCheck()}},
                                   dir, dir / "out");
    auto window = display->FindWindow("VORL intro - ", 20s);
    EXPECT_TRUE(window) << "no window; the show said: " << ReadWholeFile(dir / "out");
    return window.value_or(0);
  }
  std::string Timeline() const { return (dir / "timeline").string(); }
  // Until the timeline's last event is the end.
  bool WaitForTheEnd(Clock::duration timeout) const {
    for (auto until = Clock::now() + timeout; Clock::now() < until; std::this_thread::sleep_for(50ms)) {
      auto events = Events(Timeline());
      if (!events.empty() && events.back().find("\"event\":\"end\"") != std::string::npos) return true;
    }
    return false;
  }

  // The same show run headless: the reference for what the window shows.
  std::vector<std::string> Headless(const std::string& args = {}) const {
    std::string command = std::string(VORL_BINARY) + " --headless --dir " + (dir / "dos").string() +
                          " --timeline " + (dir / "headless").string() + " " + args + " >/dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return Events(dir / "headless");
  }

  Image CaptureWindow(Window window) const {
    return display->Capture(dir / "screen.png").Crop(display->Geometry(window));
  }

  // Whether the window shows anything but black within a few seconds.
  bool ShowsAPicture(Window window) const {
    for (auto until = Clock::now() + 5s; Clock::now() < until; std::this_thread::sleep_for(50ms))
      if (!CaptureWindow(window).AllBlack()) return true;
    return false;
  }

  // The file that the screenshot key's notice names.
  fs::path ScreenshotNamed() const {
    const std::string notice = "screenshot written to ";
    std::string said;
    for (auto until = Clock::now() + 3s; said.find(".png\n") == std::string::npos && Clock::now() < until;) {
      std::this_thread::sleep_for(20ms);
      said = ReadWholeFile(dir / "out");
    }
    auto named = said.find(notice);
    if (named == std::string::npos) return {};
    named += notice.size();
    return said.substr(named, said.find('\n', named) - named);
  }

  // The screenshot that F12 writes now, as its file's bytes.
  std::string F12(Window window) const {
    const std::string notice = "screenshot written to ";
    auto notices = [&] {
      std::string said = ReadWholeFile(dir / "out");
      std::vector<std::string> paths;
      for (auto at = said.find(notice); at != std::string::npos; at = said.find(notice, at)) {
        at += notice.size();
        paths.push_back(said.substr(at, said.find('\n', at) - at));
      }
      return paths;
    };
    size_t before = notices().size();
    if (!display->Keys(window, "F12")) return {};
    for (auto until = Clock::now() + 3s; Clock::now() < until; std::this_thread::sleep_for(20ms))
      if (auto paths = notices(); paths.size() > before && paths.back().ends_with(".png"))
        return ReadWholeFile(paths.back());
    return {};
  }

  // The frame number in the window's title, -1 for none.
  long FrameShown(Window window) const {
    std::string title = display->Title(window);
    auto at = title.find(", frame ");
    return at == std::string::npos ? -1 : std::atol(title.c_str() + at + 8);
  }
  // The show time in the title, to the millisecond.
  double TimeShown(Window window) const {
    std::string title = display->Title(window);
    auto at = title.find(" s, frame ");
    if (at == std::string::npos) return -1;
    return std::atof(title.c_str() + title.rfind(' ', at - 1) + 1);
  }
  // Gives the time key and waits until the title names another frame.
  bool Step(Window window, const std::string& key) const {
    long from = FrameShown(window);
    if (!display->Keys(window, key)) return false;
    for (auto until = Clock::now() + 5s; Clock::now() < until; std::this_thread::sleep_for(10ms))
      if (long now = FrameShown(window); now >= 0 && now != from) return true;
    return false;
  }

  // The frame the title named at `at`, reached by a start there: the boundary
  // lies within half a millisecond of the time named, and its picture is on
  // show until the next.
  void ExpectAStartThereShows(double at, long frame, const std::string& shot) {
    Window window = StartShow({"--start-at", std::to_string(at + 0.0005), "--paused", "--clock", "12:00:00"});
    ASSERT_TRUE(display->WaitForTitle(window, "paused", 10s)) << display->Title(window);
    EXPECT_EQ(FrameShown(window), frame) << display->Title(window);
    EXPECT_TRUE(F12(window) == shot) << "the frame at " << at << " s";
    AskAndWaitForTheEnd(window);
  }

  void ExpectEnd(const std::string& reason) const {
    auto events = Events(dir / "timeline");
    ASSERT_FALSE(events.empty());
    EXPECT_NE(events.back().find("\"event\":\"end\",\"reason\":\"" + reason + "\""), std::string::npos)
        << events.back();
  }

  void AskAndWaitForTheEnd(Window window) {
    display->AskToClose(window);
    EXPECT_EQ(show->WaitForExit(5s), 0) << ReadWholeFile(dir / "out");
    ExpectEnd("closed");
  }

  fs::path dir;
  std::unique_ptr<VirtualDisplay> display;
  std::unique_ptr<Child> show;
};

TEST_F(ShowInAWindow, OpensAt43OnTheLogo) {
  StartDisplay();
  Window window = StartShow();
  auto shownAt = Clock::now();
  Rect place = display->Geometry(window);
  EXPECT_EQ(place.width, 960);
  EXPECT_EQ(place.height, 720);
  EXPECT_EQ(display->IconSize(window), (std::pair<long, long>{32, 32})) << "the logo as the window's icon";

  // The logo is held for 1.5 s from the start.
  std::this_thread::sleep_until(shownAt + 700ms);
  Image shown = CaptureWindow(window);
  Headless("--screenshot 0.7=" + (dir / "logo.png").string());
  Image logo = Image::Read(dir / "logo.png");
  ASSERT_EQ(logo.width, 720);
  auto [compared, differing] = shown.CompareInUniformAreas(logo);
  EXPECT_GT(compared, 960 * 720 / 2);
  EXPECT_EQ(differing, 0) << "of " << compared << " points inside the logo's areas of one colour";
}

// An SRT file's cue texts, in order.
std::vector<std::string> CueTexts(const fs::path& srt) {
  std::vector<std::string> texts;
  std::istringstream lines(ReadWholeFile(srt));
  for (std::string line, before; std::getline(lines, line); before = line)
    if (before.find(" --> ") != std::string::npos) texts.push_back(line);
  return texts;
}

// Each typed line as it stood whole: a cue the next one does not go on from.
std::vector<std::string> WholeLines(const std::vector<std::string>& cues) {
  std::vector<std::string> lines;
  for (size_t i = 0; i < cues.size(); ++i)
    if (i + 1 == cues.size() || !cues[i + 1].starts_with(cues[i])) lines.push_back(cues[i]);
  return lines;
}

bool InOrderWithin(const std::vector<std::string>& some, const std::vector<std::string>& all) {
  auto next = all.begin();
  for (const std::string& text : some) {
    next = std::find(next, all.end(), text);
    if (next == all.end()) return false;
    ++next;
  }
  return true;
}

// The picture as a whole redraw scales it into a window of this size.

Image SharplyScaled(const Image& native, int width, int height, host::Look look = host::Look::kSharp) {
  std::vector<uint32_t> pixels(static_cast<size_t>(native.width) * native.height);
  for (size_t i = 0; i < pixels.size(); ++i)
    pixels[i] =
        uint32_t{native.rgb[i * 3]} << 16 | uint32_t{native.rgb[i * 3 + 1]} << 8 | native.rgb[i * 3 + 2];
  host::PictureScaler scaler;
  scaler.Resize({native.width, native.height}, {width, height}, look);
  std::vector<uint32_t> scaled(static_cast<size_t>(width) * height);
  scaler.Scale(pixels, {0, native.height}, scaled.data(), static_cast<size_t>(width));
  Image image{width, height, {}};
  for (uint32_t pixel : scaled)
    image.rgb.insert(image.rgb.end(), {static_cast<uint8_t>(pixel >> 16), static_cast<uint8_t>(pixel >> 8),
                                       static_cast<uint8_t>(pixel)});
  return image;
}

TEST_F(ShowInAWindow, AtTheFinalKeyShowsTheCreditsExactlyAt43TakesAScreenshotAndEndsOnAKey) {
  StartDisplay();
  fs::create_directory(dir / "shots");
  std::ofstream(dir / "shots/vorl-intro-1.png") << "kept";
  fs::create_symlink(dir / "victim", dir / "shots/vorl-intro-2.png");
  Window window = StartShow({"--scale", "3", "--capture-dir", "shots", "--screenshot-size", "1280x960",
                             "--captions", (dir / "shown.srt").string()});
  auto headless = Headless();
  ASSERT_GE(headless.size(), 3u);
  // Every event before the end's mode restore has happened: the show waits for its final key.
  ASSERT_TRUE(WaitForEvents(Timeline(), headless.size() - 2, 120s)) << ReadWholeFile(dir / "out");
  const std::string& lastHold = headless[headless.size() - 3];
  double waiting = Number(lastHold, "t") + Number(lastHold, "elapsed") + 0.5;
  Headless("--screenshot " + std::to_string(waiting) + "=" + (dir / "credits.png").string());
  Image credits = Image::Read(dir / "credits.png");
  ASSERT_EQ(credits.width, 640);
  std::this_thread::sleep_for(200ms);

  Image shown = CaptureWindow(window);
  ASSERT_EQ(shown.width, 960);
  EXPECT_TRUE(shown.rgb == SharplyScaled(credits, 960, 720).rgb)
      << "typed in bands of changed rows, the credits look as a whole redraw draws them";

  ASSERT_TRUE(display->Run("xdotool windowsize " + std::to_string(window) + " 640 480"));
  ASSERT_TRUE(display->WaitForSize(window, 640, 480));
  std::this_thread::sleep_for(200ms);
  EXPECT_TRUE(CaptureWindow(window).IsScaledFrom(credits))
      << "640 x 480 in a 640 x 480 window is shown one to one";

  ASSERT_TRUE(display->Run("xdotool windowmove --sync " + std::to_string(window) + " 0 0 windowsize " +
                           std::to_string(window) + " 1280 960"));
  ASSERT_TRUE(display->WaitForSize(window, 1280, 960));
  std::this_thread::sleep_for(200ms);
  EXPECT_TRUE(CaptureWindow(window).IsScaledFrom(credits)) << "twice the size is nearest neighbour only";

  ASSERT_TRUE(display->Run("xdotool windowsize " + std::to_string(window) + " 1000 480"));
  ASSERT_TRUE(display->WaitForSize(window, 1000, 480));
  std::this_thread::sleep_for(200ms);
  Image wide = CaptureWindow(window);
  EXPECT_TRUE(wide.Crop({0, 0, 180, 480}).AllBlack());
  EXPECT_TRUE(wide.Crop({820, 0, 180, 480}).AllBlack());
  EXPECT_TRUE(wide.Crop({180, 0, 640, 480}).IsScaledFrom(credits)) << "the picture stays 4:3 and centred";

  // No window manager runs here: the window covers the screen itself and comes back whole.
  ASSERT_TRUE(display->Keys(window, "alt+Return"));
  ASSERT_TRUE(display->WaitForSize(window, 1280, 1024)) << ReadWholeFile(dir / "out");
  std::this_thread::sleep_for(200ms);
  EXPECT_TRUE(display->Capture(dir / "screen.png").Crop({0, 32, 1280, 960}).IsScaledFrom(credits));
  ASSERT_TRUE(display->Keys(window, "alt+Return"));
  ASSERT_TRUE(display->WaitForSize(window, 1000, 480)) << ReadWholeFile(dir / "out");
  std::this_thread::sleep_for(200ms);
  EXPECT_TRUE(CaptureWindow(window).Crop({180, 0, 640, 480}).IsScaledFrom(credits)) << "back as it was";

  // Taken names are skipped, a dangling link among them, and nothing is written through the link.
  ASSERT_TRUE(display->Keys(window, "F12"));
  fs::path file = ScreenshotNamed();
  EXPECT_EQ(file, fs::canonical(dir / "shots") / "vorl-intro-3.png")
      << "the first free name in --capture-dir";
  EXPECT_EQ(ReadWholeFile(dir / "shots/vorl-intro-1.png"), "kept");
  EXPECT_FALSE(fs::exists(dir / "victim"));
  Image written = Image::Read(file);
  EXPECT_EQ(written.width, 1280);
  EXPECT_TRUE(written.rgb == SharplyScaled(credits, 1280, 960).rgb)
      << "the screenshot is the picture as a window of --screenshot-size shows it";

  ASSERT_TRUE(display->Keys(window, "space"));
  auto pressed = Clock::now();
  EXPECT_EQ(show->WaitForExit(5s), 0) << ReadWholeFile(dir / "out");
  EXPECT_LT(show->ExitedAt() - pressed, 1s);
  ExpectEnd("normal");
  // The window's clock is the local time, and a window that fell behind pulled show time up:
  // its letters come at other moments, and one that stood less than a frame was never on show.
  Headless("--captions " + (dir / "headless.srt").string());
  std::vector<std::string> inWindow = CueTexts(dir / "shown.srt"), alone = CueTexts(dir / "headless.srt");
  EXPECT_EQ(WholeLines(inWindow), WholeLines(alone));
  EXPECT_TRUE(InOrderWithin(inWindow, alone)) << inWindow.size() << " cues in the window";
}

// The crt look in the window is the look's one function: on the credits the
// window's pixels, and F12 at --screenshot-size is the headless screenshot of
// the same moment; Alt+C goes back to the sharp picture.
TEST_F(ShowInAWindow, TheCrtLookIsTheScreenshotsAndAltCSwitchesItOff) {
  StartDisplay();
  fs::create_directory(dir / "shots");
  Window window = StartShow(
      {"--scale", "4", "--look", "crt", "--capture-dir", "shots", "--screenshot-size", "1440x1080"});
  auto headless = Headless();
  ASSERT_GE(headless.size(), 3u);
  ASSERT_TRUE(WaitForEvents(Timeline(), headless.size() - 2, 120s)) << ReadWholeFile(dir / "out");
  const std::string& lastHold = headless[headless.size() - 3];
  std::string waiting = std::to_string(Number(lastHold, "t") + Number(lastHold, "elapsed") + 0.5);
  Headless("--screenshot " + waiting + "=" + (dir / "credits.png").string());
  Headless("--look crt --screenshot-size 1440x1080 --screenshot " + waiting + "=" +
           (dir / "crt.png").string());
  Image credits = Image::Read(dir / "credits.png");
  std::this_thread::sleep_for(200ms);

  Image shown = CaptureWindow(window);
  ASSERT_EQ(shown.height, 960);
  EXPECT_TRUE(shown.rgb == SharplyScaled(credits, shown.width, shown.height, host::Look::kCrt).rgb);
  EXPECT_FALSE(shown.rgb == SharplyScaled(credits, shown.width, shown.height).rgb);
  ASSERT_TRUE(display->Keys(window, "F12"));
  EXPECT_TRUE(Image::Read(ScreenshotNamed()).rgb == Image::Read(dir / "crt.png").rgb)
      << "F12 in the crt look is the headless screenshot in it";

  ASSERT_TRUE(display->Keys(window, "alt+c"));
  std::this_thread::sleep_for(200ms);
  EXPECT_TRUE(CaptureWindow(window).rgb == SharplyScaled(credits, shown.width, shown.height).rgb);
  ASSERT_TRUE(display->Keys(window, "space"));
  EXPECT_EQ(show->WaitForExit(5s), 0) << ReadWholeFile(dir / "out");
}

// The window's sound through the period stage, as SDL's disk device writes
// it: the 5 kHz tone attenuated as the modelled low-pass says, the 1 kHz one
// nearly not, against the same show's card sound.
TEST_F(ShowInAWindow, ThePeriodSoundReachesTheDeviceAsTheModelledFilterSays) {
  using namespace period_testing;
  std::ofstream(dir / "dos/rumble.wav", std::ios::binary) << ToneWave(1);
  StartDisplay();
  const std::string raw = "-t raw -r 48000 -e signed -b 16 -c 2";
  auto play = [&](const std::string& name, std::vector<std::string> args) {
    args.insert(args.end(), {"--stop-at", "picture"});
    StartShow(args, "disk");
    EXPECT_EQ(show->WaitForExit(60s), 0) << ReadWholeFile(dir / "out");
    fs::rename(dir / "sdlaudio.raw", dir / (name + ".raw"));
    return (dir / (name + ".raw")).string();
  };
  std::string card = play("card", {}), period = play("period", {"--sound", "period"});
  // Each tone found in each file by its own band: a window that fell behind
  // on a busy machine moves its sound in the file, not its level.
  for (double hz : kTonesHz) {
    double gain = SoxTonePeakDb(period, hz, raw) - SoxTonePeakDb(card, hz, raw);
    EXPECT_NEAR(gain, ModelledDb(hz), 1.0) << hz << " Hz";
  }
}

// Paused on the picture's hold, show time stands: the picture and the timeline
// hold still. The next scene lands on the melt, still paused; play goes on to
// the credits.
TEST_F(ShowInAWindow, PauseHoldsTheShowAndTheScenesKeysMoveBetweenScenes) {
  StartDisplay();
  // The headless run's time of day, so that its melt is the one the window shows.
  Window window = StartShow({"--start-at", "picture", "--clock", "12:00:00"});
  ASSERT_TRUE(display->WaitForTitle(window, "picture", 10s)) << display->Title(window);
  ASSERT_TRUE(display->Keys(window, "alt+p"));
  ASSERT_TRUE(display->WaitForTitle(window, "paused", 5s)) << display->Title(window);
  std::this_thread::sleep_for(200ms);
  size_t events = Events(Timeline()).size();
  Image before = CaptureWindow(window);
  std::this_thread::sleep_for(2s);
  EXPECT_TRUE(CaptureWindow(window).rgb == before.rgb)
      << "the picture holds while paused: " << display->Title(window);
  EXPECT_EQ(Events(Timeline()).size(), events) << "show time stands while paused: " << display->Title(window);

  ASSERT_TRUE(display->Keys(window, "alt+Right"));
  ASSERT_TRUE(display->WaitForTitle(window, "paused, melt", 5s)) << display->Title(window);
  std::this_thread::sleep_for(200ms);
  auto headless = Headless();
  double meltAt = 0;
  for (const auto& event : headless)
    if (event.find("\"seconds\":6,") != std::string::npos)
      meltAt = Number(event, "t") + Number(event, "elapsed");
  ASSERT_GT(meltAt, 0);
  Headless("--screenshot " + std::to_string(meltAt) + "=" + (dir / "melt.png").string());
  Image shown = CaptureWindow(window), melt = SharplyScaled(Image::Read(dir / "melt.png"), 960, 720);
  ASSERT_EQ(shown.rgb.size(), melt.rgb.size());
  size_t same = 0;
  for (size_t i = 0; i < shown.rgb.size(); i += 3)
    same += std::equal(&shown.rgb[i], &shown.rgb[i] + 3, &melt.rgb[i]);
  // How many squares have moved by the first frame depends on the stalls replayed; a
  // wrong scene (the credits, the titles) shares almost nothing with the picture.
  EXPECT_GT(same, shown.rgb.size() / 3 * 7 / 10) << "the melt's first frame: a few squares moved at most";

  // Paused at a scene's start, the scene before is a step back.
  ASSERT_TRUE(display->Keys(window, "alt+Right"));
  ASSERT_TRUE(display->WaitForTitle(window, "paused, credits", 5s)) << display->Title(window);
  ASSERT_TRUE(display->Keys(window, "alt+Left"));
  ASSERT_TRUE(display->WaitForTitle(window, "paused, melt", 5s)) << display->Title(window);
  ASSERT_TRUE(display->Keys(window, "alt+p"));
  ASSERT_TRUE(display->WaitForTitle(window, "credits", 20s)) << "played on: " << display->Title(window);
  AskAndWaitForTheEnd(window);
}

// From inside the picture's decode, from its hold and from the melt's start, the
// keys land on the same frame, F12 for F12; a frame back is the frame before.
TEST_F(ShowInAWindow, ThreeWaysToTheSameMomentShowTheSamePicture) {
  StartDisplay();
  struct Way {
    const char* startAt;
    bool nextScene;
  };
  std::vector<std::string> shots;
  std::string ninth;
  for (Way way : {Way{"10.21", true}, Way{"15", true}, Way{"melt", false}}) {
    Window window = StartShow({"--start-at", way.startAt, "--paused", "--clock", "12:00:00"});
    ASSERT_TRUE(display->WaitForTitle(window, "paused", 10s)) << display->Title(window);
    if (way.nextScene) {
      ASSERT_TRUE(Step(window, "alt+Right")) << display->Title(window);
      ASSERT_TRUE(display->WaitForTitle(window, "paused, melt", 5s)) << display->Title(window);
    }
    long landed = FrameShown(window);
    for (int step = 0; step < 10; ++step) {
      ASSERT_TRUE(Step(window, "alt+period")) << "step " << step << ": " << display->Title(window);
      if (step == 8) ninth = F12(window);
    }
    EXPECT_EQ(FrameShown(window), landed + 10) << display->Title(window);
    shots.push_back(F12(window));
    ASSERT_FALSE(shots.back().empty()) << ReadWholeFile(dir / "out");
    ASSERT_TRUE(Step(window, "alt+comma")) << display->Title(window);
    EXPECT_EQ(FrameShown(window), landed + 9) << display->Title(window);
    EXPECT_TRUE(F12(window) == ninth) << "a frame back from " << way.startAt << " is the frame before";
    AskAndWaitForTheEnd(window);
  }
  EXPECT_TRUE(shots[0] == shots[2]) << "from inside the decode";
  EXPECT_TRUE(shots[1] == shots[2]) << "from the picture's hold";
}

// Held for 1 s from a paused 20 s, the show goes back about 1 s, silent, and stays
// paused on the frame the title names, as a start at that moment shows it.
TEST_F(ShowInAWindow, ReversePlayGoesBackWhileTheKeyIsHeld) {
  StartDisplay();
  Window window = StartShow({"--start-at", "20", "--paused", "--clock", "12:00:00"});
  ASSERT_TRUE(display->WaitForTitle(window, "paused", 10s)) << display->Title(window);
  ASSERT_TRUE(display->HoldKeys(window, "alt+BackSpace", 1.0));
  // Settled: the title stands still.
  for (std::string title; title != display->Title(window);) {
    title = display->Title(window);
    std::this_thread::sleep_for(300ms);
  }
  double at = TimeShown(window);
  EXPECT_TRUE(display->Title(window).find("paused") != std::string::npos) << display->Title(window);
  // The window sees the key let go once the seek under way is done: under the sanitizers
  // a seek takes a few display frames, not one.
  const double kSeen = VORL_SANITIZED ? 0.3 : 0.1;
  EXPECT_GT(at, 19 - kSeen) << display->Title(window);
  EXPECT_LT(at, 19 + kSeen) << display->Title(window);
  std::string shown = F12(window);
  long frame = FrameShown(window);
  AskAndWaitForTheEnd(window);
  ExpectAStartThereShows(at, frame, shown);
}

// Paused at a moment, the window shows the picture on show there: F12 is the
// headless screenshot at that moment. The bar shows over the window's picture
// but never in F12. A click or a drag on the bar lands on the moment the
// pointer names, as a start there shows it.
TEST_F(ShowInAWindow, AClickOrADragOnTheBarLandsWhereItNamesAndF12NeverHasTheBar) {
  StartDisplay();
  double length = 0;
  for (const auto& event : Headless())
    if (event.find("\"event\":\"end\"") != std::string::npos) length = Number(event, "t");
  ASSERT_GT(length, 20);
  Window window = StartShow({"--start-at", "18", "--paused", "--clock", "12:00:00"});
  ASSERT_TRUE(display->WaitForTitle(window, "paused", 10s)) << display->Title(window);
  double held = TimeShown(window);
  EXPECT_LE(held, 18.0) << display->Title(window);
  Headless("--screenshot 18.0=" + (dir / "held.png").string());
  std::string shot = F12(window);
  ASSERT_FALSE(shot.empty()) << ReadWholeFile(dir / "out");
  fs::path f12 = dir / "f12.png";
  std::ofstream(f12, std::ios::binary) << shot;
  Image native = Image::Read(f12);
  EXPECT_TRUE(native.rgb == Image::Read(dir / "held.png").rgb)
      << "F12 held at " << held << " s is the screenshot at 18.0 s, and has no bar";
  // The track spans the window but for half the bar's height at each end; the
  // thumb stands on it at the time on show.
  Rect place = display->Geometry(window);
  int band = std::max(12, place.height / 12);
  int thumb = band / 2 + static_cast<int>((place.width - band - 1) * held / length);
  EXPECT_EQ(CaptureWindow(window).At(thumb, place.height - band / 2), 0xFFFFFFu)
      << "the window shows the bar";

  // Within the melt, where every frame differs.
  int x = band / 2 + static_cast<int>((place.width - band) * 17.5 / length);
  long before = FrameShown(window);
  ASSERT_TRUE(display->Run("xdotool mousemove --window " + std::to_string(window) + " " + std::to_string(x) +
                           " " + std::to_string(place.height - band / 2) + " click 1"));
  for (auto until = Clock::now() + 5s; FrameShown(window) == before && Clock::now() < until;)
    std::this_thread::sleep_for(20ms);
  ASSERT_TRUE(display->WaitForTitle(window, "paused, melt", 5s)) << display->Title(window);
  double at = TimeShown(window);
  EXPECT_NEAR(at, 17.5, 0.1) << display->Title(window);
  long clicked = FrameShown(window);
  std::string clickedShot = F12(window);

  // Dragged back, the picture follows the thumb while it is held, and the show
  // lands where it is let go, in the picture's decode, still paused.
  auto xAt = [&](double seconds) {
    return band / 2 + static_cast<int>((place.width - band) * seconds / length);
  };
  auto moveTo = [&](double seconds) {
    return " mousemove --window " + std::to_string(window) + " " + std::to_string(xAt(seconds)) + " " +
           std::to_string(place.height - band / 2);
  };
  ASSERT_TRUE(display->Run("xdotool mousedown 1" + moveTo(16) + moveTo(14.5)));
  for (auto until = Clock::now() + 5s; std::abs(TimeShown(window) - 14.5) > 0.1 && Clock::now() < until;)
    std::this_thread::sleep_for(20ms);
  EXPECT_NEAR(TimeShown(window), 14.5, 0.1) << "while held: " << display->Title(window);
  ASSERT_TRUE(display->Run("xdotool" + moveTo(13.5) + moveTo(12.5) + " mouseup 1"));
  ASSERT_TRUE(display->WaitForTitle(window, "paused, picture", 5s)) << display->Title(window);
  for (std::string title; title != display->Title(window);) {
    title = display->Title(window);
    std::this_thread::sleep_for(300ms);
  }
  double released = TimeShown(window);
  EXPECT_NEAR(released, 12.5, 0.1) << display->Title(window);
  long frame = FrameShown(window);
  std::string releasedShot = F12(window);
  AskAndWaitForTheEnd(window);
  ExpectAStartThereShows(at, clicked, clickedShot);
  ExpectAStartThereShows(released, frame, releasedShot);
}

// The names of the process's threads that SDL's audio device runs.
size_t AudioThreads(pid_t pid) {
  size_t threads = 0;
  for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task"))
    threads += ReadWholeFile(task.path() / "comm").starts_with("SDLAudio");
  return threads;
}

// Paused, the window wakes only for events: the audio device's thread is gone
// until the show plays again.
TEST_F(ShowInAWindow, PausedTheAudioDevicesThreadIsGone) {
  StartDisplay();
  Window window = StartShow({"--start-at", "picture", "--paused"});
  ASSERT_TRUE(display->WaitForTitle(window, "paused", 10s)) << display->Title(window);
  // The title comes just before the hold closes the device.
  bool closed = false;
  for (auto until = Clock::now() + 2s; !closed && Clock::now() < until; std::this_thread::sleep_for(20ms))
    closed = AudioThreads(show->Pid()) == 0;
  EXPECT_TRUE(closed);
  ASSERT_TRUE(display->Keys(window, "alt+p"));
  bool playing = false;
  for (auto until = Clock::now() + 5s; !playing && Clock::now() < until; std::this_thread::sleep_for(20ms))
    playing = AudioThreads(show->Pid()) > 0;
  EXPECT_TRUE(playing) << "the device opens again for the sound: " << display->Title(window);
  AskAndWaitForTheEnd(window);
}

TEST_F(ShowInAWindow, EscDuringTheMeltEndsTheShow) {
  auto headless = Headless();
  auto credits = std::find_if(headless.begin(), headless.end(), [](const std::string& e) {
    return e.find("\"mode\":\"12h\"") != std::string::npos;
  });
  ASSERT_NE(credits, headless.end());
  // The melt runs after the event before the clear that precedes the credits' mode.
  size_t beforeMelt = static_cast<size_t>(credits - headless.begin()) - 1;
  StartDisplay();
  Window window = StartShow();
  ASSERT_TRUE(WaitForEvents(Timeline(), beforeMelt, 90s)) << ReadWholeFile(dir / "out");
  std::this_thread::sleep_for(300ms);
  ASSERT_TRUE(display->Keys(window, "Escape"));
  EXPECT_EQ(show->WaitForExit(5s), 0) << ReadWholeFile(dir / "out");
  ExpectEnd("escape");
  for (const auto& event : Events(Timeline())) EXPECT_EQ(event.find("\"mode\":\"12h\""), std::string::npos);
}

TEST_F(ShowInAWindow, ClosingTheWindowOrASignalEndsTheShowAtOnceThroughTheProgramEnd) {
  StartDisplay();
  struct Case {
    int signal;  // 0: the window is closed
    int status;
    std::string reason;
  } cases[] = {{0, 0, "closed"}, {SIGTERM, 143, "signal"}, {SIGINT, 130, "signal"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.signal ? strsignal(c.signal) : "window closed");
    Window window = StartShow();
    // Sent once the show has begun its titles: a moment of its own time.
    ASSERT_TRUE(WaitForEvents(Timeline(), 8, 20s)) << ReadWholeFile(dir / "out");
    auto asked = Clock::now();
    if (c.signal)
      show->Signal(c.signal);
    else
      display->AskToClose(window);
    EXPECT_EQ(show->WaitForExit(5s), c.status) << ReadWholeFile(dir / "out");
    EXPECT_LT(show->ExitedAt() - asked, 500ms);
    ExpectEnd(c.reason);
  }
}

// From the first instruction on: while the window's module loads, SDL starts
// and the first picture comes, a stop signal still ends the run. The delays are
// the moments after launch that the signal comes at, not waits for an event.
TEST_F(ShowInAWindow, AStopSignalSoonAfterLaunchEndsItToo) {
  StartDisplay();
  for (bool card : {true, false}) {
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
      for (int delay : {0, 5, 10, 20, 40, 60, 80, 100}) {
        SCOPED_TRACE(std::string(strsignal(signal)) + " after " + std::to_string(delay) + " ms" +
                     (card ? "" : " without a card"));
        std::vector<std::string> command{VORL_BINARY, "--dir", (dir / "dos").string()};
        if (!card) command.push_back("--no-sound-card");
        Child early(command,
                    {{"DISPLAY", display->Name()},
                     {"WAYLAND_DISPLAY", ""},
                     {"SDL_AUDIODRIVER", "dummy"},
                     {"ASAN_OPTIONS", WithoutLeakCheck()}},
                    dir, dir / "out");
        std::this_thread::sleep_for(std::chrono::milliseconds(delay));
        early.Signal(signal);
        // A bound far past any end that comes, for the one that never would.
        EXPECT_EQ(early.WaitForExit(2s), 128 + signal) << ReadWholeFile(dir / "out");
      }
    }
  }
}

TEST_F(ShowInAWindow, ADisplayThatGoesAwayEndsTheShowWithOneLine) {
  StartDisplay();
  StartShow();
  std::this_thread::sleep_for(500ms);
  display->KillServer();
  EXPECT_EQ(show->WaitForExit(5s), 69);
  std::string said = ReadWholeFile(dir / "out");
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  EXPECT_NE(said.find("display"), std::string::npos) << said;
  ExpectEnd("display");
}

// The message is on the top row of the cleared text screen, as DOS leaves it.
TEST_F(ShowInAWindow, AfterAFailureTheWindowShowsTheMessageOnTheTextScreenUntilAKeyOrTheClose) {
  StartDisplay();
  enum class Then { kKey, kClose, kSignal };
  struct Case {
    std::string what;
    std::vector<std::string> args;
    bool soundFileAFolder;
    Then then;
    int status;
    std::string reason, message;
  } cases[] = {
      {"no card, a key",
       {"--no-sound-card"},
       false,
       Then::kKey,
       1,
       "message",
       "No BLASTER Environment Variable Set!"},
      {"a folder for the sound, the window closed",
       {},
       true,
       Then::kClose,
       2,
       "fatal",
       "Path/File access error"},
      {"no card, a signal",
       {"--no-sound-card"},
       false,
       Then::kSignal,
       143,
       "message",
       "No BLASTER Environment Variable Set!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.soundFileAFolder) {
      fs::remove(dir / "dos" / "rumble.wav");
      fs::create_directory(dir / "dos" / "rumble.wav");
    }
    fs::remove(Timeline());
    Window window = StartShow(c.args);
    ASSERT_TRUE(WaitForTheEnd(90s)) << ReadWholeFile(dir / "out");
    ExpectEnd(c.reason);
    auto events = Events(Timeline());
    EXPECT_NE(events[events.size() - 2].find("\"mode\":\"03h\""), std::string::npos)
        << events[events.size() - 2];
    std::this_thread::sleep_for(300ms);
    EXPECT_FALSE(show->WaitForExit(0s)) << "the window stays open";
    EXPECT_NE(ReadWholeFile(dir / "out").find(c.message), std::string::npos)
        << "and standard error has the message";
    // 960 x 720 shows the 400 rows of text at 1.8 times: the top row is 29 pixels high.
    Image shown = CaptureWindow(window);
    ASSERT_EQ(shown.width, 960);
    EXPECT_FALSE(shown.Crop({0, 0, 960, 29}).AllBlack()) << "the message on the top row";
    EXPECT_TRUE(shown.Crop({0, 29, 960, 691}).AllBlack()) << "the rest of the screen cleared";
    EXPECT_TRUE(shown.Crop({36 * 9 * 960 / 720 + 10, 0, 300, 29}).AllBlack()) << "nothing past the message";
    auto asked = Clock::now();
    if (c.then == Then::kClose)
      display->AskToClose(window);
    else if (c.then == Then::kSignal)
      show->Signal(SIGTERM);
    else
      ASSERT_TRUE(display->Keys(window, "space"));
    EXPECT_EQ(show->WaitForExit(5s), c.status) << ReadWholeFile(dir / "out");
    EXPECT_LT(show->ExitedAt() - asked, 1s);
  }
}

TEST_F(ShowInAWindow, WithoutAnAudioDeviceTheShowGoesOnAfterOneNotice) {
  StartDisplay();
  Window window = StartShow({}, "no-such-driver");
  EXPECT_TRUE(ShowsAPicture(window)) << "the logo is shown";
  std::string said = ReadWholeFile(dir / "out");
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  EXPECT_NE(said.find("no audio device"), std::string::npos) << said;
  EXPECT_FALSE(show->WaitForExit(0s)) << "the show still runs";
}

TEST_F(ShowInAWindow, FullscreenFillsTheScreenAt43AndAltEnterLeavesIt) {
  if (!OnPath("openbox")) GTEST_SKIP() << "fullscreen needs a window manager: openbox is not installed";
  StartDisplay(true);
  ASSERT_TRUE(display->ManagesWindows()) << "openbox did not take charge of a window";
  Window window = StartShow({"--fullscreen"});
  auto shownAt = Clock::now();
  ASSERT_TRUE(display->WaitForSize(window, 1280, 1024)) << "the show said: " << ReadWholeFile(dir / "out");
  std::this_thread::sleep_until(shownAt + 700ms);
  ASSERT_TRUE(ShowsAPicture(window)) << "the logo is on the screen";
  Image screen = display->Capture(dir / "screen.png");
  EXPECT_TRUE(screen.Crop({0, 0, 1280, 32}).AllBlack());
  EXPECT_TRUE(screen.Crop({0, 992, 1280, 32}).AllBlack());
  EXPECT_FALSE(screen.Crop({0, 32, 1280, 960}).AllBlack()) << "the logo is on the screen";
  ASSERT_TRUE(display->Keys(window, "alt+Return"));
  EXPECT_TRUE(display->WaitForSize(window, 960, 720)) << "the show said: " << ReadWholeFile(dir / "out");
}

// No display named, a display that nobody serves, a video driver that draws nowhere.
TEST(ShowWithoutADisplay, RunsHeadlessAfterOneNotice) {
  int unserved = 4711;
  while (fs::exists("/tmp/.X11-unix/X" + std::to_string(unserved))) ++unserved;
  const std::map<std::string, std::string> environments[] = {
      {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"SDL_VIDEODRIVER", ""}},
      {{"DISPLAY", ":" + std::to_string(unserved)}, {"WAYLAND_DISPLAY", ""}, {"SDL_VIDEODRIVER", ""}},
      {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"SDL_VIDEODRIVER", "offscreen"}},
  };
  fs::path dir = TempFolder("nodisplay");
  for (const auto& environment : environments) {
    SCOPED_TRACE("DISPLAY=" + environment.at("DISPLAY") +
                 " SDL_VIDEODRIVER=" + environment.at("SDL_VIDEODRIVER"));
    fs::remove(dir / "timeline");
    auto withoutLeakCheck = environment;
    withoutLeakCheck["ASAN_OPTIONS"] = WithoutLeakCheck();  // the display libraries may be loaded
    Child run({VORL_BINARY, "--dir", (dir / "dos").string(), "--timeline", (dir / "timeline").string()},
              withoutLeakCheck, dir, dir / "out");
    EXPECT_EQ(run.WaitForExit(60s), 0);
    std::string said = ReadWholeFile(dir / "out");
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_NE(said.find("no display"), std::string::npos) << said;
    EXPECT_NE(said.find("headless"), std::string::npos) << said;
    auto events = Events(dir / "timeline");
    ASSERT_FALSE(events.empty());
    EXPECT_NE(events.back().find("\"reason\":\"normal\""), std::string::npos) << events.back();
  }
  fs::remove_all(dir);
}

// A window's recording keeps what its viewer gave beside its recipe (the time
// of day it took, the keys, where it fell behind): --verify replays the clip
// as the window ran it, the melt ended by Esc, and finds it exact.
TEST_F(ShowInAWindow, ARecordingWithKeysPressedIsExactByVerify) {
  if (!OnPath("ffprobe") || !OnPath("ffmpeg")) GTEST_SKIP() << "ffmpeg is not installed";
  fs::path clip = dir / "window.gif";
  StartDisplay();
  Window window =
      StartShow({"--start-at", "melt", "--record-video", clip.string(), "--video-size", "320x200"});
  ASSERT_TRUE(WaitForEvents(Timeline(), 1, 20s)) << ReadWholeFile(dir / "out");
  std::this_thread::sleep_for(300ms);
  ASSERT_TRUE(display->Keys(window, "a Escape"));
  EXPECT_EQ(show->WaitForExit(10s), 0) << ReadWholeFile(dir / "out");
  ExpectEnd("escape");
  // The comment as the format joins its blocks of 255 bytes, which may split a word.
  std::string tags = "ffprobe -v error -show_entries format_tags=comment -of default=nw=1:nk=1 " +
                     clip.string() + " >" + (dir / "comment").string();
  ASSERT_EQ(std::system(tags.c_str()), 0);
  std::string comment = ReadWholeFile(dir / "comment");
  EXPECT_NE(comment.find("VORL_RECIPE=--clock="), std::string::npos);
  EXPECT_NE(comment.find(":key:1B01"), std::string::npos);  // Esc, as the window gave it
  std::string verify = std::string(VORL_BINARY) + " --verify " + clip.string() + " --dir " +
                       (dir / "dos").string() + " >" + (dir / "verify").string() + " 2>&1";
  EXPECT_EQ(WEXITSTATUS(std::system(verify.c_str())), 0) << ReadWholeFile(dir / "verify");
  EXPECT_NE(ReadWholeFile(dir / "verify").find("is exact"), std::string::npos)
      << ReadWholeFile(dir / "verify");
}

// The video in the window is the machine's own frames, as headless: the short
// show that stops at the sound's message, recorded as it plays.
TEST_F(ShowInAWindow, RecordsAVideoOfTheMachinesFramesToTheShowsEnd) {
  if (!OnPath("ffprobe") || !OnPath("ffmpeg")) GTEST_SKIP() << "ffmpeg is not installed";
  for (const auto& file : fs::directory_iterator(dir / "dos")) fs::remove(file.path());
  fs::path video = dir / "window.mkv";
  StartDisplay();
  Window window = StartShow({"--record-video", video.string()});
  // The window stays on the message's text screen until it is closed. The deadline is for a
  // slow machine (the sanitizers, a loaded one), not a measure.
  ASSERT_TRUE(WaitForTheEnd(90s)) << ReadWholeFile(dir / "out");
  display->AskToClose(window);
  EXPECT_EQ(show->WaitForExit(5s), 1) << ReadWholeFile(dir / "out");
  auto end = Events(Timeline()).back();
  ASSERT_NE(end.find("\"event\":\"end\""), std::string::npos) << end;
  double endsAt = std::stod(end.substr(end.find("\"t\":") + 4));

  auto probe = [&](const std::string& what) {
    std::string command =
        "ffprobe -v error " + what + " -of csv=p=0 " + video.string() + " >" + (dir / "probe").string();
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return ReadWholeFile(dir / "probe");
  };
  // Text and 256-colour modes only: every boundary a whole number of periods from 0.
  const double period = static_cast<double>(std::llround(1e9 / 70.086)) / 1e9;
  // The last frame lasts its whole period, to the end of the show or just past it.
  EXPECT_NEAR(std::stod(probe("-show_entries format=duration")), endsAt, period);
  std::istringstream times(probe("-select_streams v -show_entries packet=pts_time"));
  int frames = 0, onShowAtOne = -1;
  for (std::string line; std::getline(times, line); ++frames) {
    double t = std::stod(line), boundary = std::round(t / period) * period;
    EXPECT_NEAR(t, boundary, 0.0005) << "frame " << frames;
    if (t <= 1.0) onShowAtOne = frames;
  }
  EXPECT_GT(frames, 10);

  // The logo at its hold, against the headless screenshot at each source pixel's centre.
  ASSERT_EQ(std::system(("ffmpeg -v error -i " + video.string() + " -vf 'select=eq(n\\," +
                         std::to_string(onShowAtOne) + ")' -frames:v 1 -pix_fmt rgb24 " +
                         (dir / "frame.png").string())
                            .c_str()),
            0);
  std::string shot = (dir / "logo.png").string();
  // Without its files the show stops at the sound's message, after the logo's screenshot.
  ASSERT_EQ(
      WEXITSTATUS(std::system((std::string(VORL_BINARY) + " --headless --dir " + (dir / "dos").string() +
                               " --screenshot 1.0=" + shot + " >/dev/null 2>&1")
                                  .c_str())),
      1);
  Image frame = Image::Read(dir / "frame.png"), native = Image::Read(shot);
  ASSERT_EQ(frame.width, 1440);
  ASSERT_EQ(native.width, 720);
  int differing = 0;
  for (int y = 0; y < native.height; ++y)
    for (int x = 0; x < native.width; ++x)
      differing += frame.At((2 * x + 1) * frame.width / (2 * native.width),
                            (2 * y + 1) * frame.height / (2 * native.height)) != native.At(x, y);
  EXPECT_EQ(differing, 0);

  // Its recipe replays it, ended by the close on the message's screen, exactly.
  std::string verify = std::string(VORL_BINARY) + " --verify " + video.string() + " --dir " +
                       (dir / "dos").string() + " >" + (dir / "verify").string() + " 2>&1";
  EXPECT_EQ(WEXITSTATUS(std::system(verify.c_str())), 0) << ReadWholeFile(dir / "verify");
  EXPECT_NE(ReadWholeFile(dir / "verify").find("is exact"), std::string::npos)
      << ReadWholeFile(dir / "verify");
}

}  // namespace
