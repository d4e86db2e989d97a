// A seek is a replay from the start to the moment, as fast as the machine goes:
// its cost at 1, 10, 20 and 28 s of show time (at 0 s, what every seek pays: the
// boot and the landing frame's whole picture), from the key to the landing frame
// handed to a sink that takes the sound as the window does; reverse play's frames
// per second from 20 s; and, as the anchor in the same run, the whole show run
// through the same sink.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "host/output/show_output.h"
#include "platform/program_end.h"

namespace {

using Steady = std::chrono::steady_clock;
using machine::Nanos;

host::Options OurShow() {
  host::Options options;
  options.dir = VORL_DATA;
  return options;
}

// Takes what the window takes, and seeks as told at each landing.
class SeekingSink final : public host::ShowSink {
 public:
  explicit SeekingSink(host::ShowOutput& output) : output_(output) { output.AddSink(*this); }
  // From the first frame at or after `at`, `times` seeks to `to(landing)`, each timed.
  std::vector<double> Seeks(Nanos at, int times, Nanos (*to)(host::ShowOutput&)) {
    at_ = at, left_ = times, to_ = to;
    output_.Run();
    return costs_;
  }

 private:
  int SoundRepeat(const machine::AudioFormat& format) const override {
    return std::max(1, static_cast<int>(48000 / format.frameRate + 0.999));
  }
  void Sound(const host::AudioStretch& stretch) override { bytes_ += stretch.bytes.size(); }
  void Frame(Nanos at) override {
    if (at < at_) return;
    if (sought_)
      costs_.push_back(std::chrono::duration<double, std::milli>(Steady::now() - *sought_).count());
    if (left_-- == 0) EndProgram(EndReason::Closed);
    sought_ = Steady::now();
    output_.SeekTo(to_(output_));
  }

  host::ShowOutput& output_;
  Nanos at_{0};
  int left_ = 0;
  Nanos (*to_)(host::ShowOutput&) = nullptr;
  std::optional<Steady::time_point> sought_;
  std::vector<double> costs_;
  size_t bytes_ = 0;
};

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

double WholeRunMs() {
  std::vector<double> runs;
  for (int i = 0; i < 5; ++i) {
    host::Options options = OurShow();
    host::ShowOutput output(options, host::HostKind::kHeadless, nullptr);
    output.MarksMayReplay();
    SeekingSink sink(output);
    auto start = Steady::now();
    sink.Seeks(Nanos::max(), 0, nullptr);
    runs.push_back(std::chrono::duration<double, std::milli>(Steady::now() - start).count());
  }
  return Median(runs);
}

}  // namespace

int main() {
  std::printf("whole show through the sink: %.1f ms (median of 5)\n", WholeRunMs());
  for (double seconds : {0.0, 1.0, 10.0, 20.0, 28.0}) {
    host::Options options = OurShow();
    host::ShowOutput output(options, host::HostKind::kHeadless, nullptr);
    output.MarksMayReplay();
    SeekingSink sink(output);
    static Nanos target;
    target = machine::FromSeconds(seconds);
    auto costs = sink.Seeks(Nanos{0}, 20, [](host::ShowOutput&) { return target; });
    std::printf("seek to %4.1f s: median %.2f ms, worst %.2f ms (target 14 ms)\n", seconds, Median(costs),
                *std::max_element(costs.begin(), costs.end()));
  }
  host::Options options = OurShow();
  host::ShowOutput output(options, host::HostKind::kHeadless, nullptr);
  output.MarksMayReplay();
  SeekingSink sink(output);
  auto costs =
      sink.Seeks(machine::FromSeconds(20), 140, [](host::ShowOutput& o) { return o.BoundaryBefore(); });
  double total = 0;
  for (double cost : costs) total += cost;
  std::printf("reverse play from 20 s: %.0f frames per second (target 35)\n",
              static_cast<double>(costs.size()) / total * 1000);
}
