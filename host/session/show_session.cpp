/*
 * Runs one show on its own machine and writes the files the options ask for. The constructor opens
 * the logs and the recording before it boots, because Boot hooks them to the new machine, along
 * with the scripted keys, the screenshots and the signal check. Run plays until the end is thrown,
 * reports screenshots that were not reached and finishes the outputs; the timeline stays open
 * until the destructor. What happens before `quietUntil_` is played but kept out of the logs,
 * captions and screenshots.
 */
#include "host/session/show_session.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <iostream>
#include <utility>

#include "host/files/audio_recording.h"
#include "host/files/captions_file.h"
#include "host/files/data_folder.h"
#include "host/files/output_file.h"
#include "host/session/stop_signals.h"
#include "host/view/shown_frame.h"
#include "intro/intro.h"
#include "platform/machine/display.h"
#include "platform/system.h"
#include "platform/timeline.h"

namespace host {
namespace {

constexpr double kHeadlessTimeOfDay = 12 * 3600;
constexpr machine::KeyStroke kEnter{13, 0x1C};
constexpr machine::Nanos kHeadlessKeyDelay = std::chrono::seconds(2);

double LocalTimeOfDay() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // Seconds since midnight: 13:05:09 gives (13 * 60 + 5) * 60 + 9 = 47109.
  return (local.tm_hour * 60 + local.tm_min) * 60 + local.tm_sec;
}

machine::SpeedModel SpeedModelFor(const Speed& speed) {
  switch (speed.choice) {
    case Speed::Choice::kScaled: return machine::SpeedModel::Period().Scaled(speed.factor);
    case Speed::Choice::kMax: return machine::SpeedModel::Fastest();
    case Speed::Choice::kPeriod: break;
  }
  return machine::SpeedModel::Period();
}

machine::MachineConfig MachineConfigFor(const Options& options, HostKind host) {
  machine::MachineConfig config;
  // Without a clock option a headless run starts at noon, so its result does not depend on the
  // hour it is run at.
  config.timeOfDayAtStart =
      options.clock.value_or(host == HostKind::kHeadless ? kHeadlessTimeOfDay : LocalTimeOfDay());
  config.speed = SpeedModelFor(options.speed);
  // Without a card the port and DMA options have nothing to act on and are passed over.
  if (options.noSoundCard) {
    config.soundCard.reset();
  } else {
    if (options.sbPort) config.soundCard->basePort = static_cast<uint16_t>(*options.sbPort);
    if (options.sbDma) config.soundCard->dmaChannel = *options.sbDma;
  }
  return config;
}

// BLASTER as a setup program writes it for the card in the machine.
std::string BlasterFor(const machine::SoundCardSettings& card) {
  char text[32];
  // The port is in hex without a prefix: port 0x220, IRQ 7 and DMA 1 give "A220 I7 D1 T4".
  std::snprintf(text, sizeof text, "A%X I%d D%d T4", card.basePort, card.irq, card.dmaChannel);
  return text;
}

platform::DosSettings DosSettingsFor(const Options& options, const machine::Machine& pc) {
  platform::DosSettings dos;
  dos.currentDirectory = options.dir.empty() ? DataFolder() : options.dir;
  if (pc.soundCard) dos.environment["BLASTER"] = BlasterFor(pc.soundCard->Settings());
  // Set after BLASTER, so that a value given in the options replaces the one made from the card.
  for (const auto& [name, value] : options.env) dos.environment[name] = value;
  return dos;
}

}  // namespace

ShowSession::ShowSession(const Options& options, HostKind host, PngWriter writePng)
    : options_(options),
      host_(host),
      writePng_(writePng),
      config_(MachineConfigFor(options, host)),
      captionsFile_(options.captions) {
  OpenOutputs();
  Boot(machine::Nanos{0});
}

void ShowSession::OpenOutputs() {
  if (options_.recordAudio) audioRecording_ = std::make_unique<AudioRecording>(*options_.recordAudio);
  if (options_.timeline) {
    timelineFile_ = std::make_unique<OutputFile>("--timeline", *options_.timeline, OutputFile::Kind::kLog);
    timelineWriter_ = std::make_unique<timeline::Listening>(
        listeners_, [this, file = timelineFile_.get()](const timeline::Entry& entry) {
          // An entry exactly at `quietUntil_` is still written. The flush after each line lets a
          // reader follow the log while the show runs.
          if (timeline::ShowTime() < quietUntil_) return;
          file->Write(timeline::JsonLine(entry) + "\n");
          file->Flush();
        });
  }
  if (options_.tracePorts)
    traceFile_ = std::make_unique<OutputFile>("--trace-ports", *options_.tracePorts, OutputFile::Kind::kLog);
}

