/*
 * Writes the show's files and remembers in one process-wide flag that a failure was reported.
 * OutputFile stays open over many writes and reports its own first failure. WriteWholeFile opens,
 * writes and closes in one call and leaves the reason in errno, with PartialFile clearing up.
 */
#include "host/output_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <utility>

namespace host {
namespace {

bool gOutputFailed = false;

}  // namespace

void ReportOutputFailure(std::string_view flag, const std::filesystem::path& file, std::string_view reason) {
  std::cerr << "vorl-intro: " << flag << " '" << file.string() << "': " << reason << "\n";
  gOutputFailed = true;
}

bool AnyOutputFailed() { return gOutputFailed; }

void ForgetOutputFailures() { gOutputFailed = false; }

PartialFile::PartialFile(std::FILE* out, std::filesystem::path path) : path_(std::move(path)) {
  struct stat status {};
  // Asked of the open descriptor, so it describes the file really opened, whatever the name leads
  // to later.
  if (::fstat(::fileno(out), &status) != 0 || !S_ISREG(status.st_mode)) return;
  regular_ = true;
  device_ = status.st_dev;
  inode_ = status.st_ino;
}

bool WriteWholeFile(const std::filesystem::path& file, const std::function<bool(std::FILE*)>& write) {
  std::FILE* out = std::fopen(file.c_str(), "wb");
  if (!out) return false;
  PartialFile partial(out, file);
  // Cleared so that a failure that sets no errno ends as EIO, not as an older error.
  errno = 0;
  bool written = write(out) && std::fflush(out) == 0;
  int error = errno;  // the system's reason for the first failure
  if (std::fclose(out) != 0 && written) {
    written = false;
    error = errno;
  }
  if (written) return true;
  partial.Remove();
  errno = error != 0 ? error : EIO;
  return false;
}

void PartialFile::Remove() const {
  struct stat status {};
  // lstat does not follow links: a symbolic link to the written file has its own inode, so it
  // stays.
  if (regular_ && ::lstat(path_.c_str(), &status) == 0 && status.st_dev == device_ && status.st_ino == inode_)
    ::unlink(path_.c_str());
}

OutputFile::OutputFile(std::string flag, std::filesystem::path path)
    : flag_(std::move(flag)), path_(std::move(path)), file_(std::fopen(path_.c_str(), "wb")) {
  if (!file_) ReportOutputFailure(flag_, path_, std::strerror(errno));
}

void OutputFile::Write(std::string_view bytes) {
  if (file_) Check(std::fwrite(bytes.data(), 1, bytes.size(), file_) == bytes.size());
}

void OutputFile::Flush() {
  if (file_) Check(std::fflush(file_) == 0);
}

void OutputFile::Rewind() {
  if (file_) Check(std::fseek(file_, 0, SEEK_SET) == 0);
}

void OutputFile::Close() {
  if (!file_) return;
  std::FILE* file = std::exchange(file_, nullptr);
  if (std::fclose(file) != 0) ReportOutputFailure(flag_, path_, std::strerror(errno));
}

void OutputFile::Check(bool succeeded) {
  if (succeeded) return;
  // Saved first, as fclose may change errno. With file_ then null, later calls and the destructor
  // do nothing.
  int error = errno;
  std::fclose(std::exchange(file_, nullptr));
  ReportOutputFailure(flag_, path_, std::strerror(error));
}

}  // namespace host
