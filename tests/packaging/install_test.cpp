// Installs this build tree into a temporary prefix, as `cmake --install` does
// for a user, and checks what lands there and that the installed program runs.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "host/modules/png_module.h"
#include "host/modules/video_module.h"
#include "host/modules/window_module.h"
#include "tests/support/capture.h"

namespace {

using testing_support::ReadWholeFile;

namespace fs = std::filesystem;

// system() gives back a wait status that holds the exit code in its second byte, so an exit of 69
// arrives as 69 * 256 = 17664. WEXITSTATUS turns it back into the plain 69 the tests compare with.
// The command goes through a shell, so `&&`, pipes and redirections work in it.
int Shell(const std::string& command) { return WEXITSTATUS(std::system(command.c_str())); }

const std::string kAppId = "org.example.vorl.Intro";
const int kIconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

// Relative to the prefix, so the expected list and the icon test name the same file: 48 gives
// share/icons/hicolor/48x48/apps/org.example.vorl.Intro.png.
std::string IconFile(int size) {
  std::string side = std::to_string(size);
  return "share/icons/hicolor/" + side + "x" + side + "/apps/" + kAppId + ".png";
}

// Every file the install makes, and the source each copied one must equal.
std::map<std::string, std::string> Expected() {
  // An empty source means that only the file's presence is checked here, since it is built or
  // compressed rather than copied. The sources are relative paths, so the tests have to run from
  // the top of the source tree.
  std::map<std::string, std::string> files{
      {"bin/vorl-intro", ""},
      {"lib/vorl-intro/vorl-intro-window.so", ""},
      {"lib/vorl-intro/vorl-intro-window-video.so", ""},
      {"lib/vorl-intro/vorl-intro-video.so", ""},
      {"lib/vorl-intro/vorl-intro-png.so", ""},
      {"share/vorl-intro/kr-z12.gif", "data/kr-z12.gif"},
      {"share/vorl-intro/rumble.wav", "data/rumble.wav"},
      {"share/man/man6/vorl-intro.6.gz", ""},
      {"share/applications/" + kAppId + ".desktop", ""},
      {"share/metainfo/" + kAppId + ".metainfo.xml", "packaging/" + kAppId + ".metainfo.xml"},
      {"share/doc/vorl-intro/changelog.gz", ""},
      {"share/doc/vorl-intro-video/changelog.gz", ""},
      {"share/doc/vorl-intro-video/copyright", "packaging/copyright"},
      {"share/doc/vorl-intro/README.md", "README.md"},
      {"share/doc/vorl-intro/LICENSE", "LICENSE"},
      {"share/doc/vorl-intro/NOTICE", "NOTICE"},
      {"share/doc/vorl-intro/copyright", "packaging/copyright"},
  };
  for (int size : kIconSizes) files[IconFile(size)] = "";
  return files;
}

// The install follows a build of the program's target alone, as ./run-show makes: the
// files only an install needs (icons, compressed pages) are made afresh by it first.
class Installed : public ::testing::Test {
 protected:
  // Runs once for the whole suite, so every test sees the same installed tree and must leave it as
  // it is; a test that needs another layout makes its own copy beside it. The process number in
  // the name keeps test programs running at the same time apart.
  static void SetUpTestSuite() {
    prefix = fs::temp_directory_path() / ("vorl-install-" + std::to_string(::getpid()));
    fs::remove_all(prefix);
    const std::string build = VORL_BUILD_DIR, cmake = CMAKE_COMMAND;
    // Without these removals, icons and a compressed page left by an earlier build could hide an
    // install that no longer makes them.
    fs::remove_all(build + "/packaging/icons");
    fs::remove(build + "/packaging/vorl-intro.6.gz");
    // The `&&` skips the install when the build fails, and either failure ends up in `status`.
    // Only standard output is discarded, so the error messages still reach the test log.
    status = Shell(cmake + " --build " + build + " --target vorl-intro >/dev/null && " + cmake +
                   " --install " + build + " --prefix " + prefix.string() + " >/dev/null");
  }
  static void TearDownTestSuite() { fs::remove_all(prefix); }
  // A fatal failure in SetUp keeps the test body from running, so a broken install is reported as
  // such and not as a row of missing files. `status` starts at -1, which counts as failed until
  // the install has run.
  void SetUp() override { ASSERT_EQ(status, 0) << "building vorl-intro, then cmake --install, failed"; }

