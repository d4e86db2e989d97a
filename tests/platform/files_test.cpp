/*
 * Checks how the program's file calls act on a real folder: what they read, what they create and
 * which names they refuse. The fixture makes a temporary folder and boots a machine on it;
 * OpenFile, ReadBytes and the other free functions take no machine, so one must be up before they
 * are called. Tests lay out files first, go through these calls, then look at the folder itself. A
 * refused name ends the program, and EndOf hands that end back as a value to compare.
 */
#include "platform/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <functional>

#include "tests/support/booted_machine.h"

namespace {

namespace fs = std::filesystem;
using testing_support::BootedMachine;
using testing_support::EndOf;
using testing_support::FastMachine;

class Files : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process number and test name together keep tests that run at the same time out of each
    // other's folder.
    dir = fs::temp_directory_path() / ("vorl-files-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    pc = std::make_unique<BootedMachine>(FastMachine(), platform::DosSettings{dir, {}});
  }
  void TearDown() override { fs::remove_all(dir); }
  void Put(const std::string& name, const std::string& bytes) {
    std::ofstream(dir / name, std::ios::binary) << bytes;
  }
  fs::path dir;
  std::unique_ptr<BootedMachine> pc;
};

TEST_F(Files, MissingNameIsCreatedEmptyAndReadsAsZeros) {
  FileNumber file = OpenFile("NEW.DAT");
  EXPECT_TRUE(fs::exists(dir / "NEW.DAT"));
  EXPECT_EQ(fs::file_size(dir / "NEW.DAT"), 0u);
  std::string buffer(6, ' ');
  ReadBytes(file, buffer);
  EXPECT_EQ(buffer, std::string(6, '\0'));
  EXPECT_EQ(ReadInt32(file), 0);
  // Reading past the end fills with zeros but does not move the position, so it is still 0 after
  // six bytes and an integer were asked for.
  EXPECT_EQ(FilePosition(file), 0);
  CloseFile(file);
}

TEST_F(Files, ReadsAreSequentialLittleEndianAndStopAtTheEnd) {
  // The bytes 01 02 give 0x0201, FE FF give -2 and the next four 0x40302010. That leaves only Z
  // for a buffer of four: the rest is zeros, and the position stops at 9, not 12.
  Put("a.bin", std::string("\x01\x02\xFE\xFF\x10\x20\x30\x40Z", 9));
  FileNumber file = OpenFile("a.bin");
  EXPECT_EQ(ReadInt16(file), 0x0201);
  EXPECT_EQ(ReadInt16(file), -2);
  EXPECT_EQ(ReadInt32(file), 0x40302010);
  std::string buffer(4, ' ');
  ReadBytes(file, buffer);
  EXPECT_EQ(buffer, std::string("Z\0\0\0", 4));
  EXPECT_EQ(FilePosition(file), 9);
  SetFilePosition(file, 2);
  EXPECT_EQ(ReadInt16(file), -2);
  CloseFile(file);
}

TEST_F(Files, ExistingFilesAreNeverWritten) {
  Put("keep.gif", "GIF87a");
  // For an ordinary user, an open that asks for write access would fail on this file.
  fs::permissions(dir / "keep.gif", fs::perms::owner_read);
  auto before = fs::last_write_time(dir / "keep.gif");
  FileNumber file = OpenFile("keep.gif");
  std::string buffer(6, ' ');
  ReadBytes(file, buffer);
  EXPECT_EQ(buffer, "GIF87a");
  CloseAllFiles();
  EXPECT_EQ(fs::last_write_time(dir / "keep.gif"), before);
  EXPECT_EQ(fs::file_size(dir / "keep.gif"), 6u);
}

TEST_F(Files, NamesStayInsideTheCurrentDirectory) {
  for (const char* name : {"../escape", "/etc/passwd", "sub/x", "", ".."}) {
    ProgramEnded end = EndOf([name] { OpenFile(name); });
    EXPECT_EQ(end.reason, EndReason::Fatal) << name;
  }
  // The first name would have landed here, one level above the folder.
  EXPECT_FALSE(fs::exists(dir.parent_path() / "escape"));
}

// Only a regular file is read: anything else is the fatal report, at once (a FIFO
// must not wait for a writer), and nothing is made where a link points.
TEST_F(Files, ANameThatIsNoRegularFileIsAnAccessErrorAndCreatesNothing) {
  // Holds the targets of the links, outside the name that is opened. `victim` is never made by the
  // test, so its appearance means that an open created a file through a link.
  fs::path elsewhere = dir / "elsewhere";
  fs::create_directory(elsewhere);
  ASSERT_EQ(::mkfifo((elsewhere / "fifo").c_str(), 0600), 0);
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> make;
  };
  const Case cases[] = {
      {"directory", [](const fs::path& at) { fs::create_directory(at); }},
      {"FIFO", [](const fs::path& at) { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); }},
      {"link to a device", [](const fs::path& at) { fs::create_symlink("/dev/null", at); }},
      {"dangling link", [&](const fs::path& at) { fs::create_symlink(elsewhere / "victim", at); }},
      {"link to a FIFO", [&](const fs::path& at) { fs::create_symlink(elsewhere / "fifo", at); }},
      {"link to a directory", [&](const fs::path& at) { fs::create_symlink(elsewhere, at); }},
      {"link to a dangling link",
       [&](const fs::path& at) {
         fs::create_symlink(elsewhere / "victim", elsewhere / "hop");
         fs::create_symlink(elsewhere / "hop", at);
       }},
      {"link to itself", [](const fs::path& at) { fs::create_symlink(at, at); }},
  };
  for (const auto& c : cases) {
    fs::path at = dir / "kr-z12.gif";
    c.make(at);
    ProgramEnded end = EndOf([] { OpenFile("kr-z12.gif"); });
    EXPECT_EQ(end.reason, EndReason::Fatal) << c.what;
    EXPECT_EQ(end.message, "Path/File access error (kr-z12.gif)") << c.what;
    EXPECT_EQ(end.HostStatus(), 2) << c.what;
    EXPECT_FALSE(fs::exists(elsewhere / "victim")) << c.what;
    // Removing a name that does not exist is no error, so this suits the cases without a hop.
    // Removing a link leaves its target, so the FIFO stays for later cases.
    fs::remove(elsewhere / "hop");
    fs::remove(at);
  }
}

TEST_F(Files, ALinkToARegularFileIsReadAsThatFileAndLeftWhole) {
  Put("target.wav", "RIFF....");
  fs::create_symlink(dir / "target.wav", dir / "rumble.wav");
  FileNumber file = OpenFile("rumble.wav");
  // The letters RIFF are 52 49 46 46 in hex, read with the lowest byte first.
  EXPECT_EQ(ReadInt32(file), 0x46464952);
  CloseAllFiles();
  EXPECT_EQ(fs::file_size(dir / "target.wav"), 8u);
}

}  // namespace
