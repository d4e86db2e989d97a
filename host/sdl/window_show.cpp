#include "host/sdl/window_show.h"

#include <utility>

#include "host/sdl/screenshot.h"
#include "host/sdl/sdl_keys.h"
#include "host/sdl/x11_display.h"
#include "host/session/stop_signals.h"
#include "host/view/end_message.h"
#include "platform/program_end.h"

namespace host {
namespace {

// How often a held show or a failure's screen looks for a signal or a lost display.
constexpr int kHoldLookMs = 50;
constexpr machine::Nanos kPaceTolerance = std::chrono::milliseconds(1);
constexpr char kTitle[] = "VORL intro";

bool IsEnter(SDL_Scancode key) { return key == SDL_SCANCODE_RETURN || key == SDL_SCANCODE_KP_ENTER; }

}  // namespace

WindowShow::WindowShow(ShowOutput& output, WallClock& wall, Presenter& presenter, AudioOutput* audio,
                       CaptureSettings capture, Hold hold)
    : output_(output),
      wall_(wall),
      presenter_(presenter),
      audio_(audio),
      capture_(std::move(capture)),
      seeks_(hold.seeks),
      pacer_(wall, kPaceTolerance, kPaceTolerance),
      control_(output, wall, *this, hold.paused) {
  SDL_StopTextInput();
  output_.AddSink(*this);
}

// Show time from here on runs with the wall clock.
void WindowShow::Begin(machine::Nanos at) {
  if (audio_) audio_->Begin();
  pacer_.Start(at);
  beginning_ = true;
}

// The first picture after a beginning is shown at once; the others once their
// frame boundary is due.
void WindowShow::Picture(const machine::Picture& picture, RowSpan changed, machine::Nanos) {
  picture_ = &picture;
  pending_ = Union(pending_, changed);
  if (std::exchange(beginning_, false)) Present();
}

void WindowShow::Sound(const AudioStretch& stretch) {
  if (audio_) audio_->Send(stretch);
}

int WindowShow::SoundRepeat(const machine::AudioFormat& format) const {
  return audio_ ? audio_->Repeat(format) : 1;
}

void WindowShow::Frame(machine::Nanos at) {
  if (audio_) audio_->HoldLatency();
  // A frame step shows its frame at once, and never moves show time on.
  if (!control_.Paused())
    if (auto behind = pacer_.AtFrame(at)) output_.PullUpTo(*behind);
  if (DisplayLost()) EndProgram(EndReason::DisplayLost, "lost the connection to the display");
  HandleEvents(at);
  ShowBar(at);
  Present();
  ShowStatus(at);
  control_.AtFrame(at);
}

void WindowShow::Present() {
  if (picture_ && pending_.first < pending_.end) {
    presenter_.Show(*picture_, pending_);
    pending_ = {0, 0};
  } else if (presenter_.Held()) {
    presenter_.Redraw();
  } else if (std::exchange(barMoved_, false)) {
    presenter_.Update();
  }
}

// Fitted again when the picture's size changes, as the marks stay.
void WindowShow::ShowBar(machine::Nanos at) {
  Size size = presenter_.PictureSize();
  if (size != barFitted_) {
    bar_.Fit(size, output_.MarksMayReplay());
    barFitted_ = size;
  }
  barMoved_ |= presenter_.ShowBar(bar_.LookAt(at, wall_.Now(), control_.Paused()));
}

// Show time stands still: the picture holds, the device closes, and only the
// viewer's events are waited for.
void WindowShow::Held(bool held, machine::Nanos at) {
  if (audio_) audio_->Pause(held);
  if (held) {
    ShowStatus(at);
  } else {
    bar_.Wake(wall_.Now());
    pacer_.Start(at);
  }
}

void WindowShow::TakeInput(machine::Nanos at) {
  LookForAnEnd();
  HandleEvents(at);
  ShowBar(at);
  Present();
  ShowStatus(at);
}

void WindowShow::LookForAnEnd() {
  if (int signal = StopSignal()) EndBySignal(signal);
  if (DisplayLost()) EndProgram(EndReason::DisplayLost, "lost the connection to the display");
}

void WindowShow::HandleEvents(machine::Nanos at) {
  SDL_Event event;
  while (SDL_PollEvent(&event)) HandleEvent(event, at);
  // A drag's motions since the last frame make one seek, to where the pointer is now.
  if (std::exchange(barSeeks_, false)) control_.SeekTo(bar_.MomentAt(bar_.PointerX()));
}

void WindowShow::HandleEvent(const SDL_Event& event, machine::Nanos at) {
  switch (event.type) {
    case SDL_QUIT: EndProgram(EndReason::Closed);
    case SDL_WINDOWEVENT: HandleWindowEvent(event.window); return;
    case SDL_MOUSEMOTION:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: HandleMouse(event); return;
    case SDL_KEYDOWN: break;
    case SDL_KEYUP:
      if (event.key.keysym.scancode == SDL_SCANCODE_BACKSPACE) control_.Reverse(false);
      return;
    default: return;
  }
  const SDL_KeyboardEvent& key = event.key;
  if (key.keysym.mod & KMOD_CTRL && key.keysym.scancode == SDL_SCANCODE_C) EndProgram(EndReason::Closed);
  if (key.keysym.mod & KMOD_ALT && key.keysym.scancode == SDL_SCANCODE_BACKSPACE) {
    if (seeks_) control_.Reverse(true);
  } else if (auto command = TimeCommandFor(key)) {
    if (seeks_ || *command == TimeCommand::kPlayPause || *command == TimeCommand::kFrameStep)
      control_.Command(*command, at);
  } else if (auto stroke = TakeKey(key)) {
    output_.PushKey(*stroke);
  }
}

void WindowShow::HandleWindowEvent(const SDL_WindowEvent& window) {
  if (window.event == SDL_WINDOWEVENT_EXPOSED || window.event == SDL_WINDOWEVENT_RESTORED ||
      window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
    presenter_.Redraw();
}

// A press on the shown bar takes the thumb there; a drag scrubs, the show
// standing silent, and the release lands where it is let go.
void WindowShow::HandleMouse(const SDL_Event& event) {
  bool motion = event.type == SDL_MOUSEMOTION;
  SDL_Point in = motion ? presenter_.InPicture(event.motion.x, event.motion.y)
                        : presenter_.InPicture(event.button.x, event.button.y);
  SeekBar::Point place{in.x, in.y}, onScreen{};
  SDL_GetGlobalMouseState(&onScreen.x, &onScreen.y);
  machine::Nanos now = wall_.Now();
  if (motion) {
    bar_.PointerAt(place, onScreen, now);
    barSeeks_ |= bar_.Dragging();
  } else if (event.button.button != SDL_BUTTON_LEFT) {
    return;
  } else if (event.type == SDL_MOUSEBUTTONDOWN) {
    if (!seeks_ || !bar_.Shown(now, control_.Paused()) || !bar_.Press(place)) return;
    control_.Scrub(true);
    barSeeks_ = true;
  } else if (bar_.Dragging()) {
    bar_.PointerAt(place, onScreen, now);
    bar_.Release();
    control_.Scrub(false);
    barSeeks_ = true;
  }
}

// The keys of players and emulators that the show never needs: Pause or Alt+P,
// Alt+. a frame on and Alt+, one back, Alt+Left and Right the scenes, with
// Shift 5 s, Alt+Home the start; held, Alt+Backspace plays backwards.
std::optional<TimeCommand> WindowShow::TimeCommandFor(const SDL_KeyboardEvent& key) const {
  SDL_Scancode code = key.keysym.scancode;
  Uint16 modifiers = key.keysym.mod;
  if (code == SDL_SCANCODE_PAUSE) return TimeCommand::kPlayPause;
  if (!(modifiers & KMOD_ALT)) return std::nullopt;
  bool shift = modifiers & KMOD_SHIFT;
  switch (code) {
    case SDL_SCANCODE_P: return TimeCommand::kPlayPause;
    case SDL_SCANCODE_PERIOD: return TimeCommand::kFrameStep;
    case SDL_SCANCODE_COMMA: return TimeCommand::kFrameBack;
    case SDL_SCANCODE_LEFT: return shift ? TimeCommand::kBack : TimeCommand::kPreviousScene;
    case SDL_SCANCODE_RIGHT: return shift ? TimeCommand::kForward : TimeCommand::kNextScene;
    case SDL_SCANCODE_HOME: return TimeCommand::kRestart;
    default: return std::nullopt;
  }
}

// The window's own keys act here; any other gives the stroke for the program.
std::optional<machine::KeyStroke> WindowShow::TakeKey(const SDL_KeyboardEvent& key) {
  SDL_Scancode code = key.keysym.scancode;
  Uint16 modifiers = key.keysym.mod;
  if (modifiers & KMOD_ALT && IsEnter(code)) {
    if (!key.repeat) presenter_.ToggleFullscreen();
  } else if (modifiers & KMOD_ALT && code == SDL_SCANCODE_C) {
    if (!key.repeat) presenter_.SwitchLook();
  } else if (code == SDL_SCANCODE_F12) {
    capture_.look = presenter_.Looks();
    if (!key.repeat) WriteNumberedScreenshot(output_.Pc().video, capture_);
  } else {
    return BiosKeyStroke(code, modifiers);
  }
  return std::nullopt;
}

// The title says where the show is, redrawn only when that changes.
void WindowShow::ShowStatus(machine::Nanos at) {
  std::string status =
      std::string(kTitle) + " - " + control_.Status(at) + " - Alt+P pause, Alt+Left/Right scenes";
  if (status == status_) return;
  status_ = std::move(status);
  presenter_.SetTitle(status_);
}

void WindowShow::ShowUntilAKey(std::string_view message) {
  PrintEndMessage(output_.Pc().video, message);
  // The message stands alone: no seek is left to make.
  presenter_.ShowBar(std::nullopt);
  output_.Refresh();
  for (;;) {
    Present();
    SDL_Event event;
    bool arrived = SDL_WaitEventTimeout(&event, kHoldLookMs) != 0;
    if (StopSignal() || DisplayLost()) return;
    if (!arrived) continue;
    if (event.type == SDL_QUIT) return;
    if (event.type == SDL_KEYDOWN && TakeKey(event.key)) return;
    if (event.type == SDL_WINDOWEVENT) HandleWindowEvent(event.window);
  }
}

}  // namespace host
