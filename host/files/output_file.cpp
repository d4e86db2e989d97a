#include "host/files/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <iostream>
#include <utility>

namespace host {
namespace {

bool gOutputFailed = false;

// A name of its own beside the target, made by this open alone.
std::FILE* CreateTemporary(const std::filesystem::path& target, std::filesystem::path& temporary) {
  static std::atomic<unsigned> made = 0;
  for (int tries = 0; tries < 100; ++tries) {
    // Formatted, not joined: GCC 12 warns falsely of an overlap on "." + a string.
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, ".%d-%u", static_cast<int>(::getpid()), made++);
    temporary = target.parent_path() / ("." + target.filename().native());
    temporary += suffix;
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0) return ::fdopen(fd, "wb");
    if (errno != EEXIST) break;
  }
  temporary.clear();
  return nullptr;
}

// Neither a FIFO (which would wait for a reader for ever) nor a device is
// opened for good, nor a regular file cut short before it is known to be one.
std::FILE* OpenLog(const std::filesystem::path& file, std::string& why) {
  int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
  if (fd < 0) {
    why = errno == ELOOP ? "it is a link: name the file itself" : std::strerror(errno);
    return nullptr;
  }
  struct stat status {};
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    why = "it is not a regular file";
  } else if (::ftruncate(fd, 0) != 0) {
    why = std::strerror(errno);
  } else if (std::FILE* out = ::fdopen(fd, "wb")) {
    return out;
  } else {
    why = std::strerror(errno);
  }
  ::close(fd);
  return nullptr;
}

}  // namespace

void ReportOutputFailure(std::string_view flag, const std::filesystem::path& file, std::string_view reason) {
  std::cerr << "vorl-intro: " << flag << " '" << file.string() << "': " << reason << "\n";
  gOutputFailed = true;
}

bool AnyOutputFailed() { return gOutputFailed; }

void ForgetOutputFailures() { gOutputFailed = false; }

PartialFile::PartialFile(std::FILE* out, std::filesystem::path path) : path_(std::move(path)) {
  struct stat status {};
  if (::fstat(::fileno(out), &status) != 0 || !S_ISREG(status.st_mode)) return;
  regular_ = true;
  device_ = status.st_dev;
  inode_ = status.st_ino;
}

void PartialFile::Remove() const {
  struct stat status {};
  if (regular_ && ::lstat(path_.c_str(), &status) == 0 && status.st_dev == device_ && status.st_ino == inode_)
    ::unlink(path_.c_str());
}

StagedFile::StagedFile(std::filesystem::path target)
    : target_(std::move(target)), file_(CreateTemporary(target_, temporary_)) {}

bool StagedFile::Commit() {
  std::FILE* file = std::exchange(file_, nullptr);
  errno = 0;
  bool written = file && std::fflush(file) == 0;
  int error = errno;
  if (file && std::fclose(file) != 0 && written) {
    written = false;
    error = errno;
  }
  if (written && std::rename(temporary_.c_str(), target_.c_str()) == 0) {
    temporary_.clear();
    return true;
  }
  if (written) error = errno;
  Discard();
  errno = error != 0 ? error : EIO;
  return false;
}

void StagedFile::Discard() {
  if (file_) std::fclose(std::exchange(file_, nullptr));
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
  temporary_.clear();
}

bool WriteWholeFile(const std::filesystem::path& file, const std::function<bool(std::FILE*)>& write) {
  int error = 0;
  {
    StagedFile staged(file);
    if (!staged.Stream()) return false;
    errno = 0;
    if (write(staged.Stream())) return staged.Commit();
    error = errno != 0 ? errno : EIO;
  }  // the temporary file is gone before errno is told
  errno = error;
  return false;
}

OutputFile::OutputFile(std::string flag, std::filesystem::path path, Kind kind)
    : flag_(std::move(flag)), path_(std::move(path)) {
  std::string why;
  if (kind == Kind::kWhole) {
    file_ = staged_.emplace(path_).Stream();
    if (!file_) why = std::strerror(errno);
  } else if ((file_ = OpenLog(path_, why))) {
    log_.emplace(file_, path_);
  }
  if (!file_) ReportOutputFailure(flag_, path_, why);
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
  bool closed = staged_ ? staged_->Commit() : std::fclose(file) == 0;
  if (closed) return;
  int error = errno;
  if (log_) log_->Remove();
  ReportOutputFailure(flag_, path_, std::strerror(error));
}

void OutputFile::Check(bool succeeded) {
  if (succeeded) return;
  int error = errno;
  std::FILE* file = std::exchange(file_, nullptr);
  if (staged_) {
    staged_.reset();
  } else {
    std::fclose(file);
    log_->Remove();
  }
  ReportOutputFailure(flag_, path_, std::strerror(error));
}

}  // namespace host
