#include "platform/files.h"

#include <gtest/gtest.h>

#include <fstream>

#include "tests/support/booted_machine.h"

namespace {

namespace fs = std::filesystem;
using testing_support::BootedMachine;
using testing_support::EndOf;
using testing_support::FastMachine;

class Files : public ::testing::Test {
 protected:
  void SetUp() override {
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
  EXPECT_EQ(FilePosition(file), 0);
  CloseFile(file);
}

TEST_F(Files, ReadsAreSequentialLittleEndianAndStopAtTheEnd) {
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
  EXPECT_FALSE(fs::exists(dir.parent_path() / "escape"));
}

TEST_F(Files, ADirectoryIsNoFile) {
  fs::create_directory(dir / "rumble.wav");
  EXPECT_EQ(EndOf([] { OpenFile("rumble.wav"); }).reason, EndReason::Fatal);
}

}  // namespace
