#include "base/regular_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "harness/scenario.h"

namespace electa::base {
namespace {

// What a caller's lookup saw a moment ago stands in for the look before the open, never for
// the look at the descriptor: whatever was put at the name since is still refused, and a
// FIFO is never waited for.
TEST(OpenRegularFile, TakesAnEarlierLookButStillChecksWhatItOpened) {
  const testing::TempFolder folder;
  folder.WriteFile("file", "x");
  mkfifo(folder.File("fifo").c_str(), 0600);
  std::filesystem::create_directory(folder.File("folder"));
  std::filesystem::create_symlink(folder.File("fifo"), folder.File("link"));
  struct stat regular;
  ASSERT_EQ(lstat(folder.File("file").c_str(), &regular), 0);
  struct stat link;
  ASSERT_EQ(lstat(folder.File("link").c_str(), &link), 0);

  struct Case {
    const char* name;
    const struct stat* seen;  // what the earlier look said was there
    int flags;
    std::string kind;  // empty: opened
  };
  const Case cases[] = {
      {"file", &regular, O_RDONLY, ""},
      {"fifo", &regular, O_RDONLY, "a FIFO"},  // a FIFO put in the file's place
      {"fifo", &regular, O_WRONLY, "a FIFO"},  // with nobody reading it
      {"folder", &regular, O_RDONLY, "a folder"},
      {"link", &link, O_RDONLY, "a FIFO"},  // a link seen is looked through
      {"fifo", nullptr, O_RDONLY, "a FIFO"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + (c.seen ? " seen" : " not seen"));
    const LookedEntry seen = c.seen ? LookedAt(*c.seen) : LookedEntry{};
    std::string kind;
    const int fd =
        OpenRegularFile(folder.File(c.name), c.flags, 0, &kind, nullptr, c.seen ? &seen : nullptr);
    EXPECT_EQ(kind, c.kind);
    EXPECT_EQ(fd >= 0, c.kind.empty());
    if (fd >= 0) close(fd);
  }
}

// The descriptor keeps the status flags it was opened with, without the O_NONBLOCK that only
// the open had.
TEST(OpenRegularFile, LeavesTheFlagsAsAskedWithoutNonBlocking) {
  const testing::TempFolder folder;
  for (const int flags : {O_RDONLY | O_CREAT, O_WRONLY | O_APPEND | O_CREAT, O_RDWR | O_CREAT}) {
    SCOPED_TRACE(flags);
    const int fd = OpenRegularFile(folder.File("file"), flags, 0600);
    ASSERT_GE(fd, 0);
    const int got = fcntl(fd, F_GETFL);
    EXPECT_EQ(got & O_NONBLOCK, 0);
    EXPECT_EQ(got & O_APPEND, flags & O_APPEND);
    EXPECT_EQ(got & O_ACCMODE, flags & O_ACCMODE);
    EXPECT_NE(fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
    close(fd);
  }
}

}  // namespace
}  // namespace electa::base
