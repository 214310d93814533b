// The built door against paths a hostile local user shaped and callers at the edge of the
// line: another user's link in the middle of a path the door writes, a bulletin or a lock he
// put where the door's belong, the poll's art linked to a file he may not read, a TMPDIR
// others may write, a vote typed just before the hang-up, and a file-size limit in the
// middle of a tally's write.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e/child_process.h"
#include "e2e/door_process.h"
#include "harness/scenario.h"
#include "poll/poll_definition.h"

namespace electa::testing {
namespace {

const char kOldTally[] = " 3\r\n 1\r\n 0\r\n 0\r\n";
const char kOldList[] = "ANN\r\n";
const char kSecret[] = "root only\n";
const char kRefusedLink[] = ": is another user's symbolic link; it is not followed";

// Ids of the test's own (root may take any): the user who plants things.
constexpr uid_t kStranger = 61003;
constexpr gid_t kStrangers = 61009;

std::string BallotFolder(const TempFolder& temp) {
  temp.WriteFile("ELECTA.DAT", kOldTally);
  temp.WriteFile("ELECTA.USR", kOldList);
  return temp.path();
}

// A file of root's that nobody else may read, in a folder of root's nobody else may enter,
// and a world-writable folder holding the stranger's link `via` to that folder.
struct RootsSecret {
  explicit RootsSecret(const TempFolder& temp) {
    std::filesystem::create_directory(temp.File("private"));
    chmod(temp.File("private").c_str(), 0700);
    secret = temp.File("private/secret");
    temp.WriteFile("private/secret", kSecret);
    chmod(secret.c_str(), 0600);
    std::filesystem::create_directory(temp.File("shared"));
    chmod(temp.File("shared").c_str(), 0777);
    via = temp.File("shared/via");
    std::filesystem::create_directory_symlink(temp.File("private"), via);
    EXPECT_EQ(lchown(via.c_str(), kStranger, kStrangers), 0);  // as he would have made it
  }
  std::string secret, via;
};

TEST(HostilePaths, AnotherUsersLinkInTheMiddleOfAPathTheDoorWritesIsNeverFollowed) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to make another user's link";
  const struct {
    const char* option;
    int exit_code;
    const char* said;  // before the path
  } kCases[] = {
      {"--log=", 2, "electa: --log="},
      {"--bulletin=", 0, "electa: bulletin not written: "},
      {"--screen-dump=", 0, "electa: --screen-dump="},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.option);
    TempFolder temp;
    const RootsSecret root(temp);
    const std::string folder = temp.File("door");
    std::filesystem::create_directory(folder);
    WriteFileAt(folder + "/ELECTA.DAT", kOldTally);
    const std::string through = root.via + "/secret";
    DoorSetup setup;
    setup.options = {std::string(c.option) + through};
    DoorProcess door(folder, "N1", "JOHN DOE", "2", setup);
    EXPECT_EQ(door.RunToEnd(30'000), c.exit_code) << door.Errors();
    const std::string errors = door.Errors();
    EXPECT_NE(errors.find(c.said), std::string::npos) << errors;
    EXPECT_NE(errors.find(root.via + kRefusedLink + "\n"), std::string::npos) << errors;
    EXPECT_EQ(ReadFileAt(root.secret), kSecret);
    size_t beside = 0;
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator(temp.File("private")))
      ++beside;
    EXPECT_EQ(beside, 1u) << "nothing was made beside it";
  }
}

TEST(HostilePaths, ABulletinOrALockAnotherUserPutThereIsRefusedWithALine) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to make another user's file";
  for (const char* planted : {"bulletin", "lock"}) {
    SCOPED_TRACE(planted);
    TempFolder temp;
    const std::string folder = BallotFolder(temp);
    const TempFolder text;  // the board's text folder, which others may write
    chmod(text.path().c_str(), 0777);
    const bool bulletin = std::string(planted) == "bulletin";
    const std::string path = bulletin ? text.File("CLUB.ANS") : temp.File("electa.lck");
    WriteFileAt(path, "his\r\n");
    chmod(path.c_str(), 0666);
    ASSERT_EQ(chown(path.c_str(), kStranger, kStrangers), 0);
    DoorSetup setup;
    if (bulletin) setup.options = {"--bulletin=" + path};
    DoorProcess door(folder, "N1", "JOHN DOE", "2", setup);
    EXPECT_EQ(door.RunToEnd(30'000), 0);
    const std::string refused = path + ": belongs to another user (uid " +
                                std::to_string(kStranger) + "); it is not used\n";
    EXPECT_NE(
        door.Errors().find(
            (bulletin ? "electa: bulletin not written: " : "electa: vote not stored: ") + refused),
        std::string::npos)
        << door.Errors();
    EXPECT_EQ(ReadFileAt(path), "his\r\n");
    // The lock was not taken, so the vote was not stored; the bulletin only stays his.
    EXPECT_EQ(ReadFileAt(folder + "/ELECTA.DAT"),
              bulletin ? " 3\r\n 2\r\n 0\r\n 0\r\n" : kOldTally);
  }
}

TEST(HostilePaths, ThePollsArtOrThePollThroughAnotherUsersLinkIsRefusedAtTheStart) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to make another user's link";
  for (const bool art : {true, false}) {
    SCOPED_TRACE(art ? "the art" : "the poll file");
    TempFolder temp;
    const std::string folder = BallotFolder(temp);
    const TempFolder polls;
    WriteFileAt(polls.File("secret"), kSecret);
    chmod(polls.File("secret").c_str(), 0600);
    polls.WriteFile("club.poll",
                    "title = Club Poll\nquestion = Where?\nprompt = Pick:\nchoice = Here\n"
                    "choice = There\n" +
                        std::string(art ? "art = club.ans\n" : ""));
    const std::string link = polls.File(art ? "club.ans" : "linked.poll");
    std::filesystem::create_symlink(polls.File(art ? "secret" : "club.poll"), link);
    ASSERT_EQ(lchown(link.c_str(), kStranger, kStrangers), 0);
    DoorSetup setup;
    setup.options = {"--poll=" + polls.File(art ? "club.poll" : "linked.poll")};
    DoorProcess door(folder, "N1", "JOHN DOE", "1", setup);
    EXPECT_EQ(door.RunToEnd(10'000), 2);
    const std::string errors = door.Errors();
    EXPECT_EQ(errors.rfind("electa: ", 0), 0u) << errors;
    EXPECT_NE(errors.find(link + kRefusedLink + "\n"), std::string::npos) << errors;
    EXPECT_EQ(CountLines(errors), 1);
    EXPECT_EQ(door.received, "");
  }
}

TEST(HostilePaths, APollFilesControlCharacterIsNamedNeverWrittenRaw) {
  TempFolder temp;
  temp.WriteFile("club.poll",
                 "title = Club Poll\nquestion = Where?\nprompt = Pick:\nchoice = Here\xC2\x9B"
                 "2J\nchoice = There\n");
  const Finished f = RunElecta({"--com=stdio", "--screen=none", "--poll=club.poll", "ELECTA.CFG"},
                               "", temp.path());
  EXPECT_EQ(f.code, 2);
  EXPECT_EQ(f.err, "electa: club.poll:4: a control character (U+009B) cannot be shown\n");
}

TEST(HostilePaths, LogonRefusesATmpdirOthersMayWriteWithoutTheStickyBit) {
  for (const mode_t mode : {mode_t(0777), mode_t(02775), mode_t(0770)}) {
    SCOPED_TRACE(mode);
    TempFolder temp, tmp("electa-tmp");
    chmod(tmp.path().c_str(), mode);
    temp.WriteFile("ELECTA.CFG", "DOOR.SYS\r\nTest BBS\r\nSam\r\nSysop\r\n");
    setenv("TMPDIR", tmp.path().c_str(), 1);
    const Finished f =
        RunElecta({"--com=stdio", "--screen=none", "--logon", "ELECTA.CFG"}, "", temp.path());
    unsetenv("TMPDIR");
    EXPECT_EQ(f.code, 2);
    EXPECT_EQ(f.err, "electa: --logon: " + tmp.path() +
                         " (TMPDIR) may be written by others and is not sticky (chmod +t); give "
                         "TMPDIR a folder only the door's user may write\n");
    EXPECT_EQ(f.out, "");
    EXPECT_EQ(tmp.Entries(), std::vector<std::string>{});
  }
}

TEST(HostilePaths, AVoteTypedJustBeforeTheHangUpIsCounted) {
  TempFolder temp;
  const std::string folder = BallotFolder(temp);
  const std::string log = folder + "/calls.log";
  constexpr int kCallers = 6;
  for (int i = 0; i < kCallers; ++i) {
    SCOPED_TRACE(i);
    DoorSetup setup;
    setup.options = {"--log=" + log};
    DoorProcess door(folder, "N1", "CALLER " + std::to_string(i), "2", setup);
    door.hold_vote = true;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!door.at_ballot() && std::chrono::steady_clock::now() < until && door.Serve(50)) {
    }
    ASSERT_TRUE(door.at_ballot()) << door.received;
    // 2, Enter and the line's end at once, as a caller who hangs up on pressing Enter.
    door.Vote();
    door.HangUp();
    EXPECT_EQ(door.RunToEnd(30'000), 0);
  }
  long counts[4] = {};
  ASSERT_TRUE(ReadCounts(ReadFileAt(folder + "/ELECTA.DAT"), counts));
  EXPECT_EQ(counts[1], 1 + kCallers);
  const std::string calls = ReadFileAt(log);
  EXPECT_EQ(CountLines(calls), kCallers);
  size_t voted = 0;
  for (size_t at = 0; (at = calls.find("ended=\"voted for 2\"", at)) != std::string::npos; ++at)
    ++voted;
  EXPECT_EQ(voted, size_t(kCallers)) << calls;
}

TEST(HostilePaths, AFileSizeLimitDuringTheTallysWriteLeavesNoScratchFileBehind) {
  TempFolder temp;
  const std::string folder = BallotFolder(temp);
  DoorSetup setup;
  setup.file_size_limit = 8;  // less than the new tally's 16 bytes
  DoorProcess door(folder, "N1", "JOHN DOE", "2", setup);
  door.RunToEnd(30'000);
  EXPECT_TRUE(door.voted());
  EXPECT_EQ(door.Wait(), 128 + SIGXFSZ);
  EXPECT_EQ(ReadFileAt(folder + "/ELECTA.DAT"), kOldTally);
  for (const std::string& name : temp.Entries())
    EXPECT_NE(name[0], '.') << "a scratch file stayed: " << name;
}

}  // namespace
}  // namespace electa::testing
