// What a step of the credits costs the window before the present: the changed
// rows of the 640x480 picture rendered and scaled into a 960x720 window, for a
// typed line of text (16 rows), two lines, and the whole picture.
#include <benchmark/benchmark.h>

#include <vector>

#include "host/view/sharp_scaler.h"
#include "platform/machine/display.h"
#include "platform/machine/machine.h"

namespace {

void ChangedRows(benchmark::State& state) {
  machine::Machine pc{machine::MachineConfig{}};
  pc.video.SetMode(machine::VideoMode::Graphics640x480x16);
  auto pixels = pc.video.Pixels16();
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 7 / 640 % 16);
  machine::Frame frame;
  machine::RenderFrame(pc.video, frame);
  std::vector<uint32_t> native(640 * 480), window(960 * 720);
  host::SharpScaler scaler;
  scaler.Resize({640, 480}, {960, 720});
  scaler.Scale(native, {0, 480}, window.data(), 960);
  const int rows = static_cast<int>(state.range(0));
  const host::RowSpan changed = rows < 480 ? host::RowSpan{200, 200 + rows} : host::RowSpan{0, 480};
  for (auto _ : state) {
    machine::RenderRows(pc.video, frame, changed.first, changed.end);
    for (size_t i = static_cast<size_t>(changed.first) * 640; i < static_cast<size_t>(changed.end) * 640; ++i)
      native[i] =
          uint32_t{frame.rgb[i * 3]} << 16 | uint32_t{frame.rgb[i * 3 + 1]} << 8 | frame.rgb[i * 3 + 2];
    host::RowSpan reach = scaler.Reach(changed);
    scaler.Scale(native, changed, window.data() + static_cast<size_t>(reach.first) * 960, 960);
    benchmark::DoNotOptimize(window.data());
  }
  state.counters["rows"] = rows;
}
BENCHMARK(ChangedRows)->Arg(16)->Arg(32)->Arg(480)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
