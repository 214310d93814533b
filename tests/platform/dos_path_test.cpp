// DOS paths to host paths: drives, relative paths, case and trailing blanks; and DOS's
// wildcard rule for search names.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "harness/fakes.h"
#include "harness/scenario.h"
#include "platform/dos.h"
#include "platform/dos_find.h"

namespace electa::platform {
namespace {

using testing::TempFolder;
using testing::TestPc;

void Touch(const std::string& path) {
  std::ofstream(path) << "x";
}

// The temporary folder as DOS names it on C: (which is the host's "/"), in capitals.
std::string DosNameOf(const std::string& host_folder) {
  std::string name = "C:" + host_folder;
  for (char& c : name)
    c = c == '/' ? '\\' : char(toupper(static_cast<unsigned char>(c)));
  return name;
}

class DosPathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directory(folder.File("sub"));
    Touch(folder.File("door.sys"));
    Touch(folder.File("sub/FILE.DAT"));
    Touch(folder.File("Data"));
    Touch(folder.File("data"));
    MachineConfig config;
    config.working_folder = folder.path();
    config.drives = {{'D', folder.File("sub")}};
    pc.Build(config);
  }
  Dos& dos() { return pc.machine->dos(); }

  TempFolder folder;
  TestPc pc;
};

TEST_F(DosPathTest, MapsDosPathsToHostPaths) {
  const std::string base = folder.path().substr(folder.path().rfind('/') + 1);
  const struct {
    std::string dos_path;
    std::string host_path;  // relative to the temporary folder
  } cases[] = {
      {"DOOR.SYS", "door.sys"},  // case of the file on disk
      {"door.sys", "door.sys"},
      {"NEW.Txt", "NEW.Txt"},                // a new file keeps the case it was given
      {"sub\\file.dat", "sub/FILE.DAT"},     // backslash
      {"SUB/File.Dat", "sub/FILE.DAT"},      // slash
      {"sub \\FILE.DAT  ", "sub/FILE.DAT"},  // blanks ending a component are dropped
      {".\\sub\\.\\FILE.DAT", "sub/FILE.DAT"},
      {"..\\" + base + "\\DOOR.SYS", "door.sys"},             // ".." from the working folder
      {"C:DOOR.SYS", "door.sys"},                             // C:'s current directory
      {DosNameOf(folder.path()) + "\\DOOR.SYS", "door.sys"},  // from C:'s root
      {"D:\\FILE.DAT", "sub/FILE.DAT"},                       // a mapped drive
      {"d:file.dat", "sub/FILE.DAT"},                         // relative on another drive: its root
      {"D:\\..\\door.sys", "sub/door.sys"},                   // ".." stays inside the drive
      {"data", "data"},                                       // an exact match wins
      {"DATA", "Data"},                                       // else the first in sorted order
      {"sub\\", "sub"},                     // a trailing separator names the folder
      {"SUB\\\\FILE.DAT", "sub/FILE.DAT"},  // repeated separators are one
      {"sub//file.dat", "sub/FILE.DAT"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(dos().HostPath(c.dos_path), folder.File(c.host_path)) << c.dos_path;
  }
  // A leading separator without a drive starts at the current drive's root.
  EXPECT_EQ(dos().HostPath("\\"), "/");
}

TEST_F(DosPathTest, UnmappablePathsGiveDosErrors) {
  const struct {
    std::string dos_path;
    int error;
  } cases[] = {
      {"Q:\\DOOR.SYS", dos_error::kInvalidDrive},
      {"NOWHERE\\DOOR.SYS", dos_error::kPathNotFound},
      {"DOOR.SYS\\X", dos_error::kPathNotFound},  // a file is no folder
      {"MISSING.TXT", dos_error::kFileNotFound},
      {"SUB", dos_error::kAccessDenied},  // a folder opened as a file
  };
  for (const auto& c : cases) {
    int handle = -1;
    EXPECT_EQ(dos().Open(c.dos_path, OpenMode::kRead, handle), c.error) << c.dos_path;
  }
  EXPECT_EQ(dos().HostPath("Q:\\DOOR.SYS"), "");
  EXPECT_EQ(dos().HostPath("NOWHERE\\DOOR.SYS"), "");
}

TEST(DosPathWorkingFolder, EmptyIsTheProcessCurrentDirectory) {
  TempFolder folder;
  Touch(folder.File("here.txt"));
  const auto saved = std::filesystem::current_path();
  std::filesystem::current_path(folder.path());
  TestPc pc;
  pc.Build();
  const std::string mapped = pc.machine->dos().HostPath("HERE.TXT");
  std::filesystem::current_path(saved);
  EXPECT_EQ(std::filesystem::path(mapped), std::filesystem::canonical(folder.File("here.txt")));
}

// The process's directory is asked for once; when the folder is renamed during the call, its
// files are still found where the folder has gone.
TEST(DosPathWorkingFolder, FollowsTheProcessDirectoryRenamed) {
  TempFolder folder;
  std::filesystem::create_directory(folder.File("before"));
  Touch(folder.File("before/here.txt"));
  const auto saved = std::filesystem::current_path();
  std::filesystem::current_path(folder.File("before"));
  TestPc pc;
  pc.Build();
  const std::string first = pc.machine->dos().HostPath("HERE.TXT");
  std::filesystem::rename(folder.File("before"), folder.File("after"));
  const std::string known = pc.machine->dos().HostPath("HERE.TXT");
  const std::string unknown = pc.machine->dos().HostPath("NEW.TXT");
  std::filesystem::current_path(saved);
  const auto after = std::filesystem::canonical(folder.File("after"));
  EXPECT_EQ(std::filesystem::path(first), after.parent_path() / "before" / "here.txt");
  EXPECT_EQ(std::filesystem::path(known), after / "here.txt");
  EXPECT_EQ(std::filesystem::path(unknown), after / "NEW.TXT");
}

// Nodes share the door's folder: a file another node makes after the door looked for it and
// found none is found the next time the door looks, by any case.
TEST_F(DosPathTest, FindsAFileMadeSinceTheLastLook) {
  const struct {
    const char* asked;
    const char* made;
  } cases[] = {
      {"ELECTA.USR", "ELECTA.USR"},
      {"ELECTA.USR", "electa.usr"},
      {"electa.dat", "ELECTA.dat"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.made);
    int handle = -1;
    ASSERT_EQ(dos().Open(c.asked, OpenMode::kRead, handle), dos_error::kFileNotFound);
    ASSERT_EQ(dos().CheckWritable(c.asked), dos_error::kNone);
    Touch(folder.File(c.made));
    EXPECT_EQ(dos().HostPath(c.asked), folder.File(c.made));
    ASSERT_EQ(dos().Open(c.asked, OpenMode::kRead, handle), dos_error::kNone);
    dos().Close(handle);
    std::filesystem::remove(folder.File(c.made));
  }
}

TEST(DosNameMatches, FollowsDosWildcards) {
  const struct {
    const char* pattern;
    const char* name;
    bool matches;
  } cases[] = {
      {"*.*", "ELECTA.USR", true},
      {"*.*", "README", true},  // no extension
      {"*", "electa.dat", true},
      {"*.USR", "electa.usr", true},  // without regard to case
      {"*.USR", "electa.dat", false},
      {"ELECTA.*", "ELECTA", true},
      {"ELECTA.", "ELECTA", true},
      {"ELECTA.", "ELECTA.DAT", false},
      {"DOOR.SY?", "DOOR.SYS", true},
      {"DOOR.SY?", "DOOR.SY", true},    // '?' also stands for nothing at the end
      {"DOOR?.SYS", "DOOR.SYS", true},  // and before the dot
      {"DOOR?.SYS", "DOOR1.SYS", true},
      {"D?OR.SYS", "DOR.SYS", false},  // but not in the middle
      {"DOOR.SYS", "DOOR.SYS", true},
      {"A*Z", "ABCZ", true},
      {"A*Z", "ABC", false},
      {"voters-list.*", "VOTERS-LIST.TXT", true},  // host names are not cut to 8.3
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DosNameMatches(c.pattern, c.name), c.matches) << c.pattern << " ~ " << c.name;
  }
}

}  // namespace
}  // namespace electa::platform
