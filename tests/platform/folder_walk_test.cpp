// The one walk to a file the program writes: folders one at a time, the program's own and
// root's links followed, another user's refused at any depth.
#include "platform/folder_walk.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "harness/scenario.h"

namespace electa::platform {
namespace {

using testing::TempFolder;

// The files handed over below get these ids by number, so no account with them has to exist; the
// owner only has to differ from the test's own user.
constexpr uid_t kStranger = 61003;
constexpr gid_t kStrangers = 61009;

TEST(FolderWalk, OwnLinksAreFollowedToTheFolderAndNameTheyFinallyName) {
  TempFolder temp;
  std::filesystem::create_directories(temp.File("real/sub"));
  // A relative target is read from the folder that holds the link, not from the working folder:
  // "real" here, and "sub/tally" below from inside real.
  std::filesystem::create_directory_symlink("real", temp.File("up"));
  std::filesystem::create_symlink("sub/tally", temp.File("real/link"));
  const struct {
    std::string path;
    bool follow_last;
    std::string folder, name;
  } kCases[] = {
      {temp.File("up/sub/tally"), true, temp.File("real/sub"), "tally"},
      {temp.File("up/link"), true, temp.File("real/sub"), "tally"},  // to a file not yet there
      {temp.File("up/link"), false, temp.File("real"), "link"},
      {temp.File("real/sub/../sub/./tally"), true, temp.File("real/sub"), "tally"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.path);
    WalkedPath walked;
    // For up/link the walk turns up into real, then link into sub/tally, and ends at real/sub with
    // the name tally.
    ASSERT_EQ(walked.Walk(c.path, c.follow_last), 0);
    EXPECT_EQ(walked.folder_path(), c.folder);
    EXPECT_EQ(walked.name(), c.name);
    struct stat by_fd, by_path;
    ASSERT_EQ(fstat(walked.folder(), &by_fd), 0);
    ASSERT_EQ(stat(c.folder.c_str(), &by_path), 0);
    EXPECT_EQ(by_fd.st_ino, by_path.st_ino) << "the folder's own descriptor";
  }
  WalkedPath walked;
  EXPECT_EQ(walked.Walk(temp.File("real/missing/tally"), true), ENOENT);
  // The trailing slash leaves no file name to hand back, so an existing folder still fails.
  EXPECT_EQ(walked.Walk(temp.File("real/"), true), EISDIR);
  temp.WriteFile("file", "x");
  EXPECT_EQ(walked.Walk(temp.File("file/tally"), true), ENOTDIR);
}

TEST(FolderWalk, AnotherUsersLinkIsRefusedAtAnyDepthAndNamed) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to make another user's link";
  TempFolder temp;
  std::filesystem::create_directory(temp.File("real"));
  std::filesystem::create_directory_symlink(temp.File("real"), temp.File("his"));
  std::filesystem::create_symlink(temp.File("real/tally"), temp.File("his_file"));
  std::filesystem::create_directory_symlink("his", temp.File("mine"));  // mine, to his
  // lchown changes the link itself. chown would follow it, giving away real for the first and
  // failing on the second, whose target was never made.
  for (const char* link : {"his", "his_file"})
    ASSERT_EQ(lchown(temp.File(link).c_str(), kStranger, kStrangers), 0);
  const struct {
    std::string path;
    bool follow_last;
    std::string refused;  // empty: walked
  } kCases[] = {
      {temp.File("his/tally"), true, temp.File("his")},
      {temp.File("mine/tally"), true, temp.File("his")},
      {temp.File("his_file"), true, temp.File("his_file")},
      {temp.File("his_file"), false, ""},  // left for an open with O_NOFOLLOW to refuse
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.path);
    WalkedPath walked;
    // For mine/tally the walk passes mine, since this user owns it, and stops at his, so the link
    // named is the one refused and not the one the path began with.
    const int e = walked.Walk(c.path, c.follow_last);
    EXPECT_EQ(e, c.refused.empty() ? 0 : EACCES);
    EXPECT_EQ(walked.refused_link(), c.refused);
  }
}

}  // namespace
}  // namespace electa::platform