void ShowSession::Boot(machine::Nanos quietUntil) {
  // On a further boot the recording must leave the old card while that card still exists: the
  // assignment to `pc_` below destroys it.
  if (audioRecording_ && pc_ && pc_->soundCard) pc_->soundCard->RemoveSink(*audioRecording_);
  quietUntil_ = quietUntil;
  keysPressed_ = 0;
  pc_ = std::make_unique<machine::Machine>(config_);
  // The collector gets the listeners before the platform boots with them, so that it can hear the
  // show from its start.
  marks_ = std::make_unique<ShowMarksCollector>(listeners_);
  platform::Boot(*pc_, DosSettingsFor(options_, *pc_), listeners_);
  platform::SetMissingFileListener([this](std::string_view name, bool made) {
    // Told once per session, as the flag is not reset by a further boot.
    if (std::exchange(missingFileTold_, true)) return;
    std::string folder = platform::Dos().currentDirectory.string();
    if (options_.dir.empty())
      std::cerr << "vorl-intro: no " << name << " in " << folder
                << ", the data folder beside the program; name the show's folder with --dir DIR\n";
    else
      std::cerr << "vorl-intro: no " << name << " in the --dir folder " << folder
                << (made ? ": an empty one is made\n" : "\n");
  });
  if (audioRecording_) {
    audioRecording_->RecordFrom(quietUntil);
    if (pc_->soundCard) pc_->soundCard->AddSink(*audioRecording_);
  }
  if (traceFile_) {
    pc_->ports.SetTracer(
        [this, file = traceFile_.get()](machine::Nanos when, bool isOut, uint16_t port, uint8_t value) {
          if (when < quietUntil_) return;
          char line[48];
          // A write of 0x20 to port 0x388 at 1.5 s gives "1.500000000 out 0388 20".
          int length = std::snprintf(line, sizeof line, "%.9f %s %04X %02X\n", machine::ToSeconds(when),
                                     isOut ? "out" : "in", port, value);
          file->Write({line, static_cast<size_t>(length)});
        });
  }
  ScheduleKeys();
  ScheduleScreenshots();
  WatchForStopSignals();
}

// The timeline closes last: its end record comes once every other output is finished.
ShowSession::~ShowSession() {
  FinishOutputs();
  timelineWriter_.reset();
  timelineFile_.reset();
}

// Every other output as far as the show got: the recording's header holding
// the bytes played so far, the lines typed so far. Both are on the run's own
// time, as its video is.
void ShowSession::FinishOutputs() {
  // Each output is dropped once it is finished, so the destructor's call after a completed Run
  // finds nothing left to do.
  if (captionsFile_) {
    if (!WriteCaptions(*captionsFile_, CuesWithin(Marks().captions, quietUntil_, pc_->clock.Now())))
      ReportOutputFailure("--captions", *captionsFile_, std::strerror(errno));
    captionsFile_.reset();
  }
  if (traceFile_) {
    // The tracer holds a bare pointer to the file, so it goes before the file does.
    pc_->ports.SetTracer(nullptr);
    traceFile_.reset();
  }
  if (audioRecording_) {
    if (pc_->soundCard) pc_->soundCard->RemoveSink(*audioRecording_);
    audioRecording_.reset();
  }
}

void ShowSession::ScheduleKeys() {
  for (const TimedKey& key : options_.keys) {
    pc_->clock.Schedule(key.at, [this, stroke = key.stroke] {
      pc_->keys.Push(stroke);
      ++keysPressed_;
    });
  }
  if (host_ != HostKind::kHeadless) return;
  // A headless run always ends: a key wait with no scripted key left gets Enter.
  platform::SetKeyWaitListener([this] {
    // With keys scripted at 1 s and 5 s, a wait at 3 s has seen one of two and is left to the
    // script; a wait at 6 s gets Enter at 8 s.
    if (keysPressed_ < options_.keys.size()) return;
    pc_->clock.Schedule(pc_->clock.Now() + kHeadlessKeyDelay, [this] { pc_->keys.Push(kEnter); });
  });
}

// Once only: the program end's own costs pass further frame boundaries.
void ShowSession::WatchForStopSignals() {
  CatchStopSignals();
  pc_->SetFrameCheck([this] {
    if (int signal = StopSignal(); signal && !stopping_) {
      stopping_ = true;
      EndBySignal(signal);
    }
  });
}

