#pragma once

#include <sys/types.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace host {

// The exit status of a show that ended well but could not write one of its
// outputs (a screenshot, the recording, the timeline, the trace, a video).
constexpr int kOutputFailed = 74;

// Says on standard error which output failed, where and why, in one line
// ("vorl-intro: --timeline 'show.jsonl': No space left on device"); the show
// runs on, and its exit status then says kOutputFailed.
void ReportOutputFailure(std::string_view flag, const std::filesystem::path& file, std::string_view reason);
// Whether the run under way has reported a failure.
bool AnyOutputFailed();

// The outputs' failures of one run of the program, owned by that run: made where
// it begins, it starts with none and takes every failure reported while it
// lives, whatever the run makes meanwhile (a quiet run for the marks among
// them). Failures reported while none lives are the process's own.
class OutputFailures {
 public:
  OutputFailures();
  ~OutputFailures();
  OutputFailures(const OutputFailures&) = delete;
  OutputFailures& operator=(const OutputFailures&) = delete;

 private:
  friend void ReportOutputFailure(std::string_view, const std::filesystem::path&, std::string_view);
  friend bool AnyOutputFailed();

  OutputFailures* outer_;
  bool any_ = false;
};

// The file that `out` was just opened on, so that what a failed write left of it
// can be removed: only a regular file, and only while the name still leads to it
// (a file that has taken the name since stays).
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

// A whole file written without a name in its target's folder and named once
// complete, or, where the file system has no unnamed files, under a temporary
// name beside it and renamed: the target is replaced in one step, a link at it
// rather than followed, and until then it keeps what it held, and its
// permissions after. A file never committed is gone, so a failed run leaves
// nothing partial, and an unnamed one leaves nothing whatever ends the process.
class StagedFile {
 public:
  // Stream() is null when the temporary file cannot be made, with errno saying why.
  explicit StagedFile(std::filesystem::path target);
  ~StagedFile() { Discard(); }
  StagedFile(const StagedFile&) = delete;
  StagedFile& operator=(const StagedFile&) = delete;

  std::FILE* Stream() const { return file_; }
  // A name that opens the file until its commit.
  const std::filesystem::path& Staged() const { return temporary_; }
  // Flushes, closes and renames the file into place; false with errno saying
  // why, and the temporary file gone.
  bool Commit();

 private:
  void Discard();
  bool Name(int fd);

  std::filesystem::path target_, temporary_;
  std::FILE* file_ = nullptr;
  bool unnamed_ = false;
};

// Writes `file` whole through `write`, which gives false on a failure: the
// flush, the close and the rename are checked too. False with errno saying
// why (EIO when nothing said), and `file` as it was.
bool WriteWholeFile(const std::filesystem::path& file, const std::function<bool(std::FILE*)>& write);

// A file that the show writes, named by the flag that asked for it. Every write,
// flush and the close are checked; the first failure is reported, the file takes
// no more writes after it, and what it left is removed.
class OutputFile {
 public:
  // A log is written as it happens, on its target itself: a regular file only,
  // reached without a link. A whole file is staged and appears complete at its close.
  enum class Kind { kLog, kWhole };

  OutputFile(std::string flag, std::filesystem::path path, Kind kind);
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
  std::optional<StagedFile> staged_;
  std::optional<PartialFile> log_;
  std::FILE* file_ = nullptr;
};

}  // namespace host
