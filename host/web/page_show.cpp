#include "host/web/page_show.h"

#include "host/key_names.h"
#include "host/web/page_bridge.h"

namespace host {
namespace {

double Milliseconds(machine::Nanos t) { return machine::ToSeconds(t) * 1000; }

}  // namespace

PageShow::PageShow(machine::Machine& pc, PageAudio* audio) : pc_(pc), audio_(audio) {
  if (audio_ && pc_.soundCard) pc_.soundCard->AddSink(*audio_);
  listener_ = pc_.AddFrameListener([this] { OnFrame(); });
}

PageShow::~PageShow() {
  pc_.RemoveFrameListener(listener_);
  if (audio_ && pc_.soundCard) pc_.soundCard->RemoveSink(*audio_);
}

void PageShow::Start() {
  PresentChanges();
  wallAtShowZero_ = page::WallMilliseconds() - Milliseconds(pc_.clock.Now());
  page::Started(wallAtShowZero_);
}

void PageShow::OnFrame() {
  // Pulling show time up passes further frame boundaries: those frames are late and dropped.
  if (inFrame_) return;
  inFrame_ = true;
  // The card has caught up to the last boundary: the program has touched it since.
  if (audio_) audio_->Commit(lastFrameAt_);
  lastFrameAt_ = pc_.clock.Now();
  TakeKeys();
  Pace();
  inFrame_ = false;
}

// The machine may run ahead of the wall clock until the next display frame, and
// waits for it there: a program that busy-waits costs the page nothing.
void PageShow::Pace() {
  double due = wallAtShowZero_ + Milliseconds(pc_.clock.Now());
  double wall = page::WallMilliseconds();
  if (due > wall) {
    PresentChanges();
    page::WaitForDisplayFrame();
  } else if (wall - due > kMaxLagMs) {
    pc_.clock.AdvanceTo(machine::FromSeconds((wall - wallAtShowZero_) / 1000));
  }
}

void PageShow::PresentChanges() {
  if (!watch_.Changed(pc_.video)) return;
  machine::RenderFrame(pc_.video, frame_);
  size_t pixels = static_cast<size_t>(frame_.width) * static_cast<size_t>(frame_.height);
  rgba_.resize(pixels * 4);
  for (size_t i = 0; i < pixels; ++i) {
    rgba_[i * 4] = frame_.rgb[i * 3];
    rgba_[i * 4 + 1] = frame_.rgb[i * 3 + 1];
    rgba_[i * 4 + 2] = frame_.rgb[i * 3 + 2];
    rgba_[i * 4 + 3] = 0xFF;
  }
  page::Present(rgba_, frame_.width, frame_.height);
}

void PageShow::TakeKeys() {
  while (auto name = page::TakeKey())
    if (auto stroke = KeyStrokeForName(*name)) pc_.keys.Push(*stroke);
}

}  // namespace host
