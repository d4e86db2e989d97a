#include "host/program/module_loader.h"

#include <dlfcn.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>

#include "host/headless/headless_host.h"
#include "host/modules/png_module.h"
#include "host/modules/video_module.h"
#include "host/modules/window_module.h"
#include "host/session/stop_signals.h"

namespace host {
namespace {

namespace fs = std::filesystem;

// A video driver asked for by name may need no display server.
bool DisplayNamed() {
  return std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY") || std::getenv("SDL_VIDEODRIVER");
}

fs::path ProgramFolder(std::string& error) {
  std::error_code failed;
  fs::path binary = fs::read_symlink("/proc/self/exe", failed);
  if (failed) error = "cannot find the program's own folder: " + failed.message();
  return failed ? fs::path() : binary.parent_path();
}

// The module's file beside the program (a build tree) or in its installed place; empty
// when in neither.
fs::path FindModule(const std::string& file, std::string& error) {
  fs::path folder = ProgramFolder(error);
  if (folder.empty()) return {};
  for (const fs::path& module : {folder / file, folder / ".." / VORL_MODULE_DIR / file})
    if (fs::exists(module)) return module;
  error = file + " is neither beside the program nor in " + VORL_MODULE_DIR;
  return {};
}

// A run that writes nothing would leave nothing to see: the notice tells how to
// get something, a video in the form to share where the video export is here.
std::nullopt_t RunningHeadless(const std::string& why, const Options& options) {
  bool writes = !options.screenshots.empty() || options.recordAudio || options.timeline ||
                options.tracePorts || options.captions;
  std::string unused;
  bool video = !FindModule(VORL_VIDEO_MODULE, unused).empty();
  std::cerr << "vorl-intro: " << why << ", running headless";
  if (!writes)
    std::cerr << "; for a picture, add --screenshot T=FILE.png"
              << (video ? "; for a video, --record-video FILE.mp4"
                  : VORL_VIDEO_BUILT
                      ? "; for a video, install the package vorl-intro-video"
                      : "; for a video, build the video export: ./run-show --record-video FILE.mp4");
  std::cerr << "\n";
  return std::nullopt;
}

// An install without the video export's package has the modules' folder but not its
// modules; a build made without the export says how to build it.
int VideoMissing(const std::string& file, const std::string& error) {
  std::string unused;
  fs::path folder = ProgramFolder(unused), modules = folder / ".." / VORL_MODULE_DIR;
  bool notInstalled = !folder.empty() && fs::is_directory(modules) && !fs::exists(modules / file);
  std::string why = error;
  if (!VORL_VIDEO_BUILT)
    why =
        "this build has no video export: ./run-show --record-video FILE builds it, as does configuring "
        "with -DVORL_VIDEO=ON";
  else if (notInstalled)
    why = "the video export is the package vorl-intro-video: install it";
  std::cerr << "vorl-intro: cannot write videos (" << why << ")\n";
  return kEncoderMissing;
}

// Only the binary's own places are searched: never the library path, which
// the environment could point elsewhere.
void* LoadModule(const std::string& file, std::string& error) {
  fs::path module = FindModule(file, error);
  if (module.empty()) return nullptr;
  if (void* loaded = dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL)) return loaded;
  error = dlerror();
  return nullptr;
}

// A module's entry by name; nothing, with `error` saying why, when either is missing.
template <class Entry>
Entry* LoadEntry(const std::string& file, const char* name, std::string& error) {
  void* module = LoadModule(file, error);
  if (!module) return nullptr;
  auto* entry = reinterpret_cast<Entry*>(dlsym(module, name));
  if (!entry) error = dlerror();
  return entry;
}

std::vector<const char*> Arguments(const Options& options) {
  std::vector<const char*> argv;
  for (const std::string& argument : options.arguments) argv.push_back(argument.c_str());
  return argv;
}

PngEntry* LoadPngWriter() {
  std::string error;
  auto* entry = LoadEntry<PngEntry>(VORL_PNG_MODULE, kPngEntryName, error);
  if (!entry) std::cerr << "vorl-intro: cannot write PNG files (" << error << ")\n";
  return entry;
}

}  // namespace

bool WritePngByModule(const machine::Frame& frame, const std::filesystem::path& file) {
  static PngEntry* const entry = LoadPngWriter();
  if (!entry) {
    errno = ELIBACC;
    return false;
  }
  PngFrame plain = PngFrameOf(frame);
  return entry(&plain, file.c_str());
}

std::optional<int> LoadWindowAndRun(const Options& options, PngWriter) {
  if (!DisplayNamed())
    return RunningHeadless("no display (neither DISPLAY nor WAYLAND_DISPLAY is set)", options);
  std::string error;
  // The video export's libraries are loaded only with a video to write.
  const char* file = options.recordVideo ? VORL_WINDOW_VIDEO_MODULE : VORL_WINDOW_MODULE;
  if (options.recordVideo && FindModule(file, error).empty()) return VideoMissing(file, error);
  HoldStopSignals();
  auto* entry = LoadEntry<WindowEntry>(file, kWindowEntryName, error);
  if (!entry) return RunningHeadless("no window (" + error + ")", options);
  // Never unloaded: the process ends soon after, and SDL may leave handlers behind.
  int status = 0;
  auto argv = Arguments(options);
  if (!entry(static_cast<int>(argv.size()), argv.data(), &status)) return std::nullopt;
  return status;
}

int RunHeadlessOrLoadVideo(const Options& options, PngWriter writePng) {
  if (!options.recordVideo && !options.verify) return RunHeadless(options, writePng);
  std::string error;
  HoldStopSignals();
  auto* entry = LoadEntry<VideoEntry>(VORL_VIDEO_MODULE, kVideoEntryName, error);
  if (!entry) return VideoMissing(VORL_VIDEO_MODULE, error);
  auto argv = Arguments(options);
  return entry(static_cast<int>(argv.size()), argv.data());
}

}  // namespace host
