// What the window tests drive: a virtual X display with its tools, the real
// binary on it, and the pictures they show.
#pragma once

// Xlib's macros (None, Bool) must come after the test framework.
// clang-format off
#include <gtest/gtest.h>
#include <X11/Xlib.h>
// clang-format on
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/capture.h"
#include "tests/support/rgb_png.h"

extern char** environ;

namespace window_test {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
using testing_support::ReadWholeFile;

inline bool OnPath(const std::string& tool) {
  const char* path = std::getenv("PATH");
  std::istringstream folders(path ? path : "");
  for (std::string folder; std::getline(folders, folder, ':');)
    if (::access((fs::path(folder) / tool).c_str(), X_OK) == 0) return true;
  return false;
}

// A child process with its own environment, folder and output files.
class Child {
 public:
  // `keepOpen` becomes the child's descriptor 3; no other descriptor above 2 is passed on.
  Child(const std::vector<std::string>& args, const std::map<std::string, std::string>& env,
        const fs::path& folder = {}, const fs::path& output = "/dev/null", int keepOpen = -1) {
    std::vector<std::string> environment;
    for (char** e = environ; *e; ++e) {
      std::string entry(*e);
      if (!env.contains(entry.substr(0, entry.find('=')))) environment.push_back(entry);
    }
    for (const auto& [name, value] : env)
      if (!value.empty()) environment.push_back(name + "=" + value);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    if (keepOpen >= 0) posix_spawn_file_actions_adddup2(&actions, keepOpen, 3);
    posix_spawn_file_actions_addclosefrom_np(&actions, keepOpen >= 0 ? 4 : 3);
    auto argv = Pointers(args);
    auto envp = Pointers(environment);
    if (posix_spawnp(&pid_, args[0].c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  // Asked to end first, so that a display server takes its socket away.
  ~Child() {
    if (!running()) return;
    ::kill(pid_, SIGTERM);
    if (!WaitForExit(3s)) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  bool running() const { return pid_ > 0 && !status_; }
  pid_t Pid() const { return pid_; }
  void Signal(int signal) const { ::kill(pid_, signal); }

  // The exit status, or nothing if the child still runs after `timeout`.
  std::optional<int> WaitForExit(Clock::duration timeout) {
    auto until = Clock::now() + timeout;
    while (running()) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        exitedAt_ = Clock::now();
      } else if (Clock::now() >= until) {
        break;
      } else {
        std::this_thread::sleep_for(2ms);
      }
    }
    return status_;
  }
  Clock::time_point ExitedAt() const { return exitedAt_; }

 private:
  static std::vector<char*> Pointers(const std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    for (const auto& s : strings) pointers.push_back(const_cast<char*>(s.c_str()));
    pointers.push_back(nullptr);
    return pointers;
  }
  pid_t pid_ = -1;
  std::optional<int> status_;
  Clock::time_point exitedAt_;
};

struct Rect {
  int x, y, width, height;
};

struct Image {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;

  static Image Read(const fs::path& file) {
    auto png = testing_support::ReadRgbPng(file);
    return {png.width, png.height, std::move(png.rgb)};
  }
  uint32_t At(int x, int y) const {
    const uint8_t* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
    return uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
  }
  Image Crop(const Rect& r) const {
    if (r.x < 0 || r.y < 0 || r.x + r.width > width || r.y + r.height > height) return {};
    Image part{r.width, r.height, {}};
    for (int y = r.y; y < r.y + r.height; ++y)
      part.rgb.insert(part.rgb.end(), rgb.begin() + (static_cast<ptrdiff_t>(y) * width + r.x) * 3,
                      rgb.begin() + (static_cast<ptrdiff_t>(y) * width + r.x + r.width) * 3);
    return part;
  }
  bool AllBlack() const {
    return std::all_of(rgb.begin(), rgb.end(), [](uint8_t v) { return v == 0; });
  }
  // Where the native picture is one colour around a point, the picture shown
  // scaled to this size has that colour there: gives the points compared and
  // how many differed.
  std::pair<int, int> CompareInUniformAreas(const Image& native) const {
    int compared = 0, differing = 0;
    for (int y = 0; y < height; ++y) {
      int ny = (2 * y + 1) * native.height / (2 * height);
      for (int x = 0; x < width; ++x) {
        int nx = (2 * x + 1) * native.width / (2 * width);
        if (!native.UniformAround(nx, ny)) continue;
        ++compared;
        differing += At(x, y) != native.At(nx, ny);
      }
    }
    return {compared, differing};
  }
  bool UniformAround(int x, int y) const {
    if (x < 1 || y < 1 || x + 1 >= width || y + 1 >= height) return false;
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx)
        if (At(x + dx, y + dy) != At(x, y)) return false;
    return true;
  }
  // The picture scaled up by whole factors, pixel for pixel.
  bool IsScaledFrom(const Image& native) const {
    if (native.width == 0 || width == 0 || width % native.width || height % native.height) return false;
    int across = width / native.width, down = height / native.height;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        if (At(x, y) != native.At(x / across, y / down)) return false;
    return true;
  }
};

// Xvfb on a display of its own choosing, with a window manager when asked and
// one is installed.
class VirtualDisplay {
 public:
  static std::optional<std::string> MissingTool() {
    for (const char* tool : {"Xvfb", "xdotool", "import"})
      if (!OnPath(tool)) return tool;
    return std::nullopt;
  }

