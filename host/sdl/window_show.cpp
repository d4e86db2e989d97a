#include "host/sdl/window_show.h"

#include "host/sdl/screenshot.h"
#include "host/sdl/sdl_keys.h"
#include "host/sdl/x11_display.h"
#include "host/stop_signals.h"
#include "host/view/end_message.h"
#include "platform/program_end.h"

namespace host {
namespace {

class Reentry {
 public:
  explicit Reentry(bool& flag) : flag_(flag) { flag_ = true; }
  ~Reentry() { flag_ = false; }

 private:
  bool& flag_;
};

// How often the failure's screen looks for a signal or a lost display.
constexpr int kHoldLookMs = 50;

bool IsEnter(SDL_Scancode key) { return key == SDL_SCANCODE_RETURN || key == SDL_SCANCODE_KP_ENTER; }

}  // namespace

WindowShow::WindowShow(machine::Machine& pc, Presenter& presenter, AudioOutput* audio,
                       std::filesystem::path captureFolder)
    : pc_(pc),
      presenter_(presenter),
      audio_(audio),
      captureFolder_(std::move(captureFolder)),
      pacer_(pc.clock, wall_) {
  SDL_StopTextInput();
  if (audio_ && pc_.soundCard) pc_.soundCard->AddSink(*audio_);
  listener_ = pc_.AddFrameListener([this] { OnFrame(); });
}

WindowShow::~WindowShow() {
  pc_.RemoveFrameListener(listener_);
  if (audio_ && pc_.soundCard) pc_.soundCard->RemoveSink(*audio_);
}

void WindowShow::Start() {
  PresentChanges();
  pacer_.Start();
}

void WindowShow::OnFrame() {
  // Pulling show time up, or the program end's own costs, pass further frame
  // boundaries: those frames are already late and are dropped.
  if (inFrame_) return;
  Reentry reentry(inFrame_);
  // The card has caught up to the last boundary: the program has touched it since.
  if (audio_) audio_->Commit(lastFrameAt_);
  pacer_.AtFrame();
  lastFrameAt_ = pc_.clock.Now();
  if (DisplayLost()) EndProgram(EndReason::DisplayLost, "lost the connection to the display");
  HandleEvents();
  PresentChanges();
}

void WindowShow::PresentChanges() {
  if (auto changed = watch_.Changed(pc_.video)) {
    machine::RenderRows(pc_.video, frame_, changed->first, changed->end);
    presenter_.Show(frame_, *changed);
  } else if (presenter_.Held()) {
    presenter_.Redraw();
  }
}

void WindowShow::HandleEvents() {
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    switch (event.type) {
      case SDL_QUIT: EndProgram(EndReason::Closed);
      case SDL_KEYDOWN: HandleKey(event.key); break;
      case SDL_WINDOWEVENT: HandleWindowEvent(event.window); break;
      default: break;
    }
  }
}

void WindowShow::HandleWindowEvent(const SDL_WindowEvent& window) {
  if (window.event == SDL_WINDOWEVENT_EXPOSED || window.event == SDL_WINDOWEVENT_RESTORED ||
      window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
    presenter_.Redraw();
}

void WindowShow::HandleKey(const SDL_KeyboardEvent& key) {
  if (key.keysym.mod & KMOD_CTRL && key.keysym.scancode == SDL_SCANCODE_C) EndProgram(EndReason::Closed);
  if (auto stroke = TakeKey(key)) pc_.keys.Push(*stroke);
}

// The window's own keys act here; any other gives the stroke for the program.
std::optional<machine::KeyStroke> WindowShow::TakeKey(const SDL_KeyboardEvent& key) {
  SDL_Scancode code = key.keysym.scancode;
  Uint16 modifiers = key.keysym.mod;
  if (modifiers & KMOD_ALT && IsEnter(code)) {
    if (!key.repeat) presenter_.ToggleFullscreen();
  } else if (code == SDL_SCANCODE_F12) {
    if (!key.repeat) WriteNumberedScreenshot(pc_.video, captureFolder_);
  } else {
    return BiosKeyStroke(code, modifiers);
  }
  return std::nullopt;
}

void WindowShow::ShowUntilAKey(std::string_view message) {
  PrintEndMessage(pc_.video, message);
  for (;;) {
    PresentChanges();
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
