/*
 * Turns a moment, given as a time or a scene name, into show time, and gets the marks this needs
 * from a full headless run. MomentIn throws its refusal, while RefusedStop returns it as text.
 */
#include "host/session/quiet_marks.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "host/session/show_session.h"

namespace host {
std::string MomentText(machine::Nanos t) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f s", machine::ToSeconds(t));
  return text;
}

machine::Nanos MomentIn(const ShowMarks& marks, const ShowMoment& moment, std::string_view flag) {
  if (moment.at) {
    // The length itself is refused too: in a show of 60 s, 59.99 passes and 60 does not.
    if (*moment.at >= marks.length)
      throw std::invalid_argument(std::string(flag) + " " + MomentText(*moment.at) +
                                  " is past the end of the show, at " + MomentText(marks.length));
    return *moment.at;
  }
  auto name = SceneNamed(moment.scene);
  // A text that SceneNamed does not know matches no mark, so it ends in the same refusal as a
  // scene this show lacks.
  auto scene = std::find_if(marks.scenes.begin(), marks.scenes.end(),
                            [&](const SceneMark& s) { return name && s.name == *name; });
  if (scene == marks.scenes.end())
    throw std::invalid_argument(std::string(flag) + " names no scene of this show: '" + moment.scene + "'");
  return scene->at;
}

std::optional<std::string> RefusedStop(machine::Nanos from, std::optional<machine::Nanos> stop) {
  if (!stop || *stop > from) return std::nullopt;
  return "--stop-at (" + MomentText(*stop) + ") must come after --start-at (" + MomentText(from) + ")";
}

ShowMarks QuietShowMarks(const Options& options) {
  Options quiet = WithoutOutputs(options);
  // The session gets no PNG writer, so the options must hold no screenshots by now.
  ShowSession session(quiet, HostKind::kHeadless, nullptr);
  session.Run();
  return session.Marks();
}

}  // namespace host
