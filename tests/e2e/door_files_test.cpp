// The built program as a multi-node board starts it: from a folder of the board's own, the
// door's folder given by --folder, the node's drop file by --drop-file, and with a DOOR32.SYS
// the caller on the descriptor the file names, with no port option at all. The caller votes;
// the poll files land in the door's folder and the drop file is as the door leaves it.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e/child_process.h"
#include "e2e/door_process.h"
#include "harness/drop_file_fixtures.h"
#include "harness/poll_texts.h"
#include "harness/scenario.h"

namespace electa::testing {
namespace {

constexpr int kPatienceMs = 20'000;
constexpr int kHandle = 7;  // the descriptor the board hands the caller's socket on

struct Call {
  std::string received;  // what the caller's end of the socket got
  std::string errors;    // the door's standard error
  int exit_code = -1;
};

// Starts electa in `start_folder` with `args`, the caller's socket on descriptor kHandle;
// the caller presses a key at the title and votes 2 at the ballot.
Call RunCall(const std::string& start_folder, std::vector<std::string> args) {
  Call call;
  int pair[2], err[2];
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0 || pipe(err) != 0) return call;
  const pid_t child = Start({.args = std::move(args),
                             .folder = start_folder,
                             .descriptors = {{2, err[1]}, {kHandle, pair[1]}}});
  close(pair[1]);
  close(err[1]);
  const int caller = pair[0];
  bool pressed = false, voted = false;
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kPatienceMs);
  for (bool open = true; open && std::chrono::steady_clock::now() < until;) {
    pollfd p{caller, POLLIN, 0};
    if (::poll(&p, 1, 100) <= 0) continue;
    char buffer[4096];
    const ssize_t n = read(caller, buffer, sizeof buffer);
    if (n <= 0) break;
    call.received.append(buffer, size_t(n));
    auto say = [&](const char* keys) { open = write(caller, keys, strlen(keys)) > 0; };
    if (!pressed && call.received.find("ANY KEY") != std::string::npos) {
      pressed = true;
      say(" ");
    }
    if (!voted && call.received.find(poll::kBallotPrompt) != std::string::npos) {
      voted = true;
      say("2\r");
    }
  }
  int status = 0;
  if (std::chrono::steady_clock::now() >= until) kill(child, SIGKILL);
  waitpid(child, &status, 0);
  call.exit_code = ExitCode(status);
  char buffer[4096];
  for (ssize_t n; (n = read(err[0], buffer, sizeof buffer)) > 0;)
    call.errors.append(buffer, size_t(n));
  close(caller);
  close(err[0]);
  return call;
}

const std::string kDoor32 = "2\r\n" + std::to_string(kHandle) +
                            "\r\n38400\r\nTest BBS 1.0\r\n42\r\nJane Doe\r\nJD\r\n50\r\n30\r\n1\r\n"
                            "2\r\n";

TEST(DoorFiles, EachNodeOfABoardVotesIntoTheDoorsFolder) {
  const struct {
    const char* drop_name;
    std::string drop_file;
    const char* extra;  // a machine option before the rest, or empty
    bool telnet;        // the socket carries telnet, which the board negotiated at log-on
    bool written_back;  // the drop file changed at the end
  } kCases[] = {
      {"DOOR32.SYS", kDoor32, "", true, false},
      {"DOOR32.SYS", "1" + kDoor32.substr(1), "", false, false},  // a serial descriptor
      {"DOOR.SYS", DoorSysFor("JANE DOE"), "--com=fd:7", false, true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.drop_name + std::string(c.telnet ? " telnet" : ""));
    TempFolder door, board;
    // Line 1 names a drop file that is not there: --drop-file takes its place.
    door.WriteFile("ELECTA.CFG", "/nowhere/DOOR.SYS\r\nTest BBS\r\nSam\r\nSysop\r\n");
    std::filesystem::create_directory(board.File("node3"));
    board.WriteFile(std::string("node3/") + c.drop_name, c.drop_file);

    std::vector<std::string> args = {"--screen=none", "--folder=" + door.path(),
                                     std::string("--drop-file=node3/") + c.drop_name, "electa.cfg"};
    if (*c.extra) args.insert(args.begin(), c.extra);
    const Call call = RunCall(board.path(), args);

    EXPECT_EQ(call.exit_code, 0) << call.errors;
    EXPECT_NE(call.received.find("Thank"), std::string::npos) << call.received;
    EXPECT_EQ(call.received.find("\xff\xfb\x01"), std::string::npos) << "no WILL ECHO";
    long counts[4] = {};
    ASSERT_TRUE(ReadCounts(door.ReadFile("electa.dat"), counts))
        << door.ReadFile("electa.dat") << "\n"
        << call.received << "\n"
        << call.errors;
    EXPECT_EQ(counts[1], 1);
    EXPECT_EQ(door.ReadFile("electa.usr"), "JANE DOE\r\n");
    EXPECT_EQ(board.Entries(), std::vector<std::string>{"node3"});  // nothing in the board's
    const std::string after = board.ReadFile(std::string("node3/") + c.drop_name);
    EXPECT_EQ(after != c.drop_file, c.written_back);
  }
}

