#pragma once

#include <sys/types.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace host {

// The exit status of a show that ended well but could not write one of its
// outputs (a screenshot, the recording, the timeline, the trace, a video).
constexpr int kOutputFailed = 74;

// Says on standard error which output failed, where and why, in one line
// ("vorl-intro: --timeline '/dev/full': No space left on device"); the show runs
// on, and its exit status then says kOutputFailed.
void ReportOutputFailure(std::string_view flag, const std::filesystem::path& file, std::string_view reason);
bool AnyOutputFailed();
// A new show starts with no failures.
void ForgetOutputFailures();

// The file that `out` was just opened on, so that what a failed write left of it
// can be removed: only a regular file, and only while the name still leads to it
// (a device such as /dev/full, or a file that has taken the name since, stays).
class PartialFile {
 public:
  PartialFile(std::FILE* out, std::filesystem::path path);
  void Remove() const;

 private:
  std::filesystem::path path_;
  bool regular_ = false;
  dev_t device_ = 0;
  ino_t inode_ = 0;
};

// Writes `file` whole through `write`, which gives false on a failure: the
// flush and the close are checked too, and what a failure left is removed.
// False with errno saying why (EIO when nothing said).
bool WriteWholeFile(const std::filesystem::path& file, const std::function<bool(std::FILE*)>& write);

// A file that the show writes, named by the flag that asked for it. Every write,
// flush and the close are checked; the first failure is reported, and the file
// takes no more writes after it.
class OutputFile {
 public:
  OutputFile(std::string flag, std::filesystem::path path);
  ~OutputFile() { Close(); }
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  void Write(std::string_view bytes);
  void Flush();
  void Rewind();
  void Close();

 private:
  void Check(bool succeeded);

  std::string flag_;
  std::filesystem::path path_;
  std::FILE* file_;
};

}  // namespace host
