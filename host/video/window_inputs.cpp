/*
 * Takes the viewer's inputs from a ShowOutput, writes them as text, reads such text back and hands
 * the inputs to another output in a replay. InputsOf and WindowText serve the recording side,
 * WindowInputsIn and WindowReplay the replaying side. The list has to stay in boundary order
 * throughout, because the replay walks it once and stops at the first input still ahead.
 */
#include "host/video/window_inputs.h"

#include <cinttypes>
#include <cstdio>
#include <sstream>

#include "platform/program_end.h"

namespace host {

namespace {

// The window's own ends; the program's, and a --stop-at, come round again in a replay by themselves.
bool ByTheViewer(const std::optional<ProgramEnded>& end) {
  return end && (end->reason == EndReason::Closed || end->reason == EndReason::Signal ||
                 end->reason == EndReason::DisplayLost);
}

}  // namespace

// The viewer ended the show inside the frame under way when it ended at that
// boundary, or where the window had just pulled show time up to.
WindowInputs InputsOf(ShowOutput& output) {
  WindowInputs given;
  for (const auto& input : output.Inputs()) given.inputs.push_back({input.boundary, input.what});
  machine::Nanos now = output.Pc().clock.Now(), boundary = output.Boundary();
  const auto* pulled =
      given.inputs.empty() ? nullptr : std::get_if<machine::Nanos>(&given.inputs.back().what);
  // With a boundary of 100 and a last input of 100:to:130, a clock at 130 still counts as standing
  // at the boundary; at 135 the show had run on into the frame, and no end is recorded.
  bool pulledHere = pulled && *pulled == now && given.inputs.back().boundary == boundary;
  if (ByTheViewer(output.Ended()) && (now == boundary || pulledHere)) given.endedAt = boundary;
  return given;
}

std::string WindowText(const WindowInputs& given) {
  std::string text;
  // The longest word is two 64-bit numbers of 20 characters with ":to:" between them, 44
  // characters and the closing null.
  char word[64];
  for (const auto& input : given.inputs) {
    if (const auto* stroke = std::get_if<machine::KeyStroke>(&input.what))
      std::snprintf(word, sizeof word, "%" PRId64 ":key:%02X%02X", input.boundary.count(), stroke->character,
                    stroke->scanCode);
    else
      std::snprintf(word, sizeof word, "%" PRId64 ":to:%" PRId64, input.boundary.count(),
                    std::get<machine::Nanos>(input.what).count());
    if (!text.empty()) text += ' ';
    text += word;
  }
  if (given.endedAt) {
    std::snprintf(word, sizeof word, "%" PRId64 ":end", given.endedAt->count());
    if (!text.empty()) text += ' ';
    text += word;
  }
  return text;
}

std::optional<WindowInputs> WindowInputsIn(const std::string& text) {
  WindowInputs given;
  std::istringstream words(text);
  std::string word;
  while (words >> word) {
    long long boundary = 0, to = 0;
    unsigned character = 0, scan = 0;
    int used = 0;
    const char* w = word.c_str();
    // sscanf stores %n only when everything before it matched, so `used` stays 0 for "5:enx", and
    // "5:endx" gives 5 against a size of 6.
    auto whole = [&] { return used == static_cast<int>(word.size()); };
    if (std::sscanf(w, "%lld:key:%2x%2x%n", &boundary, &character, &scan, &used) == 3 && whole())
      given.inputs.push_back({machine::Nanos{boundary}, machine::KeyStroke{static_cast<uint8_t>(character),
                                                                           static_cast<uint8_t>(scan)}});
    else if (std::sscanf(w, "%lld:to:%lld%n", &boundary, &to, &used) == 2 && whole())
      given.inputs.push_back({machine::Nanos{boundary}, machine::Nanos{to}});
    else if (std::sscanf(w, "%lld:end%n", &boundary, &used) == 1 && whole() && !given.endedAt)
      given.endedAt = machine::Nanos{boundary};
    else
      return std::nullopt;
  }
  return given;
}

// Keys and pull-ups in the order the window gave them, then its end.
void WindowReplay::Frame(machine::Nanos at) {
  for (; next_ < inputs_.inputs.size() && inputs_.inputs[next_].boundary <= at; ++next_) {
    const auto& what = inputs_.inputs[next_].what;
    if (const auto* stroke = std::get_if<machine::KeyStroke>(&what))
      output_.PushKey(*stroke);
    else
      output_.PullUpTo(std::get<machine::Nanos>(what));
  }
  // Only the boundary was kept, so an end by signal or lost display is replayed as Closed too.
  if (inputs_.endedAt && at >= *inputs_.endedAt) EndProgram(EndReason::Closed);
}

}  // namespace host
