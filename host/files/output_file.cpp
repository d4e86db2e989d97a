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

bool gProcessOutputFailed = false;
OutputFailures* gRunFailures = nullptr;  // the latest that lives

// A name of its own beside the target, made by this open alone.
int CreateTemporary(const std::filesystem::path& target, std::filesystem::path& temporary) {
  static std::atomic<unsigned> made = 0;
  for (int tries = 0; tries < 100; ++tries) {
    // Formatted, not joined: GCC 12 warns falsely of an overlap on "." + a string.
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, ".%d-%u", static_cast<int>(::getpid()), made++);
    temporary = target.parent_path() / ("." + target.filename().native());
    temporary += suffix;
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0) return fd;
    if (errno != EEXIST) break;
  }
  temporary.clear();
  return -1;
}

std::string ProcName(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// A file with no name in the target's folder, which no end of the process can
// leave behind; -1 where the file system or the system has none.
int CreateUnnamed(const std::filesystem::path& target) {
#if defined(O_TMPFILE) && !defined(__EMSCRIPTEN__)
  if (::access("/proc/self/fd", X_OK) != 0) return -1;
  std::filesystem::path folder = target.parent_path().empty() ? "." : target.parent_path();
  return ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
#else
  (void)target;
  return -1;
#endif
}

// A file replaced keeps its permissions.
void KeepMode(int fd, const std::filesystem::path& target) {
  struct stat status {};
  if (::lstat(target.c_str(), &status) == 0 && S_ISREG(status.st_mode)) ::fchmod(fd, status.st_mode & 07777);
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
  (gRunFailures ? gRunFailures->any_ : gProcessOutputFailed) = true;
}

bool AnyOutputFailed() { return gRunFailures ? gRunFailures->any_ : gProcessOutputFailed; }

OutputFailures::OutputFailures() : outer_(std::exchange(gRunFailures, this)) {}

OutputFailures::~OutputFailures() { gRunFailures = outer_; }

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

StagedFile::StagedFile(std::filesystem::path target) : target_(std::move(target)) {
  int fd = CreateUnnamed(target_);
  unnamed_ = fd >= 0;
  if (unnamed_)
    temporary_ = ProcName(fd);
  else
    fd = CreateTemporary(target_, temporary_);
  if (fd < 0) return;
  KeepMode(fd, target_);
  if (!(file_ = ::fdopen(fd, "wb"))) {
    int error = errno;
    ::close(fd);
    Discard();
    errno = error;
  }
}

// An unnamed file takes the target's name if it is free, or else a name of its
// own that then replaces the target in one step.
bool StagedFile::Name(int fd) {
  if (!unnamed_) return std::rename(temporary_.c_str(), target_.c_str()) == 0;
  if (::linkat(AT_FDCWD, ProcName(fd).c_str(), AT_FDCWD, target_.c_str(), AT_SYMLINK_FOLLOW) == 0)
    return true;
  if (errno != EEXIST) return false;
  std::filesystem::path named;
  int unused = CreateTemporary(target_, named);
  if (unused < 0) return false;
  ::close(unused);
  bool linked = ::unlink(named.c_str()) == 0 &&
                ::linkat(AT_FDCWD, ProcName(fd).c_str(), AT_FDCWD, named.c_str(), AT_SYMLINK_FOLLOW) == 0;
  if (linked && std::rename(named.c_str(), target_.c_str()) == 0) return true;
  int error = errno;
  if (linked) ::unlink(named.c_str());
  errno = error;
  return false;
}

// The unnamed file is named while open, the named one renamed once closed.
bool StagedFile::Commit() {
  std::FILE* file = std::exchange(file_, nullptr);
  errno = 0;
  bool written = file && std::fflush(file) == 0 && (!unnamed_ || Name(::fileno(file)));
  int error = errno;
  if (file && std::fclose(file) != 0 && written && !unnamed_) {
    written = false;
    error = errno;
  }
  if (written && !unnamed_ && !Name(-1)) {
    written = false;
    error = errno;
  }
  if (written) {
    temporary_.clear();
    return true;
  }
  Discard();
  errno = error != 0 ? error : EIO;
  return false;
}

void StagedFile::Discard() {
  if (file_) std::fclose(std::exchange(file_, nullptr));
  if (!temporary_.empty() && !unnamed_) ::unlink(temporary_.c_str());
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
