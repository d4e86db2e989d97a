#include "host/web/page_host.h"

#include <emscripten.h>

#include <iostream>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "host/output/show_output.h"
#include "host/view/end_message.h"
#include "host/web/page_bridge.h"
#include "host/web/page_preview.h"
#include "host/web/page_show.h"
#include "host/web/page_view.h"
#include "intro/intro.h"
#include "platform/timeline.h"

namespace host {
namespace {

// The module's one view: the page asks it for the picture after the show as well.
PageView& View() {
  static PageView view;
  return view;
}
PngWriter screenshotWriter = nullptr;

// The page's address names the program's options by these names.
struct AddressName {
  std::string_view name, flag, valuePrefix;
};
constexpr AddressName kAddressNames[] = {{"clock", "--clock", ""},
                                         {"speed", "--speed", ""},
                                         {"t", "--start-at", ""},
                                         {"blaster", "--env", "BLASTER="},
                                         {"look", "--look", ""}};

// A refusal in the address's own terms: each flag named by its parameter.
std::string AddressTerms(std::string line) {
  for (const AddressName& address : kAddressNames)
    for (size_t at; (at = line.find(address.flag)) != std::string::npos;)
      line.replace(at, address.flag.size(), std::string(address.name) + "=");
  return line;
}

// The show's run; nothing when it is to start or stop at a moment outside the
// show or a scene it does not have, which the page has then been told.
std::optional<ProgramEnded> RunShow(ShowOutput& output) {
  try {
    return output.Run();
  } catch (const std::invalid_argument& refused) {
    page::Ended(kBadCommandLine, AddressTerms(refused.what()), true, 0);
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
  timeline::Listening toPage(output.Timeline(),
                             [](const timeline::Entry& entry) { page::Record(timeline::JsonLine(entry)); });
  PageShow show(output, View(), options, output.Pc().soundCard && page::AudioReady());
  auto run = RunShow(output);
  if (!run) return kBadCommandLine;
  ProgramEnded& end = *run;
  if (!end.message.empty()) {
    PrintEndMessage(output.Pc().video, end.message);
    output.Refresh();
    show.Present();
  }
  int status = ReportEnd(end);
  page::Ended(status, end.message, false, machine::ToSeconds(show.EndedAt()));
  return status;
}

}  // namespace host

namespace {
std::vector<std::string> addressArguments;
}

// The page's address as the program's command line: `pairs` holds `count`
// names and values by turns, and names the page does not take are left out.
// The answer is empty when the command line runs; otherwise the one line, in
// the address's terms, saying why not.
extern "C" EMSCRIPTEN_KEEPALIVE const char* vorl_page_address(int count, char** pairs) {
  static std::string refusal;
  addressArguments = {"vorl-intro", "--dir", "/show"};
  for (int i = 0; i + 1 < count; i += 2)
    for (const auto& address : host::kAddressNames)
      if (address.name == pairs[i]) {
        addressArguments.emplace_back(address.flag);
        addressArguments.push_back(std::string(address.valuePrefix) + pairs[i + 1]);
      }
  std::vector<const char*> argv;
  for (const std::string& argument : addressArguments) argv.push_back(argument.c_str());
  auto parsed = host::ParseCommandLine(static_cast<int>(argv.size()), argv.data());
  auto* exit = std::get_if<host::Exit>(&parsed);
  refusal = exit ? host::AddressTerms(exit->why.empty() ? exit->text : exit->why) : "";
  return refusal.c_str();
}

// The command line vorl_page_address made, one argument at a time after the
// program's name; null past its end.
extern "C" EMSCRIPTEN_KEEPALIVE const char* vorl_page_argument(int i) {
  return i + 1 < static_cast<int>(addressArguments.size())
             ? addressArguments[static_cast<size_t>(i) + 1].c_str()
             : nullptr;
}

// The names the program opens its picture (0) and its sound (1) by.
extern "C" EMSCRIPTEN_KEEPALIVE const char* vorl_page_show_file(int i) {
  static std::string name;
  name = intro::ShowFiles()[static_cast<size_t>(i) & 1];
  return name.c_str();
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

// The picture at `seconds` in the show the address names (vorl_page_address),
// `width` x `height`, for the seek bar's preview: RGBA bytes, or null.
extern "C" EMSCRIPTEN_KEEPALIVE const uint8_t* vorl_page_preview(double seconds, int width, int height,
                                                                 bool crt) {
  return host::PreviewRgba(addressArguments, seconds, width, height, crt);
}
