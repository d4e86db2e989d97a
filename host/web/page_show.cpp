#include "host/web/page_show.h"

#include <algorithm>
#include <utility>

#include "host/key_names.h"
#include "host/web/page_bridge.h"

namespace host {
namespace {

double Milliseconds(machine::Nanos t) { return machine::ToSeconds(t) * 1000; }

}  // namespace

PageShow::PageShow(ShowOutput& output, PageView& view, bool sound)
    : output_(output),
      view_(view),
      sound_(sound),
      onTime_(*this, machine::Nanos{0}, kMaxLag),
      runAhead_(*this, kRunAhead, kMaxLag) {
  output_.AddSink(*this);
}

machine::Nanos PageShow::Now() const { return machine::FromSeconds(page::WallMilliseconds() / 1000); }

void PageShow::SleepUntil(machine::Nanos when) {
  page::SleepUntil(Milliseconds(when));
  Present();
}

// Show time from here on runs with the wall clock.
void PageShow::Begin(machine::Nanos at) {
  onTime_.Start(at);
  runAhead_.Start(at);
  page::Started(page::WallMilliseconds() - Milliseconds(at));
  beginning_ = true;
}

// The first picture after a beginning is shown at once, the others at their moment.
void PageShow::Picture(const machine::Picture& picture, RowSpan changed, machine::Nanos) {
  view_.Take(picture, changed);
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
  if (auto behind = (view_.Pending() ? onTime_ : runAhead_).AtFrame(at)) output_.PullUpTo(*behind);
  // Keys pressed while the page waited belong to this boundary.
  TakeKeys();
}

void PageShow::TakeKeys() {
  while (auto name = page::TakeKey())
    if (auto stroke = KeyStrokeForName(*name)) output_.PushKey(*stroke);
}

}  // namespace host
