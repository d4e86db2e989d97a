#pragma once

#include <optional>
#include <string>
#include <vector>

#include "host/output/show_output.h"

namespace host {

// A window recording's live part, kept beside its recipe so that --verify
// replays it: the viewer's keys and the show time pulled up where the window
// fell behind, each at its frame boundary, and the boundary at which the
// viewer ended the show, if they did.
struct WindowInputs {
  struct Given {
    machine::Nanos boundary;
    std::variant<machine::KeyStroke, machine::Nanos> what;  // a key, or show time pulled up to
  };
  std::vector<Given> inputs;
  std::optional<machine::Nanos> endedAt;
};

inline constexpr char kWindowTag[] = "VORL_WINDOW";

// What the viewer of `output` has given, the show ending now.
WindowInputs InputsOf(ShowOutput& output);

// As words, one an input: "B:key:CCSS" (character and scan code), "B:to:T", "B:end",
// B and T in nanoseconds of show time; and back, nothing when a word is not one.
std::string WindowText(const WindowInputs& inputs);
std::optional<WindowInputs> WindowInputsIn(const std::string& text);

// Gives the output the viewer's inputs at their frame boundaries, as the window
// did: the first sink, as the window is.
class WindowReplay final : public ShowSink {
 public:
  WindowReplay(ShowOutput& output, WindowInputs inputs) : output_(output), inputs_(std::move(inputs)) {}
  void Frame(machine::Nanos at) override;

 private:
  ShowOutput& output_;
  WindowInputs inputs_;
  size_t next_ = 0;
};

}  // namespace host