// Relative paths on the command line are the starting folder's, as a shell reads them, even
// with --folder elsewhere; a configuration only --folder holds is still read there.
TEST(DoorFiles, RelativePathsOnTheCommandLineStartWhereTheDoorWasStarted) {
  const struct {
    const char* what;
    bool configuration_in_start;  // else only in the door's folder
  } kCases[] = {{"in the starting folder", true}, {"only in the door's folder", false}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    TempFolder door, start;
    const std::string config = "/nowhere/DOOR.SYS\r\nTest BBS\r\nSam\r\nSysop\r\n";
    const TempFolder& holder = c.configuration_in_start ? start : door;
    std::filesystem::create_directory(holder.File("cfg"));
    holder.WriteFile("cfg/ELECTA.CFG", config);
    std::filesystem::create_directory(start.File("node1"));
    start.WriteFile("node1/door.sys", DoorSysFor("JANE DOE"));
    const Call call =
        RunCall(start.path(), {"--com=fd:7", "--screen=none", "--folder=" + door.path(),
                               "--drop-file=node1//door.sys", "--log=calls.log", "cfg/ELECTA.CFG"});
    EXPECT_EQ(call.exit_code, 0) << call.errors;
    EXPECT_EQ(door.ReadFile("electa.usr"), "JANE DOE\r\n");
    EXPECT_NE(start.ReadFile("calls.log").find("JANE DOE"), std::string::npos) << call.errors;
    EXPECT_FALSE(door.Exists("calls.log"));
  }
}

// The BBSDEV.DRP a board that runs sockets writes, the caller on descriptor `socket`.
std::string BbsDevDrpOnSocket(int socket) {
  const std::string handle = std::to_string(socket);
  std::string file;
  for (const char* line : {"1.0", "socket", handle.c_str(), "Jane", "k1", "80", "25", "Y", "N", "",
                           "", "IBM437", "en-US", "Board 1.0", "Board", "Sysop", "10", "2", "N"})
    file += std::string(line) + "\r\n";
  return file;
}

// A broken board's drop file names a descriptor that is no caller's connection: the start
// ends with one line and code 2 before a byte is written anywhere, the file that happened
// to be open under the number (here the configuration) untouched.
TEST(DoorFiles, AHandleThatIsNoCallersConnectionEndsTheStartBeforeAByteIsWritten) {
  enum class Handed { kConfiguration, kListening, kDatagram };
  const struct {
    const char* drop_file;
    Handed handed;
    const char* said;  // after "electa: PATH"
  } kCases[] = {
      {"BBSDEV.DRP", Handed::kConfiguration, " line 3: handle 7 is a regular file, not a socket"},
      {"DOOR32.SYS", Handed::kConfiguration, " line 2: handle 7 is a regular file, not a socket"},
      {"BBSDEV.DRP", Handed::kListening,
       " line 3: handle 7 is a socket, but not connected to a caller"},
      {"DOOR32.SYS", Handed::kListening,
       " line 2: handle 7 is a socket, but not connected to a caller"},
      {"DOOR32.SYS", Handed::kDatagram, " line 2: handle 7 is a socket, but not a stream socket"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.drop_file) + " " + std::to_string(int(c.handed)));
    TempFolder folder;
    const std::string config = std::string(c.drop_file) + "\r\nTest BBS\r\nSam\r\nSysop\r\n";
    folder.WriteFile("ELECTA.CFG", config);
    folder.WriteFile(c.drop_file, std::string(c.drop_file) == "BBSDEV.DRP"
                                      ? BbsDevDrpOnSocket(kHandle)
                                      : kDoor32);
    int handed = -1;
    switch (c.handed) {
      case Handed::kConfiguration:
        handed = open(folder.File("ELECTA.CFG").c_str(), O_RDWR);
        break;
      case Handed::kListening: {
        handed = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in any{};
        any.sin_family = AF_INET;
        any.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(bind(handed, reinterpret_cast<sockaddr*>(&any), sizeof any), 0);
        ASSERT_EQ(listen(handed, 1), 0);
        break;
      }
      case Handed::kDatagram:
        handed = socket(AF_INET, SOCK_DGRAM, 0);
        break;
    }
    ASSERT_GE(handed, 0);
    int err[2];
    ASSERT_EQ(pipe(err), 0);
    const pid_t child = Start({.args = {"--screen=none", "ELECTA.CFG"},
                               .folder = folder.path(),
                               .descriptors = {{2, err[1]}, {kHandle, handed}}});
    close(err[1]);
    close(handed);
    std::string errors;
    char buffer[4096];
    for (ssize_t n; (n = read(err[0], buffer, sizeof buffer)) > 0;)
      errors.append(buffer, size_t(n));
    close(err[0]);
    EXPECT_EQ(WaitForExit(child), 2);
    EXPECT_EQ(errors, "electa: " + folder.File(c.drop_file) + c.said + "\n");
    EXPECT_EQ(folder.ReadFile("ELECTA.CFG"), config);
  }
}

}  // namespace
}  // namespace electa::testing