  VirtualDisplay(bool withWindowManager, const fs::path& log) {
    int pipe[2];
    if (::pipe(pipe) != 0) return;
    xvfb_ = std::make_unique<Child>(std::vector<std::string>{"Xvfb", "-displayfd", "3", "-screen", "0",
                                                             "1280x1024x24", "-nolisten", "tcp"},
                                    std::map<std::string, std::string>{}, fs::path{}, log, pipe[1]);
    ::close(pipe[1]);
    // The server writes its display number and a line end once it takes connections.
    std::string number;
    for (char c = 0; c != '\n';) {
      pollfd ready{pipe[0], POLLIN, 0};
      if (::poll(&ready, 1, 10'000) != 1 || ::read(pipe[0], &c, 1) != 1) break;
      number += c;
    }
    if (!number.empty() && number.back() == '\n') name_ = ":" + number.substr(0, number.size() - 1);
    ::close(pipe[0]);
    if (name_.empty()) return;
    display_ = XOpenDisplay(name_.c_str());
    // Windows come and go while they are looked at: errors about them are expected.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    if (withWindowManager && OnPath("openbox")) {
      windowManager_ = std::make_unique<Child>(std::vector<std::string>{"openbox"},
                                               std::map<std::string, std::string>{{"DISPLAY", name_}});
      windowManaged_ = WaitUntilAProbeIsManaged(20s);
    }
  }
  ~VirtualDisplay() {
    windowManager_.reset();
    if (display_) XCloseDisplay(display_);
  }

  // The server dies as in a crash; our own connection goes first.
  void KillServer() {
    if (display_) XCloseDisplay(display_);
    display_ = nullptr;
    windowManager_.reset();
    xvfb_->Signal(SIGKILL);
  }

  bool Ready() const { return display_ != nullptr; }
  const std::string& Name() const { return name_; }
  // A window manager has taken charge of a window of ours, not just announced itself.
  bool ManagesWindows() const { return windowManaged_; }

  // The first window with this title that is shown.
  std::optional<Window> FindWindow(const std::string& title, Clock::duration timeout) const {
    auto until = Clock::now() + timeout;
    do {
      if (auto found = Find(DefaultRootWindow(display_), title)) return found;
      std::this_thread::sleep_for(10ms);
    } while (Clock::now() < until);
    return std::nullopt;
  }

  Rect Geometry(Window window) const {
    XWindowAttributes attributes{};
    XGetWindowAttributes(display_, window, &attributes);
    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates(display_, window, DefaultRootWindow(display_), 0, 0, &x, &y, &child);
    return {x, y, attributes.width, attributes.height};
  }

  // Waits until the window has this size, as a window manager may take a while.
  bool WaitForSize(Window window, int width, int height) const {
    auto until = Clock::now() + 5s;
    for (; Clock::now() < until; std::this_thread::sleep_for(20ms)) {
      Rect r = Geometry(window);
      if (r.width == width && r.height == height) return true;
    }
    return false;
  }

  // What a window manager sends when the user closes the window.
  void AskToClose(Window window) const {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display_, window, False, NoEventMask, &event);
    XFlush(display_);
  }

