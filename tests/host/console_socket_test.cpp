/*
 * Follows the console's socket file through opening, refusal, closing and a fatal signal, and
 * checks who may attach. The fixture gives each test a fresh folder and a path in it where nothing
 * exists yet; the tests then look at the path from outside while ConsoleSocket objects open it and
 * go out of scope. The ConsolePeer tests do without a path: they run tables of user numbers
 * through the two attach rules and read the user of a connected peer.
 */
#include "host/console_socket/console_socket.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <string>

#include "harness/scenario.h"
#include "host/signals.h"

namespace electa::host {
namespace {

class ConsoleSocketTest : public ::testing::Test {
 protected:
  bool Exists() const {
    // lstat does not follow links, so the name itself is asked about.
    struct stat st {};
    return lstat(path_.c_str(), &st) == 0;
  }

  const testing::TempFolder folder_;
  const std::string path_ = folder_.File("door.sock");
};

TEST_F(ConsoleSocketTest, IsForItsOwnerOnlyAndGoesWhenItCloses) {
  {
    ConsoleSocket socket;
    const Status opened = socket.Open(path_);
    ASSERT_TRUE(opened.ok()) << opened.message();
    struct stat st {};
    ASSERT_EQ(lstat(path_.c_str(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    // The mask drops the file type and keeps the permission bits with set-id and sticky, so 0600
    // means nothing else is set.
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(st.st_uid, geteuid());
  }
  EXPECT_FALSE(Exists());
}

TEST_F(ConsoleSocketTest, ReplacesOnlyAStaleSocketOfOurs) {
  // A door that ended without removing its socket: nobody listens there.
  {
    // bind() creates the file, and closing the descriptor does not remove it.
    const int stale = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    path_.copy(address.sun_path, path_.size());
    ASSERT_EQ(bind(stale, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    close(stale);
  }
  ConsoleSocket first;
  const Status opened = first.Open(path_);
  ASSERT_TRUE(opened.ok()) << opened.message();

  // A live one is another door's.
  ConsoleSocket second;
  const Status refused = second.Open(path_);
  EXPECT_FALSE(refused.ok());
  EXPECT_EQ(refused.message(), "another door serves its console there");
  EXPECT_TRUE(Exists()) << "the live door keeps its socket";
}

TEST_F(ConsoleSocketTest, NeverReplacesAFileThatIsNotASocket) {
  std::ofstream(path_) << "the sysop's notes\n";
  ConsoleSocket socket;
  const Status refused = socket.Open(path_);
  EXPECT_FALSE(refused.ok());
  EXPECT_EQ(refused.message(), "exists and is not a socket; it is left alone");
  std::ifstream in(path_);
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, "the sysop's notes");
}

TEST_F(ConsoleSocketTest, IsRemovedWhenASignalEndsTheProgramOutright) {
  // The handler ends the whole process, so this happens in a child whose exit status tells the
  // outcome: 99 for a failed open, 98 for surviving the signals, 143 (128 + 15) for the expected
  // end.
  const pid_t child = fork();
  if (child == 0) {
    InstallSignalHandlers();
    ConsoleSocket socket;
    if (!socket.Open(path_).ok()) _exit(99);
    // The third termination signal ends the program from the handler itself.
    for (int i = 0; i < 3; ++i)
      raise(SIGTERM);
    _exit(98);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 128 + SIGTERM);
  EXPECT_FALSE(Exists());
}

TEST(ConsolePeer, OnlyTheDoorsOwnUserAndRootMayAttach) {
  struct Case {
    uid_t peer, door;
    bool allowed;
  };
  const Case cases[] = {
      {1000, 1000, true}, {0, 1000, true}, {1001, 1000, false},
      {65534, 0, false},  {0, 0, true},    {1000, 0, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PeerMayAttach(c.peer, c.door), c.allowed) << c.peer << " to " << c.door;
  }
}

TEST(ConsolePeer, AViewerAttachesOnlyToADoorOfItsOwnUserRootIncluded) {
  struct Case {
    uid_t door, viewer;
    bool allowed;
  };
  // Stricter than PeerMayAttach: root is no exception here, so viewer 0 is refused at the door of
  // user 1000.
  const Case cases[] = {
      {1000, 1000, true}, {0, 0, true}, {1000, 0, false}, {0, 1000, false}, {1001, 1000, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ViewerMayAttachTo(c.door, c.viewer), c.allowed) << c.viewer << " to " << c.door;
  }
}

TEST(ConsolePeer, CredentialsComeFromTheConnectedProcess) {
  // Both ends belong to this process, so the peer's user must be our own effective one.
  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  const Result<uid_t> uid = PeerUid(pair[0]);
  ASSERT_TRUE(uid.ok()) << uid.message();
  EXPECT_EQ(*uid, geteuid());
  close(pair[0]);
  close(pair[1]);
  const Result<uid_t> none = PeerUid(-1);
  EXPECT_FALSE(none.ok());
  EXPECT_EQ(none.system_error(), EBADF);
}

}  // namespace
}  // namespace electa::host
