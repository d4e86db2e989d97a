/*
 * Saves the current display as a numbered PNG: it claims a free file name, renders the video state
 * to a frame, resizes it if a size is set, and encodes it into the file already open. The outcome
 * goes to standard error, and a failed write removes the file.
 */
#include "host/sdl/screenshot.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>

#include "host/files/output_file.h"
#include "host/png/png_file.h"
#include "host/view/shown_frame.h"
#include "platform/machine/display.h"

namespace host {
namespace {

using File = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

// The first vorl-intro-N.png that does not exist yet, made by this open alone.
File CreateNumbered(const std::filesystem::path& folder, std::filesystem::path& file) {
  for (int n = 1;; ++n) {
    file = folder / ("vorl-intro-" + std::to_string(n) + ".png");
    // O_EXCL makes the check and the creation one step, so two processes cannot both take the same
    // number.
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd >= 0) return {::fdopen(fd, "wb"), std::fclose};
    // Only a taken name moves on to the next number; another error, such as a missing folder,
    // would recur for each n and never end the loop.
    if (errno != EEXIST) return {nullptr, std::fclose};
  }
}

}  // namespace

void WriteNumberedScreenshot(const machine::Video& video, const CaptureSettings& capture) {
  std::error_code error;
  std::filesystem::path file;
  File out = CreateNumbered(std::filesystem::absolute(capture.folder, error).lexically_normal(), file);
  if (!out) {
    std::cerr << "vorl-intro: cannot write screenshot '" << file.string() << "': " << std::strerror(errno)
              << "\n";
    return;
  }
  PartialFile partial(out.get(), file);
  machine::Frame frame;
  machine::RenderFrame(video, frame);
  if (capture.size) frame = ShownFrame(frame, *capture.size, capture.look);
  bool written = WritePngTo(frame, out.get());
  // Closing comes first in the test, so the file is closed even after a failed encode, and an
  // error in flushing the last buffered bytes counts as a failure. release() keeps the handle from
  // closing it again.
  if (std::fclose(out.release()) != 0 || !written) {
    std::cerr << "vorl-intro: cannot write screenshot '" << file.string() << "'\n";
    partial.Remove();
  } else {
    std::cerr << "vorl-intro: screenshot written to " << file.string() << "\n";
  }
}

}  // namespace host
