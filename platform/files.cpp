#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>

#include "platform/load_image.h"
#include "platform/program_end.h"
#include "platform/system.h"

namespace {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

std::map<FileNumber, FileHandle> gOpenFiles;
platform::LoadImageEntry openFilesEntry{gOpenFiles};

bool IsPlainName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of(std::string_view("/\\\0:", 4)) == std::string_view::npos;
}

std::FILE* Handle(FileNumber file) {
  auto found = gOpenFiles.find(file);
  if (found == gOpenFiles.end()) FatalError("Bad file name or number", "no such open file");
  return found->second.get();
}

const machine::SpeedModel& Costs() { return platform::Pc().speed; }

// Reads as many bytes as the file still holds and zeros the rest.
void ReadInto(FileNumber file, unsigned char* bytes, size_t length) {
  size_t got = std::fread(bytes, 1, length, Handle(file));
  std::fill(bytes + got, bytes + length, 0);
  platform::Charge(Costs().serviceCall + Costs().fileByte * static_cast<int64_t>(got));
}

// Opens an existing name for reading without blocking (a FIFO would wait for a
// writer for ever; where the open cannot promise that, it is not opened at all),
// or makes the missing one with an exclusive create that follows no link, so that
// nothing outside the directory is made and nothing is cut short. Only a regular
// file, or a link to one, is read.
FileHandle OpenRegularFile(const std::filesystem::path& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode)) return nullptr;
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0 && errno == ENOENT) {
    fd = ::open(path.c_str(), O_RDONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    platform::NotifyMissingFile(path.filename().string(), fd >= 0);
  }
  if (fd < 0) return nullptr;
  std::FILE* file = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) ? ::fdopen(fd, "rb") : nullptr;
  if (!file) ::close(fd);
  return FileHandle(file);
}

}  // namespace

FileNumber OpenFile(std::string_view name) {
  platform::Charge(Costs().fileCall);
  if (!IsPlainName(name)) FatalError("Bad file name", name);
  FileHandle handle = OpenRegularFile(platform::Dos().currentDirectory / std::string(name));
  if (!handle) FatalError("Path/File access error", name);
  FileNumber number = 1;
  while (gOpenFiles.contains(number)) ++number;
  gOpenFiles.emplace(number, std::move(handle));
  return number;
}

void CloseFile(FileNumber file) {
  platform::Charge(Costs().fileCall);
  Handle(file);
  gOpenFiles.erase(file);
}

void CloseAllFiles() { gOpenFiles.clear(); }

void ReadBytes(FileNumber file, std::string& buffer) {
  ReadInto(file, reinterpret_cast<unsigned char*>(buffer.data()), buffer.size());
}

int16_t ReadInt16(FileNumber file) {
  unsigned char bytes[2];
  ReadInto(file, bytes, 2);
  return static_cast<int16_t>(bytes[0] | bytes[1] << 8);
}

int32_t ReadInt32(FileNumber file) {
  unsigned char bytes[4];
  ReadInto(file, bytes, 4);
  return static_cast<int32_t>(uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 | uint32_t{bytes[2]} << 16 |
                              uint32_t{bytes[3]} << 24);
}

int32_t FilePosition(FileNumber file) {
  platform::Charge(Costs().serviceCall);
  return static_cast<int32_t>(std::ftell(Handle(file)));
}

void SetFilePosition(FileNumber file, int32_t offset) {
  platform::Charge(Costs().fileCall);
  if (offset < 0) IllegalFunctionCall("SetFilePosition before the start");
  std::fseek(Handle(file), offset, SEEK_SET);
}
