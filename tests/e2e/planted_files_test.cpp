// The built door against what a hostile local user may put in the board's folders: a drop
// file swapped during the call, FIFOs, devices and links where the door's files belong, a
// lock taken by a user who may only read, files created under any umask, a tally the door
// cannot compute with, and a caller who floods the line before hanging up.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "e2e/child_process.h"
#include "e2e/door_process.h"
#include "harness/scenario.h"

namespace electa::testing {
namespace {

using Clock = std::chrono::steady_clock;

const char kThanks[] = "Thanks you for your vote!";
const char kOldTally[] = " 3\r\n 1\r\n 0\r\n 0\r\n";
const char kNewTally[] = " 3\r\n 2\r\n 0\r\n 0\r\n";  // after a vote for 2
const char kOldList[] = "ANN\r\n";

double SecondsSince(Clock::time_point t) {
  return std::chrono::duration<double>(Clock::now() - t).count();
}

mode_t ModeOf(const std::string& path) {
  struct stat st {};
  lstat(path.c_str(), &st);
  return st.st_mode;
}

// A folder with the standing of kOldTally and a voter list of ANN.
std::string BallotFolder(const TempFolder& temp) {
  WriteFileAt(temp.File("ELECTA.DAT"), kOldTally);
  WriteFileAt(temp.File("ELECTA.USR"), kOldList);
  return temp.path();
}

// A child that runs `body` as the user `uid` of group `gid` and reports its exit code: 0
// when body() was true. Only root can switch users; false with the reason otherwise.
bool AsUser(uid_t uid, gid_t gid, const std::function<bool()>& body, std::string& why) {
  if (geteuid() != 0) {
    why = "needs root to act as another user";
    return false;
  }
  const pid_t child = fork();
  if (child == 0) {
    if (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0) _exit(125);
    _exit(body() ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Users and a group of the test's own (no names needed: root may take any ids).
constexpr uid_t kSysop = 61001, kOtherNode = 61002, kStranger = 61003;
constexpr gid_t kBoardGroup = 61000, kStrangers = 61009;

bool MayRunDoor(uid_t uid, gid_t gid, std::string& why) {
  if (geteuid() != 0) {
    why = "needs root to run the door as other users";
    return false;
  }
  std::string unused;
  if (!AsUser(
          uid, gid, [] { return access(ELECTA_BINARY, X_OK) == 0; }, unused)) {
    why = "another user cannot reach the built program";
    return false;
  }
  return true;
}

enum class Swap { kLinkToTally, kNewFile, kFifo };

TEST(PlantedFiles, ADropFileSwappedDuringTheCallIsLeftAloneAndTheCallEndsInOrder) {
  const struct {
    Swap swap;
    const char* reason;
  } kCases[] = {
      {Swap::kLinkToTally,
       "is no longer the file that was read (it was replaced meanwhile); it is left alone"},
      {Swap::kNewFile,
       "is no longer the file that was read (it was replaced meanwhile); it is left alone"},
      {Swap::kFifo, "is a FIFO, not a regular file"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(int(c.swap));
    TempFolder temp;
    const std::string folder = BallotFolder(temp);
    const std::string log = folder + "/calls.log";
    DoorSetup setup;
    setup.options = {"--log=" + log};
    DoorProcess door(folder, "N1", "JOHN DOE", "2", setup);
    door.hold_vote = true;
    const auto until = Clock::now() + std::chrono::seconds(20);
    while (!door.at_ballot() && Clock::now() < until && door.Serve(50)) {
    }
    ASSERT_TRUE(door.at_ballot()) << door.received;
    // Put in place in one step, as a user who may write the node folder would.
    const std::string drop = folder + "/N1.SYS", planted = folder + "/planted";
    switch (c.swap) {
      case Swap::kLinkToTally:
        std::filesystem::create_symlink("ELECTA.DAT", planted);
        break;
      case Swap::kNewFile:
        WriteFileAt(planted, "SOMEONE ELSE'S\r\n");
        break;
      case Swap::kFifo:
        ASSERT_EQ(mkfifo(planted.c_str(), 0666), 0);
        break;
    }
    ASSERT_EQ(rename(planted.c_str(), drop.c_str()), 0);
    door.Vote();
    EXPECT_EQ(door.RunToEnd(30'000), 0);
    EXPECT_NE(door.received.find(kThanks), std::string::npos);
    EXPECT_NE(door.received.find("Returning you to"), std::string::npos) << door.received;
    EXPECT_EQ(ReadFileAt(folder + "/ELECTA.DAT"), kNewTally);
    // With --log the sysop's line is in the log alone.
    EXPECT_NE(ReadFileAt(log).find("electa: drop file not written back: " + drop + ": " + c.reason +
                                   "\n"),
              std::string::npos)
        << ReadFileAt(log);
    EXPECT_EQ(door.Errors().find("electa:"), std::string::npos) << door.Errors();
    EXPECT_NE(ReadFileAt(log).find("ended=\"voted for 2\""), std::string::npos);
    switch (c.swap) {
      case Swap::kLinkToTally:
        EXPECT_TRUE(S_ISLNK(ModeOf(drop)));
        break;
      case Swap::kNewFile:
        EXPECT_EQ(ReadFileAt(drop), "SOMEONE ELSE'S\r\n");
        break;
      case Swap::kFifo:
        EXPECT_TRUE(S_ISFIFO(ModeOf(drop)));
        break;
    }
  }
}

enum class Plant { kFifo, kDevZero, kLongFile, kLinkToSecret, kOthersFile };

TEST(PlantedFiles, AFileThatIsNoRegularFileOfItsOwnEndsTheStartWithOneLineAndCode2) {
  const struct {
    const char* where;  // "drop", "list" (the voter list) or "log"
    Plant plant;
    const char* said;  // after "electa: " and the path as the door names it
  } kCases[] = {
      {"drop", Plant::kFifo, ": is a FIFO, not a regular file"},
      {"drop", Plant::kDevZero, ": is a character device, not a regular file"},
      {"drop", Plant::kLongFile,
       ": is 1048576 bytes long, more than any drop file (65536 at most)"},
      {"list", Plant::kFifo, ": is a FIFO, not a regular file"},
      {"list", Plant::kDevZero, ": is a character device, not a regular file"},
      {"log", Plant::kFifo, ": is a FIFO, not a regular file"},
      {"log", Plant::kLinkToSecret, ": is a symbolic link; it is not followed"},
      {"log", Plant::kOthersFile, ": belongs to another user (uid 61003)"},
  };
  for (const auto& c : kCases) {
    const std::string where = c.where;
    SCOPED_TRACE(where + " " + std::to_string(int(c.plant)));
    if (c.plant == Plant::kOthersFile && geteuid() != 0) {
      std::printf("skipped: another user's log needs root to make\n");
      continue;
    }
    TempFolder temp;
    const std::string folder = BallotFolder(temp);
    const std::string secret = temp.File("secret");
    WriteFileAt(secret, "root only\n");
    chmod(secret.c_str(), 0600);
    const std::string path = folder + (where == "drop"   ? "/N1.SYS"
                                       : where == "list" ? "/ELECTA.USR"
                                                         : "/calls.log");
    unlink(path.c_str());
    switch (c.plant) {
      case Plant::kFifo:
        ASSERT_EQ(mkfifo(path.c_str(), 0666), 0);
        break;
      case Plant::kDevZero:
        std::filesystem::create_symlink("/dev/zero", path);
        break;
      case Plant::kLongFile:
        WriteFileAt(path, DoorSysFor("JOHN DOE") + std::string(1048576 - 170, ' '));
        std::filesystem::resize_file(path, 1048576);
        break;
      case Plant::kLinkToSecret:
        std::filesystem::create_symlink(secret, path);
        break;
      case Plant::kOthersFile:
        WriteFileAt(path, "");
        ASSERT_EQ(chown(path.c_str(), kStranger, kStrangers), 0);
        break;
    }
    DoorSetup setup;
    setup.keep_drop_file = where == "drop";
    if (where != "drop") WriteFileAt(folder + "/N1.SYS", DoorSysFor("JOHN DOE"));
    setup.options = {"--log=" + folder + "/calls.log"};
    if (where != "log") unlink((folder + "/calls.log").c_str());
    const auto started = Clock::now();
    DoorProcess door(folder, "N1", "JOHN DOE", "2", setup);
    EXPECT_EQ(door.RunToEnd(10'000), 2);
    EXPECT_LT(SecondsSince(started), 5.0);  // never waits on what was planted
    const std::string named = where == "log" ? "--log=" + path : path;
    EXPECT_EQ(door.Errors(), "electa: " + named + c.said + "\n");
    EXPECT_EQ(door.received, "");
    EXPECT_EQ(ReadFileAt(secret), "root only\n");
    EXPECT_EQ(ReadFileAt(folder + "/ELECTA.DAT"), kOldTally);
  }
}

TEST(PlantedFiles, AnotherUsersLinkWhereTheDoorsFilesBelongIsNeverFollowed) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to make another user's link";
  for (const char* name : {"ELECTA.DAT", "ELECTA.USR", "N1.SYS"}) {
    SCOPED_TRACE(name);
    TempFolder temp;
    const std::string folder = BallotFolder(temp);
    const std::string secret = temp.File("secret");
    WriteFileAt(secret, " 7\r\n 7\r\n 7\r\n 7\r\n");  // root's, and a tally's shape
    chmod(secret.c_str(), 0600);
    const std::string path = folder + "/" + name;
    unlink(path.c_str());
    std::filesystem::create_symlink(secret, path);
    ASSERT_EQ(lchown(path.c_str(), kStranger, kStrangers), 0);  // as he would have made it
    DoorSetup setup;
    setup.keep_drop_file = std::string(name) == "N1.SYS";
    const auto started = Clock::now();
    DoorProcess door(folder, "N1", "JOHN DOE", "2", setup);
    EXPECT_EQ(door.RunToEnd(10'000), 2);
    EXPECT_LT(SecondsSince(started), 5.0);
    EXPECT_EQ(door.Errors(),
              "electa: " + path + ": is another user's symbolic link; it is not followed\n");
    EXPECT_EQ(door.received, "");
    EXPECT_EQ(ReadFileAt(secret), " 7\r\n 7\r\n 7\r\n 7\r\n");
  }
}

TEST(PlantedFiles, FilesTheDoorCreatesAreNeverWritableByOthersWhateverTheUmask) {
  for (const mode_t mask : {mode_t(0), mode_t(022), mode_t(077)}) {
    SCOPED_TRACE(mask);
    TempFolder temp;
    const std::string folder = temp.path();
    DoorSetup setup;
    setup.options = {"--log=" + folder + "/calls.log"};
    const mode_t saved = umask(mask);  // the door inherits it
    DoorProcess door(folder, "N1", "JOHN DOE", "2", setup);
    umask(saved);
    EXPECT_EQ(door.RunToEnd(30'000), 0);
    EXPECT_NE(door.received.find(kThanks), std::string::npos);
    for (const char* name : {"electa.dat", "electa.usr", "calls.log"}) {
      SCOPED_TRACE(name);
      EXPECT_EQ(ModeOf(folder + "/" + name) & 07777, 0664 & ~mask);
    }
    // The lock: its owner's, and its group's when the group may write new files too.
    EXPECT_EQ(ModeOf(folder + "/electa.lck") & 07777, (mask & 020) ? 0600u : 0660u);
  }
}

TEST(PlantedFiles, ATallyTheDoorCannotComputeWithIsSaidAndEndsWithCode1) {
  TempFolder temp;
  const std::string folder = temp.path();
  WriteFileAt(folder + "/ELECTA.DAT", "-1\r\n 1\r\n 0\r\n 0\r\n");  // a total of 0
  DoorSetup setup;
  setup.options = {"--log=" + folder + "/calls.log"};
  DoorProcess door(folder, "N1", "JOHN DOE", "2", setup);
  EXPECT_EQ(door.RunToEnd(30'000), 1);
  const std::string said =
      "poll stopped: " + folder + "/ELECTA.DAT: the door cannot use it (Division by zero)";
  // With --log the sysop's line is in the log alone.
  EXPECT_EQ(door.Errors(), "");
  EXPECT_NE(ReadFileAt(folder + "/calls.log").find("electa: " + said + "\n"), std::string::npos);
  EXPECT_NE(ReadFileAt(folder + "/calls.log").find("ended=\"failed: " + said.substr(14) + "\""),
            std::string::npos)
      << ReadFileAt(folder + "/calls.log");
  // The caller's screen is as it always was: no standing, the goodbye.
  EXPECT_EQ(door.received.find("VOSK:"), std::string::npos);
  EXPECT_NE(door.received.find("Closing Door "), std::string::npos);
  EXPECT_EQ(ReadFileAt(folder + "/ELECTA.DAT"), "-1\r\n 1\r\n 0\r\n 0\r\n");
}

// A user who may read the voter list holds a lock on it for as long as he likes.
class ReaderHoldingTheList {
 public:
  ReaderHoldingTheList(const std::string& list, std::string& why) {
    int ready[2];
    if (pipe(ready) != 0) return;
    child_ = fork();
    if (child_ == 0) {
      close(ready[0]);
      if (setgroups(0, nullptr) != 0 || setgid(kStrangers) != 0 || setuid(kStranger) != 0)
        _exit(125);
      const int fd = open(list.c_str(), O_RDONLY);
      const char held = fd >= 0 && flock(fd, LOCK_EX) == 0 ? 'y' : 'n';
      if (write(ready[1], &held, 1) != 1) _exit(1);
      pause();
      _exit(0);
    }
    close(ready[1]);
    char held = 0;
    if (read(ready[0], &held, 1) != 1 || held != 'y') why = "the reader could not lock the list";
    close(ready[0]);
  }
  ~ReaderHoldingTheList() {
    if (child_ > 0) {
      kill(child_, SIGKILL);
      waitpid(child_, nullptr, 0);
    }
  }

 private:
  pid_t child_ = -1;
};

TEST(PlantedFiles, AUserWhoMayOnlyReadTheDataCannotTakeTheVotersLock) {
  std::string why;
  if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  TempFolder temp;
  chmod(temp.path().c_str(), 0755);
  const std::string folder = BallotFolder(temp);
  chmod((folder + "/ELECTA.USR").c_str(), 0644);
  ReaderHoldingTheList reader(folder + "/ELECTA.USR", why);
  ASSERT_EQ(why, "");
  const mode_t saved = umask(022);
  DoorProcess door(folder, "N1", "JOHN DOE", "2");
  umask(saved);
  const auto until = Clock::now() + std::chrono::seconds(20);
  while (!door.voted() && Clock::now() < until && door.Serve(50)) {
  }
  ASSERT_TRUE(door.voted()) << door.received;
  while (door.received.find(kThanks) == std::string::npos && Clock::now() < until &&
         door.Serve(50)) {
  }
  // Thanked at once, not after the ten seconds a held lock is waited for.
  EXPECT_LT(SecondsSince(door.voted_at), 5.0);
  EXPECT_EQ(door.RunToEnd(30'000), 0);
  EXPECT_EQ(ReadFileAt(folder + "/ELECTA.DAT"), kNewTally);
  EXPECT_EQ(door.Errors(), "");
  // Nor can he open the door's lock file to hold it.
  const std::string lock = folder + "/electa.lck";
  EXPECT_EQ(ModeOf(lock) & 07777, 0600u);
  std::string unused;
  EXPECT_TRUE(AsUser(
      kStranger, kStrangers, [&] { return open(lock.c_str(), O_RDONLY) < 0 && errno == EACCES; },
      unused));
}

TEST(PlantedFiles, ALockMadeByADoorRunAsRootStaysTheBoardsToOpen) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root";
  TempFolder temp;
  const std::string folder = BallotFolder(temp);
  for (const char* name : {"ELECTA.DAT", "ELECTA.USR"}) {
    ASSERT_EQ(chown((folder + "/" + name).c_str(), kSysop, kBoardGroup), 0);
    chmod((folder + "/" + name).c_str(), 0664);
  }
  const mode_t saved = umask(022);
  DoorProcess door(folder, "N1", "JOHN DOE", "2");  // the sysop trying the door as root
  umask(saved);
  EXPECT_EQ(door.RunToEnd(30'000), 0);
  EXPECT_EQ(ReadFileAt(folder + "/ELECTA.DAT"), kNewTally);
  struct stat st {};
  ASSERT_EQ(stat((folder + "/electa.lck").c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, kSysop);
  EXPECT_EQ(st.st_gid, kBoardGroup);
  EXPECT_EQ(st.st_mode & 07777, 0660u);  // the voter list is its group's to write
}

TEST(PlantedFiles, NodesOfSeveralUsersOfOneGroupShareTheOneLock) {
  std::string why;
  if (!MayRunDoor(kSysop, kBoardGroup, why)) GTEST_SKIP() << why;
  TempFolder temp;
  chmod(temp.path().c_str(), 0755);
  const std::string folder = temp.File("door");
  std::filesystem::create_directory(folder);
  ASSERT_EQ(chown(folder.c_str(), kSysop, kBoardGroup), 0);
  chmod(folder.c_str(), 02775);  // the board's folder, shared by its group
  // The first node's user makes every file, with the umask a shared board uses.
  const mode_t saved = umask(002);
  DoorSetup as_sysop{{}, {}, false, true, kSysop, kBoardGroup};
  DoorProcess first(folder, "N1", "ANN", "1", as_sysop);
  EXPECT_EQ(first.RunToEnd(30'000), 0);
  const std::string lock = folder + "/electa.lck";
  EXPECT_EQ(ModeOf(lock) & 07777, 0660u);
  // Another node's user of the group holds the lock; the first node's next caller waits
  // for it, so both are under the one lock.
  int held[2];
  ASSERT_EQ(pipe(held), 0);
  const pid_t other = fork();
  if (other == 0) {
    if (setgroups(0, nullptr) != 0 || setgid(kBoardGroup) != 0 || setuid(kOtherNode) != 0)
      _exit(125);
    const int fd = open(lock.c_str(), O_RDWR);
    const char got = fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0 ? 'y' : 'n';
    if (write(held[1], &got, 1) != 1) _exit(1);
    sleep(3);
    _exit(0);
  }
  close(held[1]);
  char got = 0;
  ASSERT_EQ(read(held[0], &got, 1), 1);
  close(held[0]);
  EXPECT_EQ(got, 'y') << "the other node's user could not take the lock";
  DoorProcess second(folder, "N2", "JOHN DOE", "2", as_sysop);
  umask(saved);
  const auto until = Clock::now() + std::chrono::seconds(20);
  while (second.received.find(kThanks) == std::string::npos && Clock::now() < until &&
         second.Serve(50)) {
  }
  ASSERT_TRUE(second.voted());
  // Thanked only once the other node's user had let go, by ending.
  int status = 0;
  EXPECT_EQ(waitpid(other, &status, WNOHANG), other) << "thanked while the lock was held";
  EXPECT_EQ(second.RunToEnd(30'000), 0);
  waitpid(other, nullptr, 0);
  EXPECT_NE(second.received.find(kThanks), std::string::npos);
  EXPECT_EQ(ReadFileAt(folder + "/electa.dat"), " 1\r\n 1\r\n 0\r\n 0\r\n");
  // Someone outside the group cannot open it at all.
  std::string unused;
  EXPECT_TRUE(AsUser(
      kStranger, kStrangers, [&] { return open(lock.c_str(), O_RDONLY) < 0 && errno == EACCES; },
      unused));
}

// The door with its caller on a socket that speaks telnet, handed on as descriptor 7.
class TelnetCall {
 public:
  explicit TelnetCall(const TempFolder& folder) {
    WriteFileAt(folder.File("N1.SYS"), DoorSysFor("JOHN DOE"));
    WriteFileAt(folder.File("N1.CFG"), "N1.SYS\r\nTest BBS\r\nSam\r\nSysop\r\n");
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return;
    pid_ = Start({.args = {"--com=fd:7,telnet", "--screen=none", "N1.CFG", "DOORSYS"},
                  .folder = folder.path(),
                  .descriptors = {{7, pair[1]}}});
    close(pair[1]);
    caller_ = pair[0];
    fcntl(caller_, F_SETFL, O_NONBLOCK);
  }
  ~TelnetCall() {
    if (caller_ >= 0) close(caller_);
    if (pid_ > 0 && !ended_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }

  bool WaitFor(const std::string& text) {
    const auto until = Clock::now() + std::chrono::seconds(20);
    while (received_.find(text) == std::string::npos && Clock::now() < until) {
      pollfd p{caller_, POLLIN, 0};
      if (::poll(&p, 1, 50) > 0) Read();
    }
    return received_.find(text) != std::string::npos;
  }
  // Sends all of `bytes`, reading what the door answers meanwhile, as a client does.
  void Send(const std::string& bytes) {
    size_t sent = 0;
    const auto until = Clock::now() + std::chrono::seconds(60);
    while (sent < bytes.size() && Clock::now() < until) {
      pollfd p{caller_, POLLIN | POLLOUT, 0};
      ::poll(&p, 1, 50);
      if (p.revents & POLLIN) Read();
      const ssize_t n = write(caller_, bytes.data() + sent, bytes.size() - sent);
      if (n > 0) sent += size_t(n);
    }
  }
  // Hangs up; the seconds until the door has ended, and its exit code.
  double HangUp(int& exit_code) {
    close(caller_);
    caller_ = -1;
    const auto hung_up = Clock::now();
    int status = 0;
    waitpid(pid_, &status, 0);
    ended_ = true;
    exit_code = ExitCode(status);
    return SecondsSince(hung_up);
  }

 private:
  void Read() {
    char buffer[65536];
    const ssize_t n = read(caller_, buffer, sizeof buffer);
    // Only the door's text is kept; the answers to the flood are dropped as they come.
    if (n > 0 && received_.size() < 65536) received_.append(buffer, size_t(n));
  }

  pid_t pid_ = -1;
  int caller_ = -1;
  bool ended_ = false;
  std::string received_;
};

TEST(PlantedFiles, AHangUpEndsTheDoorAsSoonWhateverTheCallerSentBefore) {
  const std::string iac_do_echo = "\xff\xfd\x01", iac_dont_echo = "\xff\xfe\x01";
  std::string requests, toggles;
  while (requests.size() < 8 * 1024 * 1024)
    requests += iac_do_echo;
  while (toggles.size() < 8 * 1024 * 1024)
    toggles += iac_do_echo + iac_dont_echo;
  const struct {
    const char* name;
    const std::string* flood;
  } kCases[] = {{"nothing", nullptr},
                {"8 MB of one request", &requests},
                {"8 MB of requests that each need an answer", &toggles}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TempFolder temp;
    TelnetCall call(temp);
    ASSERT_TRUE(call.WaitFor("ANY KEY"));
    if (c.flood) call.Send(*c.flood);
    int exit_code = -1;
    // The goodbye after a lost carrier takes its three seconds at most.
    EXPECT_LT(call.HangUp(exit_code), 5.0);
    EXPECT_EQ(exit_code, 0);
  }
}

// The door started with at most `descriptors` open files; its exit code and standard error.
int RunWithDescriptors(const TempFolder& folder, rlim_t descriptors, std::string& errors) {
  int err[2];
  if (pipe(err) != 0) return -1;
  const pid_t child = Start({.args = {"--com=stdio", "--screen=none", "N1.CFG", "DOORSYS"},
                             .folder = folder.path(),
                             .descriptors = {{2, err[1]}},
                             .before_exec = [descriptors] {
                               const rlimit limit{descriptors, descriptors};
                               setrlimit(RLIMIT_NOFILE, &limit);
                             }});
  close(err[1]);
  char buffer[4096];
  for (ssize_t n; (n = read(err[0], buffer, sizeof buffer)) > 0;)
    errors.append(buffer, size_t(n));
  close(err[0]);
  int status = 0;
  waitpid(child, &status, 0);
  return ExitCode(status);
}

TEST(PlantedFiles, AStartThatFailsForWantOfDescriptorsSaysWhatTheSystemSaid) {
  TempFolder temp;
  BallotFolder(temp);
  WriteFileAt(temp.File("N1.SYS"), DoorSysFor("JOHN DOE"));
  WriteFileAt(temp.File("N1.CFG"), "N1.SYS\r\nTest BBS\r\nSam\r\nSysop\r\n");
  int failed = 0, starved_checks = 0;
  for (rlim_t descriptors = 4; descriptors <= 8; ++descriptors) {
    SCOPED_TRACE(descriptors);
    std::string errors;
    RunWithDescriptors(temp, descriptors, errors);
    // A sanitizer's own checks need descriptors too, and fail first.
    if (errors.find("runtime error: ") != std::string::npos ||
        errors.find("Sanitizer") != std::string::npos) {
      ++starved_checks;
      continue;
    }
    // The door's own report, wherever the start ran out (the configuration, the drop file,
    // a folder looked through), comes with the system's words.
    const bool door_failed = errors.find("Run-time error") != std::string::npos ||
                             errors.find("Could not") != std::string::npos;
    if (!door_failed) continue;
    ++failed;
    // In the door's own line: the report, then what the system said.
    const size_t said = errors.find(": Too many open files)\n");
    ASSERT_NE(said, std::string::npos) << errors;
    const std::string line = errors.substr(errors.rfind('\n', said) + 1);
    EXPECT_TRUE(line.find("Run-time error") != std::string::npos ||
                line.find("Could not") != std::string::npos)
        << errors;
  }
  if (failed == 0 && starved_checks > 0)
    GTEST_SKIP() << "the sanitizers' checks cannot run this short of descriptors";
  EXPECT_GT(failed, 0) << "no start ran out of descriptors";
  EXPECT_EQ(ReadFileAt(temp.File("ELECTA.DAT")), kOldTally);
}

}  // namespace
}  // namespace electa::testing
