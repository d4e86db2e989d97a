#include "host/session/quiet_picture.h"

#include <functional>

#include "host/session/show_session.h"
#include "platform/program_end.h"

namespace host {

namespace {

// Runs the show quietly to the frame boundary whose picture is on show at `at`
// and gives `take` the machine there; false when the run ends before it.
bool RunToPictureOf(const Options& options, machine::Nanos at,
                    const std::function<void(const machine::Machine&)>& take) {
  Options quiet = WithoutOutputs(options);
  ShowSession session(quiet, HostKind::kHeadless, nullptr);
  machine::Machine& pc = session.Pc();
  // As a screenshot is taken: before the first frame boundary the display as the
  // machine started, then at the boundary whose next comes after the moment.
  if (ShowsPictureOf(pc, at)) {
    take(pc);
    return true;
  }
  bool taken = false;
  // Once: the program end's own costs pass further frame boundaries.
  pc.AddFrameListener([&] {
    if (taken || !ShowsPictureOf(pc, at)) return;
    take(pc);
    taken = true;
    EndProgram(EndReason::Stopped);
  });
  session.Run();
  return taken;
}

}  // namespace

std::span<const uint32_t> QuietPictures::At(const Options& options, machine::Nanos at, Size size, Look look) {
  if (!RunToPictureOf(options, at, [&](const machine::Machine& pc) { Take(pc.video, size, look); }))
    return {};
  return scaled_;
}

machine::Nanos QuietLanding(const Options& options, machine::Nanos at) {
  machine::Nanos landing{0};
  RunToPictureOf(options, at, [&](const machine::Machine& pc) { landing = pc.clock.Now(); });
  return landing;
}

void QuietPictures::Take(const machine::Video& video, Size size, Look look) {
  machine::RenderRows(video, native_, 0, video.Geometry().height);
  scaler_.Resize({native_.width, native_.height}, size, look);
  scaled_.resize(static_cast<size_t>(size.width) * static_cast<size_t>(size.height));
  scaler_.Scale(native_.pixels, {0, native_.height}, scaled_.data(), static_cast<size_t>(size.width));
}

}  // namespace host
