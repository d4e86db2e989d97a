// How fast the headless machine plays a 4-second 11025 Hz mono file through the
// card by DMA, recording it as --record-audio does, and whether the recording
// holds exactly the file's sample bytes.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "host/session/show_session.h"
#include "sound/dma_playback.h"
#include "tests/support/capture.h"

namespace {

using testing_support::ReadWholeFile;

namespace fs = std::filesystem;

constexpr size_t kWaveHeaderSize = 44;

void PlayRumbleHeadless(benchmark::State& state) {
  fs::path dir = fs::temp_directory_path() / ("vorl-sound-bench-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  fs::copy_file("data/rumble.wav", dir / "rumble.wav", fs::copy_options::overwrite_existing);
  std::string samples = ReadWholeFile(dir / "rumble.wav").substr(kWaveHeaderSize);

  host::Options options;
  options.dir = dir;
  options.recordAudio = dir / "played.wav";
  double showSeconds = 0;
  bool exact = true;
  for (auto _ : state) {
    {
      host::ShowSession session(options, host::HostKind::kHeadless, nullptr);
      machine::Nanos begin = session.Pc().clock.Now();
      PlayWave("rumble.wav");
      showSeconds += machine::ToSeconds(session.Pc().clock.Now() - begin);
    }
    exact = exact && ReadWholeFile(dir / "played.wav").substr(kWaveHeaderSize) == samples;
  }
  fs::remove_all(dir);
  if (!exact) state.SkipWithError("the recording differs from the file's sample bytes");
  state.counters["show_s_per_host_s"] = benchmark::Counter(showSeconds, benchmark::Counter::kIsRate);
  state.counters["sample_exact"] = exact ? 1 : 0;
}
BENCHMARK(PlayRumbleHeadless)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
