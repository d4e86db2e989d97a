// The program carries a C++ runtime of its own, apart from its modules': an
// exception that left a module's entry would end the program at once.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "tests/support/capture.h"

namespace {

namespace fs = std::filesystem;

TEST(ModuleEntry, AThrownErrorIsOneLineAndABadCommandLineNotAnAbort) {
  fs::path folder = fs::temp_directory_path() / ("vorl-module-boundary-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  fs::copy_file(VORL_BINARY, folder / "vorl-intro");
  fs::copy_file(THROWING_VIDEO_MODULE, folder / fs::path(THROWING_VIDEO_MODULE).filename());
  std::string command = (folder / "vorl-intro").string() + " --headless --dir data --record-video " +
                        (folder / "v.mkv").string() + " 2>&1; echo \"status $?\"";
  std::string said = testing_support::Capture(command);
  fs::remove_all(folder);
  EXPECT_EQ(said, "vorl-intro: the recording threw\nstatus 64\n");
}

}  // namespace