// The memory's at their moments; the pictures on show at the frame boundary
// whose next comes after their moment (those before the first, at once: the
// display as the machine started), in order of their moments.
void ShowSession::ScheduleScreenshots() {
  shown_.clear();
  for (const TimedScreenshot& shot : options_.screenshots) {
    if (shot.at < quietUntil_) continue;
    if (shot.ofMemory)
      pc_->clock.ScheduleLook(shot.at, [this, &shot] { TakeScreenshot(shot); });
    else
      shown_.push_back(&shot);
  }
  // The order lets TakeShownScreenshots stop at the first one not yet due; shots of the same
  // moment keep the order of the options.
  std::stable_sort(shown_.begin(), shown_.end(), [](auto* a, auto* b) { return a->at < b->at; });
  TakeShownScreenshots();
  if (!shown_.empty()) pc_->AddFrameListener([this] { TakeShownScreenshots(); }, true);
}

void ShowSession::TakeShownScreenshots() {
  // Several can be due at once: with boundaries at 1.00 s and 1.02 s, shots for 1.00 and 1.01 s
  // are both taken at the first. Erasing them keeps a later boundary from taking them again.
  auto due = std::find_if(shown_.begin(), shown_.end(),
                          [this](auto* shot) { return !ShowsPictureOf(*pc_, shot->at); });
  for (auto shot = shown_.begin(); shot != due; ++shot) TakeScreenshot(**shot);
  shown_.erase(shown_.begin(), due);
}

void ShowSession::TakeScreenshot(const TimedScreenshot& shot) {
  machine::Frame frame;
  machine::RenderFrame(pc_->video, frame);
  // The look counts only together with a size; without one the frame is written as rendered.
  if (options_.screenshotSize)
    frame = ShownFrame(frame, *options_.screenshotSize, options_.look.value_or(Look::kSharp));
  if (!writePng_(frame, shot.file)) ReportOutputFailure(shot.Flag(), shot.file, std::strerror(errno));
}

// The end arrives as a thrown ProgramEnded and becomes the return value; other exceptions pass
// through, and the outputs are then finished by the destructor.
ProgramEnded ShowSession::Run() {
  try {
    RunIntro();
  } catch (const ProgramEnded& end) {
    // A moment the run did not reach has no picture: the end's display is not it.
    // Those still waiting for their frame boundary come after the last one.
    machine::Nanos now = pc_->clock.Now();
    std::vector<const TimedScreenshot*> missed(shown_.begin(), shown_.end());
    // Emptied before the outputs are finished, so that no later frame boundary writes a shot
    // already counted as missed.
    shown_.clear();
    // Shots of memory are not in `shown_`, so their moment decides: one later than the end was not
    // taken. One before `quietUntil_` was never scheduled and is not reported.
    for (const TimedScreenshot& shot : options_.screenshots)
      if (shot.ofMemory && shot.at > now && shot.at >= quietUntil_) missed.push_back(&shot);
    if (!missed.empty()) {
      char ended[128];
      if (missed.size() == 1)
        std::snprintf(ended, sizeof ended, "not written: the run ended at %.2f s, before its moment",
                      machine::ToSeconds(now));
      else
        std::snprintf(ended, sizeof ended,
                      "not written, nor %zu more: the run ended at %.2f s, before their moments",
                      missed.size() - 1, machine::ToSeconds(now));
      // One report covers them all and names the earliest: shots missed at 70, 80 and 90 s name
      // the file of the first, "nor 2 more".
      auto first =
          std::min_element(missed.begin(), missed.end(), [](auto* x, auto* y) { return x->at < y->at; });
      ReportOutputFailure((*first)->Flag(), (*first)->file, ended);
    }
    FinishOutputs();
    return end;
  }
}

ShowMarks ShowSession::Marks() const {
  machine::Nanos now = pc_->clock.Now();
  ShowMarks marks = marks_->MarksAt(now);
  // The collected captions are fitted to the machine's frame boundaries, so this needs the machine
  // of the current boot.
  marks.captions = CuesOnShow(
      marks.captions, [this](machine::Nanos at) { return pc_->BoundaryFrom(at); }, now);
  return marks;
}

// An empty message prints nothing. The recorded and the returned status come from the same host
// status, so they agree.
int ReportEnd(const ProgramEnded& end) {
  if (!end.message.empty()) std::cerr << "vorl-intro: " << end.message << "\n";
  RecordEnd(end, ExitStatus(end.HostStatus()));
  return ExitStatus(end.HostStatus());
}

}  // namespace host
