// The built program as a multi-node board starts it: from a folder of the board's own, the
// door's folder given by --folder, the node's drop file by --drop-file, and with a DOOR32.SYS
// the caller on the descriptor the file names, with no port option at all. The caller votes;
// the poll files land in the door's folder and the drop file is as the door leaves it.
#include <fcntl.h>
#include <gtest/gtest.h>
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

}  // namespace
}  // namespace electa::testing