  bool Run(const std::string& command) const {
    return std::system(("DISPLAY=" + name_ + " " + command + " >/dev/null 2>&1").c_str()) == 0;
  }
  std::string Title(Window window) const {
    char* name = nullptr;
    std::string title;
    if (XFetchName(display_, window, &name) && name) title = name;
    if (name) XFree(name);
    return title;
  }
  // Until the window's title holds `part`.
  bool WaitForTitle(Window window, const std::string& part, Clock::duration timeout) const {
    for (auto until = Clock::now() + timeout; Clock::now() < until; std::this_thread::sleep_for(20ms))
      if (Title(window).find(part) != std::string::npos) return true;
    return false;
  }
  bool Keys(Window window, const std::string& keys) const {
    return Run("xdotool windowfocus --sync " + std::to_string(window) + " key " + keys);
  }
  // Keys held down together for `seconds`, then let go.
  bool HoldKeys(Window window, const std::string& keys, double seconds) const {
    return Run("xdotool windowfocus --sync " + std::to_string(window) + " keydown " + keys + " sleep " +
               std::to_string(seconds) + " keyup " + keys);
  }
  Image Capture(const fs::path& file) const {
    if (!Run("import -window root " + file.string())) return {};
    return Image::Read(file);
  }

  // Width and height of the icon the window carries for task bars, 0 x 0 for none.
  std::pair<long, long> IconSize(Window window) const {
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, left = 0;
    unsigned char* data = nullptr;
    XGetWindowProperty(display_, window, XInternAtom(display_, "_NET_WM_ICON", False), 0, 2, False,
                       AnyPropertyType, &type, &format, &items, &left, &data);
    std::pair<long, long> size{0, 0};
    if (data && format == 32 && items == 2)
      size = {reinterpret_cast<long*>(data)[0], reinterpret_cast<long*>(data)[1]};
    if (data) XFree(data);
    return size;
  }

 private:
  // A window manager announces itself before it is ready (it may first rebuild
  // the font caches): windows mapped meanwhile may never be mapped at all.
  bool WaitUntilAProbeIsManaged(Clock::duration timeout) const {
    Window probe = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 16, 16, 0, 0, 0);
    XMapWindow(display_, probe);
    XFlush(display_);
    Atom state = XInternAtom(display_, "WM_STATE", False);
    bool managed = false;
    for (auto until = Clock::now() + timeout; !managed && Clock::now() < until;) {
      std::this_thread::sleep_for(20ms);
      Atom type = 0;
      int format = 0;
      unsigned long items = 0, left = 0;
      unsigned char* data = nullptr;
      XGetWindowProperty(display_, probe, state, 0, 2, False, state, &type, &format, &items, &left, &data);
      if (data) XFree(data);
      managed = items > 0;
    }
    XDestroyWindow(display_, probe);
    XSync(display_, False);
    return managed;
  }

  std::optional<Window> Find(Window window, const std::string& title) const {
    char* name = nullptr;
    XWindowAttributes attributes{};
    if (XFetchName(display_, window, &name) && name) {
      bool match = std::string_view(name).starts_with(title);
      XFree(name);
      if (match && XGetWindowAttributes(display_, window, &attributes) && attributes.map_state == IsViewable)
        return window;
    }
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    std::optional<Window> found;
    if (XQueryTree(display_, window, &root, &parent, &children, &count)) {
      for (unsigned i = 0; i < count && !found; ++i) found = Find(children[i], title);
      if (children) XFree(children);
    }
    return found;
  }

  std::unique_ptr<Child> xvfb_;
  std::unique_ptr<Child> windowManager_;
  std::string name_;
  Display* display_ = nullptr;
  bool windowManaged_ = false;
};

// The show's events as the timeline file has them so far, one line each.
inline std::vector<std::string> Events(const fs::path& timeline) {
  std::vector<std::string> events;
  std::istringstream lines(ReadWholeFile(timeline));
  for (std::string line; std::getline(lines, line);) events.push_back(line);
  return events;
}

inline bool WaitForEvents(const fs::path& timeline, size_t count, Clock::duration timeout) {
  auto until = Clock::now() + timeout;
  while (Events(timeline).size() < count) {
    if (Clock::now() > until) return false;
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

inline double Number(const std::string& event, const std::string& key) {
  auto at = event.find("\"" + key + "\":");
  return at == std::string::npos ? -1 : std::atof(event.c_str() + at + key.size() + 3);
}

}  // namespace window_test
