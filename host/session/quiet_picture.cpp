#include "host/session/quiet_picture.h"

#include "host/session/show_session.h"
#include "platform/program_end.h"

namespace host {

std::span<const uint32_t> QuietPictures::At(const Options& options, machine::Nanos at, Size size, Look look) {
  Options quiet = WithoutOutputs(options);
  ShowSession session(quiet, HostKind::kHeadless, nullptr);
  machine::Machine& pc = session.Pc();
  taken_ = false;
  // As a screenshot is taken: before the first frame boundary the display as the
  // machine started, then at the boundary whose next comes after the moment.
  if (ShowsPictureOf(pc, at)) {
    Take(pc.video, size, look);
  } else {
    // Once: the program end's own costs pass further frame boundaries.
    pc.AddFrameListener([&] {
      if (taken_ || !ShowsPictureOf(pc, at)) return;
      Take(pc.video, size, look);
      EndProgram(EndReason::Stopped);
    });
    session.Run();
  }
  if (!taken_) return {};
  return scaled_;
}

void QuietPictures::Take(const machine::Video& video, Size size, Look look) {
  machine::RenderRows(video, native_, 0, video.Geometry().height);
  scaler_.Resize({native_.width, native_.height}, size, look);
  scaled_.resize(static_cast<size_t>(size.width) * static_cast<size_t>(size.height));
  scaler_.Scale(native_.pixels, {0, native_.height}, scaled_.data(), static_cast<size_t>(size.width));
  taken_ = true;
}

}  // namespace host
