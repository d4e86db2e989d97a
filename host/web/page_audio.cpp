#include "host/web/page_audio.h"

#include <algorithm>

#include "host/web/page_bridge.h"

namespace host {

void PageAudio::Commit(machine::Nanos upTo) {
  for (const AudioStretch& stretch : timeline_.Take(upTo)) {
    // A line held at the middle level is silence, which the page plays without being sent it.
    if (std::all_of(stretch.bytes.begin(), stretch.bytes.end(), [](uint8_t v) { return v == 0x80; }))
      continue;
    page::PlaySamples(stretch.bytes, stretch.format.channels, stretch.format.frameRate,
                      machine::ToSeconds(stretch.startsAt));
  }
}

}  // namespace host
