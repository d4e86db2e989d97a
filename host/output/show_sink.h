#pragma once

#include "host/output/audio_timeline.h"
#include "host/view/view_geometry.h"
#include "platform/machine/audio_sink.h"
#include "platform/machine/display.h"

namespace host {

// One of the show's shown outputs: the window, a video, the page. The output
// unit hands it the picture and the sound at the display's frame boundaries,
// from the moment it begins: the start, or the moment a seek lands on.
class ShowSink {
 public:
  virtual ~ShowSink() = default;

  // The output begins, or begins again after a seek, at show time `at`: the
  // whole picture follows at once, the sound from `at` on.
  virtual void Begin(machine::Nanos at) { (void)at; }
  // The display shows anew at show time `at`: rows `changed` of `picture`
  // differ from the picture handed last. The picture stays as it is until the
  // next frame boundary.
  virtual void Picture(const machine::Picture& picture, RowSpan changed, machine::Nanos at) {
    (void)picture, (void)changed, (void)at;
  }
  // The card's output on show time, the gaps holding the last level.
  virtual void Sound(const AudioStretch& stretch) { (void)stretch; }
  // How many times each of the card's sample frames is repeated in the
  // stretches: a rate nearer a device's, or runs of samples placed finer.
  virtual int SoundRepeat(const machine::AudioFormat& format) const {
    (void)format;
    return 1;
  }
  // Whether, under --sound period, the sound comes through the card's output
  // stage (PeriodSound); an archive keeps the card's own samples.
  virtual bool HearsThePeriodStage() const { return true; }
  // A frame boundary at show time `at`, after its picture and sound: where a
  // host paces show time and gives the viewer's input.
  virtual void Frame(machine::Nanos at) { (void)at; }
  // The show ended at show time `at`; its sound up to then has been handed.
  virtual void End(machine::Nanos at) { (void)at; }
};

}  // namespace host
