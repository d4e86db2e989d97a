/*
 * Edits a finished MP4 file in place so that its subtitle tracks lose their enabled flag. The
 * top-level boxes are stepped over until the movie box, which alone is loaded; the track boxes are
 * searched in that copy, and one byte per subtitle track is written back to the file. Failures
 * come up as false or an empty result, with the reason in errno.
 */
#include "host/video/mp4_tracks.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

namespace host {
namespace {

// A box of the file: where its contents are in `bytes`, and its type.
struct Box {
  size_t start, end;  // the contents, past the header
  // A view into the searched bytes, so a Box must not outlive them.
  std::string_view type;
};

uint64_t BigEndian(const uint8_t* bytes, int count) {
  uint64_t value = 0;
  for (int i = 0; i < count; ++i) value = value << 8 | bytes[i];
  return value;
}

// The boxes directly inside [from, to) of `bytes`; nothing past a broken one.
std::vector<Box> BoxesIn(const std::vector<uint8_t>& bytes, size_t from, size_t to) {
  std::vector<Box> boxes;
  while (from + 8 <= to) {
    uint64_t size = BigEndian(&bytes[from], 4);
    size_t header = 8;
    // A size of 1 means that the real size follows the type as 64 bits, which makes the header 16
    // bytes long.
    if (size == 1 && from + 16 <= to) {
      size = BigEndian(&bytes[from + 8], 8);
      header = 16;
    }
    // Comparing with the room left avoids adding a huge size to `from`, which could wrap around. A
    // size below the header's, such as 0, would keep the loop from moving on.
    if (size < header || size > to - from) break;
    boxes.push_back({from + header, from + size, {reinterpret_cast<const char*>(&bytes[from + 4]), 4}});
    from += size;
  }
  return boxes;
}

std::optional<Box> Inside(const std::vector<uint8_t>& bytes, const Box& box, std::string_view type) {
  for (const Box& child : BoxesIn(bytes, box.start, box.end))
    if (child.type == type) return child;
  return std::nullopt;
}

bool ReadAt(int fd, void* into, size_t size, off_t at) {
  auto* bytes = static_cast<uint8_t*>(into);
  while (size > 0) {
    ssize_t got = ::pread(fd, bytes, size, at);
    if (got <= 0) {
      // End of file sets no errno, so EIO is given as the reason; an interrupted read is tried
      // again.
      if (got == 0) errno = EIO;
      if (got == 0 || errno != EINTR) return false;
      continue;
    }
    bytes += got, size -= static_cast<size_t>(got), at += got;
  }
  return true;
}

// The movie box, with where it starts in the file.
std::optional<std::pair<off_t, std::vector<uint8_t>>> ReadMovie(int fd) {
  off_t at = 0;
  for (;;) {
    uint8_t header[16];
    if (!ReadAt(fd, header, 8, at)) return std::nullopt;
    uint64_t size = BigEndian(header, 4);
    if (size == 1) {
      if (!ReadAt(fd, header + 8, 8, at + 8)) return std::nullopt;
      size = BigEndian(header + 8, 8);
    }
    if (size < 8) break;
    if (std::memcmp(header + 4, "moov", 4) == 0) {
      // The copy includes the box's own header, so an offset in it plus `at` is the offset in the
      // file.
      std::vector<uint8_t> movie(size);
      if (!ReadAt(fd, movie.data(), size, at)) return std::nullopt;
      return std::pair{at, std::move(movie)};
    }
    at += static_cast<off_t>(size);
  }
  errno = EINVAL;
  return std::nullopt;
}

// Clears the "enabled" flag of each subtitle track's header in the file.
bool DisableSubtitles(int fd) {
  auto movie = ReadMovie(fd);
  if (!movie) return false;
  const auto& [offset, bytes] = *movie;
  auto moov = BoxesIn(bytes, 0, bytes.size());
  if (moov.empty()) return errno = EINVAL, false;
  for (const Box& trak : BoxesIn(bytes, moov.front().start, moov.front().end)) {
    if (trak.type != "trak") continue;
    auto tkhd = Inside(bytes, trak, "tkhd");
    auto mdia = Inside(bytes, trak, "mdia");
    auto hdlr = mdia ? Inside(bytes, *mdia, "hdlr") : std::nullopt;
    if (!tkhd || !hdlr || hdlr->end - hdlr->start < 12 || tkhd->end - tkhd->start < 4) continue;
    // The handler type stands after four bytes of version and flags and four more, at bytes 8 to
    // 11, hence the 12 bytes asked for above.
    if (std::string_view(reinterpret_cast<const char*>(&bytes[hdlr->start + 8]), 4) != "sbtl") continue;
    // The flags are the three bytes after the version, highest first, so the enabled bit is the
    // lowest of byte 3: a 3 there becomes 2.
    uint8_t flags = bytes[tkhd->start + 3] & ~uint8_t{1};
    if (::pwrite(fd, &flags, 1, offset + static_cast<off_t>(tkhd->start + 3)) != 1) return false;
  }
  return true;
}

}  // namespace

bool KeepSubtitlesOff(const std::filesystem::path& file) {
  int fd = ::open(file.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return false;
  bool done = DisableSubtitles(fd);
  // Closing may change errno, so the reason from the edit is kept across it. A failed close counts
  // as a failure with its own reason.
  int failure = errno;
  if (::close(fd) != 0) return false;
  errno = failure;
  return done;
}

}  // namespace host
