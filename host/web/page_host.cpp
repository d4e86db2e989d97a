#include "host/web/page_host.h"

#include <emscripten.h>

#include <iostream>
#include <stdexcept>

#include "host/output/show_output.h"
#include "host/view/end_message.h"
#include "host/web/page_bridge.h"
#include "host/web/page_show.h"
#include "host/web/page_view.h"
#include "platform/timeline.h"

namespace host {
namespace {

// The module's one view: the page asks it for the picture after the show as well.
PageView& View() {
  static PageView view;
  return view;
}
PngWriter screenshotWriter = nullptr;

// The show's run; nothing when it is to start or stop at a moment outside the
// show or a scene it does not have, which the page has then been told.
std::optional<ProgramEnded> RunShow(ShowOutput& output) {
  try {
    return output.Run();
  } catch (const std::invalid_argument& refused) {
    page::Ended(kBadCommandLine, refused.what());
    return std::nullopt;
  }
}

}  // namespace

std::optional<int> RunInPage(const Options& options, PngWriter writePng) {
  if (!page::Attached()) {
    std::cerr << "vorl-intro: no page to show it on, running headless\n";
    return std::nullopt;
  }
  screenshotWriter = writePng;
  if (options.look) View().SetLook(*options.look);
  ShowOutput output(options, HostKind::kWindow, writePng);
  timeline::Listening toPage([](const timeline::Entry& entry) { page::Record(timeline::JsonLine(entry)); });
  PageShow show(output, View(), output.Pc().soundCard && page::AudioReady());
  auto run = RunShow(output);
  if (!run) return kBadCommandLine;
  ProgramEnded& end = *run;
  if (!end.message.empty()) {
    PrintEndMessage(output.Pc().video, end.message);
    output.Refresh();
    show.Present();
  }
  int status = ReportEnd(end);
  page::Ended(status, end.message);
  return status;
}

}  // namespace host

// The page asks before it offers to start: its address's parameters as a command
// line. The answer is empty when it runs; otherwise the one line saying why not.
extern "C" EMSCRIPTEN_KEEPALIVE const char* vorl_command_line_error(int argc, char** argv) {
  static std::string text;
  auto parsed = host::ParseCommandLine(argc, argv);
  auto* exit = std::get_if<host::Exit>(&parsed);
  text = exit ? exit->text : "";
  return text.c_str();
}

// The page's output changed size after the show: the last picture fitted anew.
extern "C" EMSCRIPTEN_KEEPALIVE void vorl_page_refit() { host::View().Refit(); }

// The look button: the picture as the period monitor drew it when `crt`, else sharp.
extern "C" EMSCRIPTEN_KEEPALIVE void vorl_page_look(bool crt) {
  host::View().SetLook(crt ? host::Look::kCrt : host::Look::kSharp);
}

// The picture as PNG at its native size, at `file` in the module's files; false when none is written.
extern "C" EMSCRIPTEN_KEEPALIVE bool vorl_page_screenshot(const char* file) {
  return host::screenshotWriter && host::View().WritePng(host::screenshotWriter, file);
}
