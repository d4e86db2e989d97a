#include "host/web/page_show.h"

#include <algorithm>
#include <utility>

#include "host/key_names.h"
#include "host/web/page_bridge.h"

namespace host {

PageShow::PageShow(ShowOutput& output, bool sound)
    : output_(output), sound_(sound), pacer_(*this, machine::Nanos{0}, kMaxLag) {
  output_.AddSink(*this);
}

machine::Nanos PageShow::Now() const { return machine::FromSeconds(page::WallMilliseconds() / 1000); }

void PageShow::SleepUntil(machine::Nanos) {
  Present();
  page::WaitForDisplayFrame();
}

// Show time from here on runs with the wall clock.
void PageShow::Begin(machine::Nanos at) {
  pacer_.Start(at);
  page::Started(page::WallMilliseconds() - machine::ToSeconds(at) * 1000);
  beginning_ = true;
}

// The first picture after a beginning is shown at once, the others when the
// page waits for its display.
void PageShow::Picture(const machine::Picture& picture, RowSpan, machine::Nanos) {
  picture_ = &picture;
  changed_ = true;
  if (std::exchange(beginning_, false)) Present();
}

void PageShow::Sound(const AudioStretch& stretch) {
  // A line held at the middle level is silence, which the page plays without being sent it.
  if (!sound_ || std::all_of(stretch.bytes.begin(), stretch.bytes.end(), [](uint8_t v) { return v == 0x80; }))
    return;
  page::PlaySamples(stretch.bytes, stretch.format.channels, stretch.format.frameRate,
                    machine::ToSeconds(stretch.startsAt));
}

void PageShow::Frame(machine::Nanos at) {
  TakeKeys();
  if (auto behind = pacer_.AtFrame(at)) output_.PullUpTo(*behind);
}

void PageShow::Present() {
  if (!picture_ || !std::exchange(changed_, false)) return;
  rgba_.resize(picture_->pixels.size() * 4);
  for (size_t i = 0; i < picture_->pixels.size(); ++i) {
    uint32_t pixel = picture_->pixels[i];
    rgba_[i * 4] = static_cast<uint8_t>(pixel >> 16);
    rgba_[i * 4 + 1] = static_cast<uint8_t>(pixel >> 8);
    rgba_[i * 4 + 2] = static_cast<uint8_t>(pixel);
    rgba_[i * 4 + 3] = 0xFF;
  }
  page::Present(rgba_, picture_->width, picture_->height);
}

void PageShow::TakeKeys() {
  while (auto name = page::TakeKey())
    if (auto stroke = KeyStrokeForName(*name)) output_.PushKey(*stroke);
}

}  // namespace host
