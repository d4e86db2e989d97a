/*
 * Checks the outputs of a command line against the file system and against each other, and words
 * the first refusal. The options are flattened into one list, and each entry must first pass the
 * checks on its folder and target. It is then compared with the show's files, and last with the
 * outputs before it, by place and by inode. Nothing is created or opened on the way; the answers
 * come from stat, lstat, access and path lookups.
 */
#include "host/cli/output_paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <vector>

#include "host/files/data_folder.h"
#include "intro/intro.h"

namespace host {
namespace {

namespace fs = std::filesystem;

struct Output {
  std::string flag;
  fs::path file;
  bool log;  // written as it happens, on the target itself
};

// The order decides which flag a clash is blamed on: with --captions and --timeline on one file,
// --timeline is refused and --captions is named as the other writer.
std::vector<Output> OutputsOf(const Options& options) {
  std::vector<Output> outputs;
  for (const auto& shot : options.screenshots)
    outputs.push_back({std::string(shot.Flag()), shot.file, false});
  if (options.recordAudio) outputs.push_back({"--record-audio", *options.recordAudio, false});
  if (options.recordVideo) outputs.push_back({"--record-video", *options.recordVideo, false});
  if (options.captions) outputs.push_back({"--captions", *options.captions, false});
  if (options.timeline) outputs.push_back({"--timeline", *options.timeline, true});
  if (options.tracePorts) outputs.push_back({"--trace-ports", *options.tracePorts, true});
  return outputs;
}

// A file told apart by its folder and name, and once it exists by its inode:
// two names reach the same file through a link in the folders, a hard link or
// a link at the name itself.
struct Identity {
  fs::path entry;
  dev_t device = 0;
  ino_t inode = 0;

  bool Same(const Identity& other) const {
    // Inode 0 stands for "no regular file seen", so two names that do not exist yet are told apart
    // by entry alone.
    return entry == other.entry || (inode != 0 && device == other.device && inode == other.inode);
  }
};

// A bare "shot.png" has an empty parent path, which stat would not find; "." names the current
// directory instead.
fs::path FolderOf(const fs::path& file) {
  return file.parent_path().empty() ? fs::path(".") : file.parent_path();
}

fs::path Entry(const fs::path& file) {
  std::error_code error;
  // Only the folder is resolved, never the last name, so "a.png" and "./a.png" become one entry
  // while a link at the name keeps its own place.
  return fs::weakly_canonical(FolderOf(file), error) / file.filename();
}

Identity IdentityOf(const fs::path& file, bool followLink) {
  Identity identity{Entry(file)};
  struct stat status {};
  // With lstat a link is not a regular file, so its inode stays 0 and only its place counts, as
  // fits an output that replaces the link.
  if ((followLink ? ::stat : ::lstat)(file.c_str(), &status) == 0 && S_ISREG(status.st_mode)) {
    identity.device = status.st_dev;
    identity.inode = status.st_ino;
  }
  return identity;
}

// The show's files as the show reaches them, and where a link at one leads.
std::vector<Identity> InputsOf(const Options& options) {
  fs::path folder = options.dir.empty() ? DataFolder() : options.dir;
  std::vector<Identity> inputs;
  for (std::string_view name : intro::ShowFiles()) {
    fs::path file = folder / name;
    // The entry is the place in the show's folder, while device and inode, through stat, are those
    // of the file a link there leads to.
    inputs.push_back(IdentityOf(file, true));
    std::error_code error;
    if (fs::is_symlink(file, error)) inputs.push_back({fs::weakly_canonical(file, error)});
  }
  return inputs;
}

std::optional<std::string> Unwritable(const Output& output) {
  const fs::path& file = output.file;
  fs::path folder = FolderOf(file);
  struct stat status {};
  if (!file.has_filename() || file.filename() == "." || file.filename() == "..") return "no file named";
  if (::stat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) return "no such folder";
  // Making a new name in a folder takes both rights, writing and searching.
  if (::access(folder.c_str(), W_OK | X_OK) != 0) return "the folder is not writable";
  // The folder has passed by now, so a failed lstat is taken as a name still free.
  if (::lstat(file.c_str(), &status) != 0) return std::nullopt;
  if (S_ISDIR(status.st_mode)) return "it is a folder";
  if (S_ISLNK(status.st_mode))
    return output.log ? std::optional<std::string>("it is a link: name the file itself") : std::nullopt;
  if (!S_ISREG(status.st_mode)) return "it is not a regular file";
  // Asked for replaced files as well as logs: a read-only file is refused even in a writable
  // folder.
  if (::access(file.c_str(), W_OK) != 0) return "the file is not writable";
  return std::nullopt;
}

}  // namespace

std::optional<std::string> RefusedOutput(const Options& options) {
  std::vector<Output> outputs = OutputsOf(options);
  std::vector<Identity> inputs = InputsOf(options);
  // Looked up, not compared pairwise: thousands of screenshots are checked at once.
  std::map<fs::path, std::string> byEntry;
  std::map<std::pair<dev_t, ino_t>, std::string> byInode;
  for (const Output& output : outputs) {
    std::string named = output.flag + " cannot write '" + output.file.string() + "': ";
    if (auto why = Unwritable(output)) return named + *why;
    Identity identity = IdentityOf(output.file, false);
    for (const Identity& input : inputs)
      if (identity.Same(input)) return named + "it is one of the show's files";
    auto entry = byEntry.try_emplace(identity.entry, output.flag);
    if (!entry.second) return named + entry.first->second + " writes it too";
    // New files and links all have device and inode 0; without this skip the second of them would
    // clash with the first in byInode.
    if (identity.inode == 0) continue;
    auto inode = byInode.try_emplace({identity.device, identity.inode}, output.flag);
    if (!inode.second) return named + inode.first->second + " writes it too";
  }
  return std::nullopt;
}

}  // namespace host