  // Runs the installed program in a folder of its own; its standard error is in `err`.
  int RunFromAnotherFolder(const fs::path& program, const std::string& args) {
    // The folder lies beside the prefix, not in it, so what the program writes cannot turn up in
    // the list of installed files.
    fs::path folder = prefix.parent_path() / (prefix.filename().string() + "-elsewhere");
    fs::remove_all(folder);
    fs::create_directories(folder);
    // Relative names in `args`, such as t.jsonl, land in this folder, which is why both outputs
    // are read into members before it is removed.
    int result = Shell("cd " + folder.string() + " && " + program.string() + " " + args + " 2>err");
    err = ReadWholeFile(folder / "err");
    timeline = ReadWholeFile(folder / "t.jsonl");
    fs::remove_all(folder);
    return result;
  }

  static inline fs::path prefix;
  static inline int status = -1;
  std::string err, timeline;
};

// Comparing two whole sets catches a stray file as well as a missing one. Directories are left out
// of the listing, so an empty one would go unnoticed.
TEST_F(Installed, EveryFileInItsPlaceAndNothingElse) {
  std::set<std::string> found;
  for (const auto& entry : fs::recursive_directory_iterator(prefix))
    if (!entry.is_directory()) found.insert(fs::relative(entry.path(), prefix).string());
  std::set<std::string> expected;
  for (const auto& [file, source] : Expected()) {
    expected.insert(file);
    if (!source.empty()) {
      EXPECT_EQ(ReadWholeFile(prefix / file), ReadWholeFile(source)) << file << " differs from " << source;
    }
  }
  EXPECT_EQ(found, expected);
  // The sets hold names only, so the permission to execute needs a check of its own.
  EXPECT_EQ(::access((prefix / "bin/vorl-intro").c_str(), X_OK), 0);
}

TEST_F(Installed, IconsHaveTheirSizesAndTheDesktopEntryNamesThem) {
  for (int size : kIconSizes) {
    // libpng's simplified reader wants the struct zeroed and its version set before the first
    // call, or it refuses to read. Only the header is needed for size and format; as the pixels
    // are never read, png_image_free has to release what the reader holds.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, (prefix / IconFile(size)).c_str())) << size;
    EXPECT_EQ(image.width, static_cast<unsigned>(size));
    EXPECT_EQ(image.height, static_cast<unsigned>(size));
    EXPECT_TRUE(image.format & PNG_FORMAT_FLAG_ALPHA) << size;
    png_image_free(&image);
  }
  fs::path entry = prefix / ("share/applications/" + kAppId + ".desktop");
  EXPECT_EQ(Shell("desktop-file-validate " + entry.string()), 0)
      << "desktop-file-validate (desktop-file-utils)";
  std::string text = ReadWholeFile(entry);
  // The newlines on both sides make this a match of the whole line: `Exec=vorl-intro --headless`
  // would fail. The icon is named without folder or extension, as a lookup in the icon theme
  // expects, and equals the stem of the installed PNG files.
  EXPECT_NE(text.find("\nExec=vorl-intro\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nIcon=" + kAppId + "\n"), std::string::npos) << text;
}

TEST_F(Installed, ManPageIsTheBuiltOneCompressedWithoutNameOrTime) {
  fs::path page = prefix / "share/man/man6/vorl-intro.6.gz";
  std::string bytes = ReadWholeFile(page);
  // The fixed part of a gzip header is ten bytes long, so this guards the indexing below: byte 3
  // holds the flags, where 0x08 announces a file name, and bytes 4 to 7 hold the time, zero when
  // there is none.
  ASSERT_GE(bytes.size(), 10u);
  EXPECT_EQ(bytes.substr(4, 4), std::string(4, '\0')) << "a time in the gzip header";
  EXPECT_EQ(bytes[3] & 0x08, 0) << "a file name in the gzip header";
  // A pipeline's status is that of its last command, so this is the result of cmp: 0 only when the
  // unpacked page equals the built one byte for byte.
  EXPECT_EQ(Shell("gzip -dc " + page.string() + " | cmp -s - " VORL_BUILD_DIR "/packaging/vorl-intro.6"), 0);
}

TEST_F(Installed, ProgramFindsItsDataFromAnotherFolder) {
  // The working folder starts out empty, so the show's data cannot come from there.
  ASSERT_EQ(RunFromAnotherFolder(prefix / "bin/vorl-intro", "--headless --timeline t.jsonl"), 0) << err;
  EXPECT_NE(timeline.find("\"reason\":\"normal\",\"status\":0"), std::string::npos) << timeline;
}

// The window host, the video export and the PNG writer come as modules, loaded where the program looks for
// them.
TEST_F(Installed, HostModulesLoadWithTheirLibrariesAndHaveTheirEntries) {
  const std::pair<const char*, const char*> modules[] = {
      {"vorl-intro-window.so", host::kWindowEntryName},
      {"vorl-intro-window-video.so", host::kWindowEntryName},
      {"vorl-intro-video.so", host::kVideoEntryName},
      {"vorl-intro-png.so", host::kPngEntryName}};
  for (auto [file, entry] : modules) {
    fs::path module = prefix / "lib/vorl-intro" / file;
    // RTLD_NOW resolves the functions a module needs at once, so a missing library or symbol fails
    // here and not at a first call. RTLD_LOCAL keeps the modules' symbols apart, which matters as
    // both window modules are asked for the same entry name.
    void* loaded = dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(loaded, nullptr) << dlerror();
    EXPECT_NE(dlsym(loaded, entry), nullptr) << file << ": " << dlerror();
  }
}

TEST_F(Installed, WithoutItsDataFolderTheProgramSaysWhereItLooked) {
  // Only the program is copied, so the data folder expected in the message, share/vorl-intro
  // beside this bin, follows from where the program lies and not from the prefix it was installed
  // to.
  fs::path bare = prefix.string() + "-bare";
  fs::create_directories(bare / "bin");
  fs::copy_file(prefix / "bin/vorl-intro", bare / "bin/vorl-intro");
  int result = RunFromAnotherFolder(bare / "bin/vorl-intro", "--headless");
  fs::remove_all(bare);
  EXPECT_NE(result, 0);
  EXPECT_NE(err.find((bare / "share/vorl-intro").string()), std::string::npos) << err;
  EXPECT_NE(err.find("--dir DIR"), std::string::npos) << err;
}

// The main package alone: the video export's modules are not there, and the program says
// which package brings them, in the window as headless, before the show starts.
TEST_F(Installed, WithoutTheVideoPackageARecordingNamesIt) {
  fs::path main = prefix.string() + "-main";
  fs::remove_all(main);
  // A full copy, because removing the modules from the shared prefix would break the other tests
  // of the suite.
  fs::copy(prefix, main, fs::copy_options::recursive);
  for (const char* module : {"vorl-intro-video.so", "vorl-intro-window-video.so"})
    fs::remove(main / "lib/vorl-intro" / module);
  // With an empty first part, `env` simply starts the program; the second run leaves out
  // --headless and names a display instead, so it takes the window's path.
  const std::pair<const char*, const char*> runs[] = {{"", "--headless"}, {"DISPLAY=:99", ""}};
  for (auto [env, args] : runs) {
    std::string command =
        "cd " + main.string() + " && env " + env + " bin/vorl-intro " + args + " --record-video v.mkv 2>err";
    EXPECT_EQ(Shell(command), 69) << command;
    std::string said = ReadWholeFile(main / "err");
    // The whole of standard error is compared, so a complaint about the display, or a second line,
    // fails the test too.
    EXPECT_EQ(
        said,
        "vorl-intro: cannot write videos (the video export is the package vorl-intro-video: install it)\n")
        << command;
    EXPECT_FALSE(fs::exists(main / "v.mkv"));
  }
  fs::remove_all(main);
}

// The README's command from another folder: the caller's relative paths and
// outputs stay the caller's, and every argument reaches the program.
TEST(RunShow, FromAnotherFolderKeepsItsPathsAndPassesEveryArgument) {
  // Made absolute before the command changes folder, as a relative path would then no longer lead
  // to the script.
  fs::path script = fs::absolute("run-show");
  fs::path folder = fs::temp_directory_path() / ("vorl-run-show-" + std::to_string(::getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder / "dos");
  // The copy has a name that exists only in the caller's folder, so `--dir dos` works only if it
  // is resolved from there.
  for (const auto& file : fs::directory_iterator("data")) fs::copy(file.path(), folder / "dos");
  std::string run = "cd " + folder.string() + " && VORL_NO_INSTALL=1 " + script.string() + " --headless ";
  EXPECT_EQ(Shell(run + "--dir dos --screenshot 1=a.png --timeline t.jsonl 2>err"), 0)
      << ReadWholeFile(folder / "err");
  EXPECT_TRUE(fs::exists(folder / "a.png"));
  EXPECT_NE(ReadWholeFile(folder / "t.jsonl").find("\"reason\":\"normal\""), std::string::npos);
  // With the copy gone and no --dir given, the second run has to find the data by itself.
  fs::remove_all(folder / "dos");
  EXPECT_EQ(Shell(run + "--speed max 2>err"), 0)
      << "the build tree's data folder: " << ReadWholeFile(folder / "err");
  fs::remove_all(folder);
}

// A folder of commands for the install step: the real bash, grep and cat, and `id` and
// the package tools as the case has them.
fs::path CommandsFolder(const fs::path& bin, bool apt, const std::string& uid) {
  // With `apt`, dpkg-query fails for whatever package it is asked about, and apt-get prints a line
  // that would show up in the standard output the test wants empty. Without it neither command
  // exists. There is never a `sudo` here.
  fs::create_directories(bin);
  for (const char* tool : {"bash", "grep", "cat"}) fs::create_symlink(fs::path("/bin") / tool, bin / tool);
  std::map<std::string, std::string> fakes{{"id", "echo " + uid}};
  if (apt) fakes.insert({{"dpkg-query", "exit 1"}, {"apt-get", "echo apt-get ran; exit 1"}});
  for (const auto& [name, body] : fakes) {
    // The unnamed stream is closed at the end of this statement, so the script is complete before
    // anything runs it.
    std::ofstream(bin / name) << "#!/bin/bash\n" << body << "\n";
    fs::permissions(bin / name, fs::perms::owner_all);
  }
  return bin;
}

// Where the install step cannot install (no apt, or neither root nor sudo), it names the
// packages and what to do, or is skipped when asked.
TEST(InstallDeps, WhereItCannotInstallItNamesThePackagesOrSkipsWhenAsked) {
  fs::path work = fs::temp_directory_path() / ("vorl-install-deps-" + std::to_string(::getpid()));
  // `uid` is what the fake `id` prints, "0" for root; `settings` is empty or one variable for the
  // environment; `said` lists pieces that standard error must contain.
  struct Case {
    bool apt;
    std::string uid, settings, args;
    int status;
    std::vector<std::string> said;
  } cases[] = {
      {false, "0", "", "build", 69, {"no apt", "VORL_NO_INSTALL=1", "libsdl2-dev", "libcli11-dev"}},
      {false, "0", "VORL_NO_INSTALL=1", "test", 0, {}},
      {false, "0", "", "--no-install build", 0, {}},
      {false, "0", "", "frobnicate", 64, {"usage"}},
      {true, "1000", "", "test", 69, {"not root and no sudo", "apt-get install build-essential", "lintian"}},
      {true, "1000", "VORL_NO_INSTALL=1", "build", 0, {"not installing", "libsdl2-dev"}},
  };
  for (const Case& c : cases) {
    // Each case starts from an empty folder, since creating a symlink fails where the name is
    // already taken.
    fs::remove_all(work);
    fs::path bin = CommandsFolder(work / "bin", c.apt, c.uid);
    // `env -i` drops the caller's environment, so a VORL_NO_INSTALL set outside cannot change a
    // case, and the script finds commands only in the folder made above.
    std::string command = "env -i PATH=" + bin.string() + " " + c.settings +
                          " /bin/bash scripts/install-deps " + c.args + " 2>" + (work / "err").string() +
                          " >" + (work / "out").string();
    EXPECT_EQ(Shell(command), c.status) << command;
    std::string err = ReadWholeFile(work / "err");
    // A refusal to install has to be one single line; the usage message and the skip notice are
    // not held to that.
    if (c.status == 69) {
      EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << c.args << ": " << err;
    }
    for (const auto& text : c.said) EXPECT_NE(err.find(text), std::string::npos) << c.args << ": " << err;
    EXPECT_EQ(ReadWholeFile(work / "out"), "") << c.args;
  }
  fs::remove_all(work);
}

}  // namespace
