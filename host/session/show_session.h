#pragma once

#include <memory>
#include <vector>

#include "host/cli/command_line.h"
#include "host/files/audio_recording.h"
#include "host/files/output_file.h"
#include "host/files/png_writer.h"
#include "host/marks/show_marks.h"
#include "platform/machine/machine.h"
#include "platform/program_end.h"

namespace host {

// Which host drives the session: a headless run has a fixed time of day and
// always ends; a window run takes the local time and waits for the user.
enum class HostKind { kHeadless, kWindow };

// The picture on show at `at` is the display as it stands while the frame
// boundary under way is the last at or before `at`: screenshots and quiet
// pictures take it once this holds.
inline bool ShowsPictureOf(const machine::Machine& pc, machine::Nanos at) { return at < pc.NextFrameAt(); }

// The show on a machine built from the command line: the devices, DOS, the
// scripted keys and screenshots, and the capture files. Each run of the show is
// on a machine of its own, made alike, so that a run replays the one before it.
class ShowSession {
 public:
  // `writePng` writes the screenshots; a session asked for none needs none.
  ShowSession(const Options& options, HostKind host, PngWriter writePng);
  ~ShowSession();

  machine::Machine& Pc() { return *pc_; }
  const machine::MachineConfig& Config() const { return config_; }
  HostKind Host() const { return host_; }
  // A new machine for the next run, booted, with the scripted keys and
  // screenshots and the outputs attached; the outputs take nothing of what the
  // show does before show time `quietUntil`.
  void Boot(machine::Nanos quietUntil);
  // What the show has marked so far, its cues on the display's frames.
  ShowMarks Marks() const;
  // What every run of this session records, for those who listen.
  timeline::Listeners& Timeline() { return listeners_; }
  // Runs the program to its end and reports how it ended.
  ProgramEnded Run();

 private:
  void OpenOutputs();
  void ScheduleScreenshots();
  void ScheduleKeys();
  void TakeShownScreenshots();
  void TakeScreenshot(const TimedScreenshot& shot);
  void FinishOutputs();
  void WatchForStopSignals();

  const Options& options_;
  HostKind host_;
  PngWriter writePng_;
  machine::MachineConfig config_;
  std::unique_ptr<machine::Machine> pc_;
  machine::Nanos quietUntil_{0};
  bool missingFileTold_ = false;
  timeline::Listeners listeners_;
  std::unique_ptr<OutputFile> timelineFile_;
  std::unique_ptr<timeline::Listening> timelineWriter_;
  std::unique_ptr<OutputFile> traceFile_;
  std::unique_ptr<AudioRecording> audioRecording_;
  std::unique_ptr<ShowMarksCollector> marks_;          // each run's own: a replay marks the show afresh
  std::optional<std::filesystem::path> captionsFile_;  // until it is written
  std::vector<const TimedScreenshot*> shown_;          // the pictures still to take, by their moments
  size_t keysPressed_ = 0;
  bool stopping_ = false;
};

// Prints how the program ended where a user sees it, records the end on the
// timeline, and gives the exit status (ExitStatus: a stop signal, then a lost
// output, before the show's own). Called once every output but the timeline is
// finished, so that the end record tells the status the process ends with.
int ReportEnd(const ProgramEnded& end);

}  // namespace host
