// The built door storing votes on real file systems as a board and a sysop set them up: a
// folder the board's user may not write, a full disk, a voter list another program keeps
// locked, links planted where a scratch file might go, files with their own owner and mode,
// a tally shared through links, a read-only tally, a drop file mounted on its own. Each case
// looks at what the caller got, the line on standard error, the files and the exit code.
// Mounts and other users need root: without it those cases say so and are skipped. Mounts
// are made in a mount namespace of the test's own, which goes with it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sched.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/door_process.h"
#include "harness/held_list.h"
#include "harness/poll_texts.h"
#include "harness/scenario.h"

namespace electa::testing {
namespace {

using Clock = std::chrono::steady_clock;

const char kSorry[] =
    "\x1b[1;31;40mSorry, your vote could not be stored. Please tell the sysop.\r\n";
const std::string kThanks = Shown(poll::kThanks);
const char kOldTally[] = " 3\r\n 1\r\n 0\r\n 0\r\n";
const char kOldList[] = "ANN\r\n";

double SecondsSince(Clock::time_point t) {
  return std::chrono::duration<double>(Clock::now() - t).count();
}

struct CallResult {
  int exit_code = -1;
  std::string received;
  std::string errors;
};

CallResult Call(const std::string& folder, const std::string& name, const std::string& choice,
                const DoorSetup& setup = {}) {
  DoorProcess door(folder, "N1", name, choice, setup);
  CallResult r;
  r.exit_code = door.RunToEnd(60'000);
  r.received = door.received;
  r.errors = door.Errors();
  return r;
}

void ExpectNotStored(const CallResult& r, const std::string& error_line) {
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_NE(r.received.find(kSorry), std::string::npos) << r.received;
  EXPECT_EQ(r.received.find(kThanks), std::string::npos);
  EXPECT_NE(r.received.find("Closing Door "), std::string::npos);
  EXPECT_NE(r.errors.find("electa: vote not stored: " + error_line + "\n"), std::string::npos)
      << r.errors;
}

struct Mode {
  uid_t uid;
  gid_t gid;
  mode_t mode;
  ino_t inode;
};

Mode ModeOf(const std::string& path) {
  struct stat st {};
  stat(path.c_str(), &st);
  return {st.st_uid, st.st_gid, mode_t(st.st_mode & 07777), st.st_ino};
}

bool IsLink(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// Root, in a mount namespace of this test's own; false with the reason when that cannot be.
bool PrivateMounts(std::string& why) {
  if (geteuid() != 0) {
    why = "needs root for mounts and other users";
    return false;
  }
  static bool done = false;
  if (!done && (unshare(CLONE_NEWNS) != 0 ||
                mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)) {
    why = std::string("cannot make a mount namespace: ") + strerror(errno);
    return false;
  }
  done = true;
  return true;
}

// The unprivileged user a board runs doors as.
bool Nobody(uid_t& uid, gid_t& gid, std::string& why) {
  if (geteuid() != 0) {
    why = "needs root to run the door as another user";
    return false;
  }
  const passwd* pw = getpwnam("nobody");
  if (pw == nullptr) {
    why = "no user nobody on this system";
    return false;
  }
  uid = pw->pw_uid;
  gid = pw->pw_gid;
  // The built program must lie where that user may reach it.
  const pid_t probe = fork();
  if (probe == 0) {
    if (setgid(gid) != 0 || setuid(uid) != 0) _exit(2);
    _exit(access(ELECTA_BINARY, X_OK) == 0 ? 0 : 1);
  }
  int status = 0;
  waitpid(probe, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    why = "user nobody cannot reach the built program";
    return false;
  }
  return true;
}

// A folder others may enter and read, unlike a test's temporary folder.
std::string OpenFolder(const TempFolder& temp, const std::string& name) {
  const std::string path = temp.File(name);
  std::filesystem::create_directories(path);
  chmod(temp.path().c_str(), 0755);
  chmod(path.c_str(), 0755);
  return path;
}

TEST(FileSystems, AFolderTheBoardsUserMayNotWriteIsSaidAtStartUpAndNoVoteIsThanked) {
  uid_t uid;
  gid_t gid;
  std::string why;
  if (!Nobody(uid, gid, why)) GTEST_SKIP() << why;
  TempFolder temp;
  const std::string folder = OpenFolder(temp, "door");  // root's, as after an install as root
  const std::string node = OpenFolder(temp, "node");    // root's too
  WriteFileAt(node + "/N1.SYS", DoorSysFor("JOHN DOE"));
  ASSERT_EQ(chown((node + "/N1.SYS").c_str(), uid, gid),
            0);  // the board's file, in a folder of its own
  chmod((node + "/N1.SYS").c_str(), 0600);
  DoorSetup setup{node, {}, true, true, uid, gid};
  const CallResult r = Call(folder, "JOHN DOE", "2", setup);
  ExpectNotStored(r, folder + "/electa.usr: Permission denied");
  // Said before the caller was served, who still saw the standing.
  EXPECT_EQ(r.errors.find("electa: votes cannot be stored: " + folder + ": Permission denied\n"),
            0u)
      << r.errors;
  EXPECT_NE(r.received.find("Total Votes:"), std::string::npos);
  EXPECT_TRUE(std::filesystem::is_empty(folder));
  // The drop file, which the door may write in a folder it may not, is written back in place.
  EXPECT_EQ(r.errors.find("Could not write"), std::string::npos) << r.errors;
  const Mode drop = ModeOf(node + "/N1.SYS");
  EXPECT_EQ(drop.uid, uid);
  EXPECT_EQ(drop.mode, 0600u);
  EXPECT_NE(ReadFileAt(node + "/N1.SYS").find("JOHN DOE"), std::string::npos);
}

// A small file system filled up but for `free_pages` pages.
class FullDisk {
 public:
  bool Mount(const std::string& at, std::string& why) {
    if (!PrivateMounts(why)) return false;
    std::filesystem::create_directories(at);
    if (mount("tmpfs", at.c_str(), "tmpfs", 0, "size=256k,mode=0755") != 0) {
      why = std::string("cannot mount a tmpfs: ") + strerror(errno);
      return false;
    }
    at_ = at;
    return true;
  }
  // Pages of filler until the disk is full, then `free_pages` of them away again.
  void Fill(int free_pages) {
    const std::string page(size_t(sysconf(_SC_PAGESIZE)), 'x');
    std::vector<std::string> fillers;
    for (int i = 0;; ++i) {
      const std::string path = at_ + "/filler" + std::to_string(i);
      const int fd = open(path.c_str(), O_WRONLY | O_CREAT, 0644);
      const bool whole = write(fd, page.data(), page.size()) == ssize_t(page.size());
      close(fd);
      if (!whole) {
        unlink(path.c_str());
        break;
      }
      fillers.push_back(path);
    }
    for (int i = 0; i < free_pages && !fillers.empty(); ++i) {
      unlink(fillers.back().c_str());
      fillers.pop_back();
    }
  }
  ~FullDisk() {
    if (!at_.empty()) umount2(at_.c_str(), MNT_DETACH);
  }

 private:
  std::string at_;
};

struct FullDiskCase {
  const char* when;
  int free_pages;  // the new tally takes one page, the name that goes past a page another
  const char* file;
};

TEST(FileSystems, ADiskFullDuringTheTallyOrTheAppendStoresNothingAndKeepsBothFilesWhole) {
  for (const FullDiskCase& c : {FullDiskCase{"during the tally", 0, "ELECTA.DAT"},
                                FullDiskCase{"during the append", 1, "ELECTA.USR"}}) {
    SCOPED_TRACE(c.when);
    TempFolder temp;
    const std::string node = OpenFolder(temp, "node");
    const std::string folder = temp.File("disk");
    FullDisk disk;
    std::string why;
    if (!disk.Mount(folder, why)) GTEST_SKIP() << why;
    // A list that ends three bytes short of a page: the next name goes past it.
    const std::string list = std::string(size_t(sysconf(_SC_PAGESIZE)) - 5, 'X') + "\r\n";
    WriteFileAt(folder + "/ELECTA.USR", list);
    WriteFileAt(folder + "/ELECTA.DAT", kOldTally);
    disk.Fill(c.free_pages);
    const CallResult r = Call(folder, "JOHN DOE", "2", DoorSetup{node});
    ExpectNotStored(r, folder + "/" + c.file + ": No space left on device");
    EXPECT_EQ(ReadFileAt(folder + "/ELECTA.USR"), list);  // no half name left behind
    EXPECT_EQ(ReadFileAt(folder + "/ELECTA.DAT"), kOldTally);
    for (const auto& entry : std::filesystem::directory_iterator(folder))
      EXPECT_NE(entry.path().filename().string()[0], '.') << "a scratch file stayed";
  }
}

enum class Holder { kReleasedAfterThreeSeconds, kForEver, kCallerHangsUp };

TEST(FileSystems, AVoterListAnotherProgramHoldsIsWaitedForTenSecondsAtMost) {
  for (Holder holder :
       {Holder::kReleasedAfterThreeSeconds, Holder::kForEver, Holder::kCallerHangsUp}) {
    SCOPED_TRACE(int(holder));
    TempFolder temp;
    const std::string folder = temp.path();
    WriteFileAt(folder + "/ELECTA.USR", kOldList);
    WriteFileAt(folder + "/ELECTA.DAT", kOldTally);
    HeldList held(folder + "/electa.lck");
    DoorProcess door(folder, "N1", "JOHN DOE", "2");
    const auto until = Clock::now() + std::chrono::seconds(20);
    while (!door.voted() && Clock::now() < until && door.Serve(50)) {
    }
    ASSERT_TRUE(door.voted()) << door.received;
    bool released = false, hung_up = false;
    Clock::time_point signalled;
    double noticed = -1;
    while (door.Serve(50) && Clock::now() < until) {
      const double waited = SecondsSince(door.voted_at);
      if (holder == Holder::kReleasedAfterThreeSeconds && !released && waited >= 3) {
        held.Release();
        released = true;
      }
      if (holder == Holder::kCallerHangsUp && !hung_up && waited >= 2) {
        kill(door.pid(), SIGHUP);
        signalled = Clock::now();
        hung_up = true;
      }
      if (hung_up && noticed < 0 && door.Errors().find("hung up") != std::string::npos)
        noticed = SecondsSince(signalled);
    }
    const double took = SecondsSince(door.voted_at);
    const int exit_code = door.Wait();
    EXPECT_EQ(exit_code, 0);
    const std::string errors = door.Errors();
    switch (holder) {
      case Holder::kReleasedAfterThreeSeconds:
        EXPECT_NE(door.received.find(kThanks), std::string::npos);
        EXPECT_EQ(ReadFileAt(folder + "/ELECTA.DAT"), " 3\r\n 2\r\n 0\r\n 0\r\n");
        EXPECT_EQ(ReadFileAt(folder + "/ELECTA.USR"), "ANN\r\nJOHN DOE\r\n");
        EXPECT_EQ(errors, "");
        break;
      case Holder::kForEver: {
        CallResult r{exit_code, door.received, errors};
        ExpectNotStored(r,
                        folder + "/electa.lck: still locked by another program after 10 seconds");
        // Ten seconds of trying, then the goodbye's two to three.
        EXPECT_GE(took, 12.0);
        EXPECT_LT(took, 16.0);
        break;
      }
      case Holder::kCallerHangsUp:
        EXPECT_GE(noticed, 0.0) << errors;
        EXPECT_LT(noticed, 1.0);
        EXPECT_LT(took, 8.0);  // the hang-up at 2 s, the goodbye's three seconds
        EXPECT_EQ(door.received.find(kThanks), std::string::npos);
        break;
    }
    if (holder != Holder::kReleasedAfterThreeSeconds) {
      EXPECT_EQ(ReadFileAt(folder + "/ELECTA.DAT"), kOldTally);
      EXPECT_EQ(ReadFileAt(folder + "/ELECTA.USR"), kOldList);
    }
  }
}

TEST(FileSystems, LinksAndFilesPlantedWhereAScratchFileMightGoAreLeftAlone) {
  TempFolder temp;
  const std::string folder = OpenFolder(temp, "door");
  chmod(folder.c_str(), 01777);  // a folder anyone may write, as some boards have
  const std::string victim = temp.File("victim");
  WriteFileAt(victim, "NOT THE DOOR'S\n");
  WriteFileAt(folder + "/ELECTA.DAT", kOldTally);
  WriteFileAt(folder + "/door.$$$", "PLANTED\n");
  std::vector<std::string> planted = {"electa.$$$", "ELECTA.$$$", "DOOR.$$$", "N1.$$$"};
  for (const std::string& name : planted)
    std::filesystem::create_symlink(victim, folder + "/" + name);
  const CallResult r = Call(folder, "JOHN DOE", "2");
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_NE(r.received.find(kThanks), std::string::npos);
  EXPECT_EQ(ReadFileAt(victim), "NOT THE DOOR'S\n");
  EXPECT_EQ(ReadFileAt(folder + "/door.$$$"), "PLANTED\n");
  for (const std::string& name : planted)
    EXPECT_TRUE(IsLink(folder + "/" + name)) << name;
  EXPECT_EQ(ReadFileAt(folder + "/ELECTA.DAT"), " 3\r\n 2\r\n 0\r\n 0\r\n");
  EXPECT_NE(ReadFileAt(folder + "/N1.SYS").find("JOHN DOE"), std::string::npos);
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.insert(entry.path().filename().string());
  EXPECT_EQ(names, (std::set<std::string>{"DOOR.$$$", "ELECTA.$$$", "ELECTA.DAT", "N1.$$$",
                                          "N1.CFG", "N1.SYS", "door.$$$", "electa.$$$",
                                          "electa.lck", "electa.usr"}));
}

TEST(FileSystems, TheTallyAndTheDropFileKeepTheirOwnerModeAndHardLinks) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give the files other owners";
  TempFolder temp;
  const std::string folder = temp.path();
  WriteFileAt(folder + "/ELECTA.DAT", kOldTally);
  ASSERT_EQ(chown((folder + "/ELECTA.DAT").c_str(), 1234, 1235), 0);
  chmod((folder + "/ELECTA.DAT").c_str(), 0640);
  WriteFileAt(folder + "/N1.SYS", DoorSysFor("JOHN DOE"));
  ASSERT_EQ(chown((folder + "/N1.SYS").c_str(), 4321, 4322), 0);
  chmod((folder + "/N1.SYS").c_str(), 0600);
  const Mode drop_before = ModeOf(folder + "/N1.SYS");
  DoorSetup setup;
  setup.keep_drop_file = true;
  const CallResult r = Call(folder, "JOHN DOE", "2", setup);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.errors, "");
  EXPECT_EQ(ReadFileAt(folder + "/ELECTA.DAT"), " 3\r\n 2\r\n 0\r\n 0\r\n");
  const Mode tally = ModeOf(folder + "/ELECTA.DAT");
  EXPECT_EQ(tally.uid, 1234u);
  EXPECT_EQ(tally.gid, 1235u);
  EXPECT_EQ(tally.mode, 0640u);
  const Mode drop = ModeOf(folder + "/N1.SYS");
  EXPECT_EQ(drop.uid, 4321u);
  EXPECT_EQ(drop.gid, 4322u);
  EXPECT_EQ(drop.mode, 0600u);
  EXPECT_EQ(drop.inode, drop_before.inode);  // the board's own file, written in place

  // A second name of the tally sees every vote.
  std::filesystem::create_hard_link(folder + "/ELECTA.DAT", temp.File("tally.copy"));
  EXPECT_EQ(Call(folder, "JANE ROE", "1").exit_code, 0);
  EXPECT_EQ(ReadFileAt(temp.File("tally.copy")), " 4\r\n 2\r\n 0\r\n 0\r\n");
  EXPECT_EQ(ModeOf(folder + "/ELECTA.DAT").inode, tally.inode);
}

TEST(FileSystems, TwoDoorFoldersSharingTheDataFilesThroughLinksCountEveryVote) {
  TempFolder temp;
  const std::string shared = OpenFolder(temp, "shared");
  WriteFileAt(shared + "/ELECTA.DAT", kOldTally);
  WriteFileAt(shared + "/ELECTA.USR", kOldList);
  for (const char* door : {"a", "b"}) {
    const std::string folder = OpenFolder(temp, door);
    std::filesystem::create_symlink(shared + "/ELECTA.DAT", folder + "/ELECTA.DAT");
    std::filesystem::create_symlink("../shared/ELECTA.USR", folder + "/ELECTA.USR");
  }
  EXPECT_EQ(Call(temp.File("a"), "JOHN DOE", "2").exit_code, 0);
  EXPECT_EQ(Call(temp.File("b"), "JANE ROE", "3").exit_code, 0);
  const CallResult again = Call(temp.File("b"), "JOHN DOE", "1");  // listed through a
  EXPECT_EQ(again.received.find(Beginning(poll::kQuestion)), std::string::npos);
  EXPECT_EQ(ReadFileAt(shared + "/ELECTA.DAT"), " 3\r\n 2\r\n 1\r\n 0\r\n");
  EXPECT_EQ(ReadFileAt(shared + "/ELECTA.USR"), "ANN\r\nJOHN DOE\r\nJANE ROE\r\n");
  for (const char* door : {"a", "b"}) {
    EXPECT_TRUE(IsLink(temp.File(door) + "/ELECTA.DAT")) << door;
    EXPECT_TRUE(IsLink(temp.File(door) + "/ELECTA.USR")) << door;
  }
}

TEST(FileSystems, ATallyTheSysopMadeReadOnlyIsNotWrittenAndTheCallerMayVoteLater) {
  TempFolder temp;
  const std::string folder = temp.path();
  WriteFileAt(folder + "/ELECTA.DAT", kOldTally);
  WriteFileAt(folder + "/ELECTA.USR", kOldList);
  chmod((folder + "/ELECTA.DAT").c_str(), 0444);
  const CallResult r = Call(folder, "JOHN DOE", "2");
  ExpectNotStored(r, folder + "/ELECTA.DAT: Permission denied");
  EXPECT_EQ(r.errors.find("electa: votes cannot be stored: " + folder +
                          "/ELECTA.DAT: Permission denied\n"),
            0u)
      << r.errors;
  EXPECT_EQ(ReadFileAt(folder + "/ELECTA.DAT"), kOldTally);
  EXPECT_EQ(ReadFileAt(folder + "/ELECTA.USR"), kOldList);
  EXPECT_EQ(ModeOf(folder + "/ELECTA.DAT").mode, 0444u);

  chmod((folder + "/ELECTA.DAT").c_str(), 0644);  // the poll open again
  const CallResult later = Call(folder, "JOHN DOE", "2");
  EXPECT_NE(later.received.find(kThanks), std::string::npos);
  EXPECT_EQ(ReadFileAt(folder + "/ELECTA.DAT"), " 3\r\n 2\r\n 0\r\n 0\r\n");
}

// Synchronet's Standard I/O shows the door's standard error to the caller as well as logging
// it: with --log, what the sysop must hear once the call is under way goes to the log alone,
// while a start that fails is still said on standard error too.
TEST(FileSystems, WithALogTheSysopsLinesStayOffStandardErrorOnceTheCallIsUnderWay) {
  TempFolder temp;
  const std::string folder = temp.path();
  WriteFileAt(folder + "/ELECTA.DAT", kOldTally);
  chmod((folder + "/ELECTA.DAT").c_str(), 0444);
  DoorSetup setup;
  setup.options = {"--log=calls.log"};
  const CallResult r = Call(folder, "JOHN DOE", "2", setup);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_NE(r.received.find(kSorry), std::string::npos);
  EXPECT_EQ(r.errors, "") << "standard error reaches the caller's screen";
  const std::string log = ReadFileAt(folder + "/calls.log");
  for (const std::string& line :
       {"electa: votes cannot be stored: " + folder + "/ELECTA.DAT: Permission denied\n",
        "electa: vote not stored: " + folder + "/ELECTA.DAT: Permission denied\n",
        std::string("ended=\"vote not stored: ")}) {
    EXPECT_NE(log.find(line), std::string::npos) << line << " in " << log;
  }

  setup.options.push_back("--drop-file=NOSUCH.SYS");
  const CallResult failed = Call(folder, "JOHN DOE", "2", setup);
  EXPECT_EQ(failed.exit_code, 2);
  const std::string said = "electa: Could not find ( " + folder + "/NOSUCH.SYS )!\n";
  EXPECT_NE(failed.errors.find(said), std::string::npos) << failed.errors;
  EXPECT_NE(ReadFileAt(folder + "/calls.log").find(said), std::string::npos);
}

TEST(FileSystems, ADropFileMountedOnItsOwnIsWrittenBackInPlace) {
  std::string why;
  if (!PrivateMounts(why)) GTEST_SKIP() << why;
  TempFolder temp;
  const std::string folder = temp.path();
  const std::string source = temp.File("board-node1.sys");
  WriteFileAt(source, DoorSysFor("JOHN DOE"));
  WriteFileAt(folder + "/N1.SYS", "");
  if (mount(source.c_str(), (folder + "/N1.SYS").c_str(), nullptr, MS_BIND, nullptr) != 0)
    GTEST_SKIP() << "cannot bind-mount a file: " << strerror(errno);
  DoorSetup setup;
  setup.keep_drop_file = true;
  const CallResult r = Call(folder, "JOHN DOE", "2", setup);
  umount2((folder + "/N1.SYS").c_str(), MNT_DETACH);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.errors.find("Could not write"), std::string::npos) << r.errors;
  // Written back: the door's own line 4 (the node) and the time left replace the board's.
  const std::string back = ReadFileAt(source);
  EXPECT_NE(back, DoorSysFor("JOHN DOE"));
  EXPECT_EQ(back.substr(0, back.find("JOHN DOE")),
            "COM1:\r\n 2400 \r\n 8 \r\n 1 \r\nN\r\nY\r\nN\r\nY\r\nN\r\n");
}

TEST(FileSystems, TwentyNodesLoggingAtOnceEachLeaveOneWholeLine) {
  const TempFolder temp;
  const std::string& folder = temp.path();
  const std::string log = temp.File("calls.log");
  constexpr int kNodes = 20;
  std::vector<std::unique_ptr<DoorProcess>> nodes;
  for (int i = 0; i < kNodes; ++i) {
    DoorSetup setup;
    setup.options = {"--log=" + log};
    nodes.push_back(std::make_unique<DoorProcess>(folder, "N" + std::to_string(i),
                                                  "CALLER " + std::to_string(i),
                                                  std::to_string(1 + i % 4), setup));
    nodes.back()->hold_vote = true;
  }
  const auto until = Clock::now() + std::chrono::seconds(60);
  for (bool all_there = false; !all_there && Clock::now() < until;) {
    all_there = true;
    for (auto& node : nodes) {
      node->Serve(0);
      all_there = all_there && node->at_ballot();
    }
  }
  for (auto& node : nodes)
    node->Vote();
  for (auto& node : nodes)
    EXPECT_EQ(node->RunToEnd(60'000), 0);

  // date time node=1 caller="CALLER n" line=stdio ended="voted for c" minutes=1
  std::istringstream in(ReadFileAt(log));
  std::set<int> callers;
  int lines = 0;
  for (std::string text; std::getline(in, text); ++lines) {
    int year, month, day, hour, minute, second, caller, choice, minutes, end = 0;
    ASSERT_EQ(
        std::sscanf(text.c_str(),
                    "%4d-%2d-%2d %2d:%2d:%2d node=1 caller=\"CALLER %d\" line=stdio "
                    "ended=\"voted for %d\" minutes=%d%n",
                    &year, &month, &day, &hour, &minute, &second, &caller, &choice, &minutes, &end),
        9)
        << text;
    EXPECT_EQ(size_t(end), text.size()) << text;
    EXPECT_EQ(choice, 1 + caller % 4) << text;
    EXPECT_EQ(minutes, 1) << text;
    callers.insert(caller);
  }
  EXPECT_EQ(lines, kNodes);
  EXPECT_EQ(int(callers.size()), kNodes);
}

}  // namespace
}  // namespace electa::testing
