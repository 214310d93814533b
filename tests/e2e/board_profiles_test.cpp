// Each board as it starts a door, one profile per board and door mode, as the boards were
// measured doing it where they were run (Synchronet 3.22a, ENiGMA½, WWIV 5, Envy) and as
// their documentation says elsewhere (Mystic, a DOS board in an emulator): the board's own
// launch (a forked pty in cooked mode, plain pipes, a socket handed over under the board's
// number, a temporary socket server of the board's that the door connects to, a DOS
// emulator's virtual COM port), the working folder it starts the door in, the command line as
// a sysop writes it for that board, cut where the board cuts it, with the board's
// placeholders expanded and the environment it adds, what the board does to the door's bytes
// on their way to the caller (code page 437 converted, the form feed passed or made a clear
// screen), and its drop file as that board writes it: the real files of
// tests/data/realboards/ with the caller put in, or one in the board's style (DOOR.SYS,
// DOOR32.SYS or BBSDEV.DRP, its name's case, its line ends, its first line and rate). On each
// profile two nodes' callers vote, one after the other, into the one tally in the door's
// folder, with one configuration wherever the board can name the drop file, and each caller's
// terminal gets no byte it cannot show: no telnet of the door's own, UTF-8 where the terminal
// takes it, and the door's clear screens as the terminal clears.
//
// The commands are the README's, placeholders and all.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <strings.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/child_process.h"
#include "e2e/loopback.h"
#include "e2e/telnet_filter.h"
#include "harness/caller_stream.h"
#include "harness/caller_terminal.h"
#include "harness/poll_texts.h"
#include "harness/scenario.h"
#include "host/cp437.h"

namespace {

using namespace std::string_literals;
namespace fs = std::filesystem;
namespace poll = electa::poll;
using electa::testing::Shown;
using electa::testing::TitleLine;

// Every wait for the door or its caller is bounded by this.
constexpr int kWaitMs = 20'000;
constexpr const char* kPrompt = poll::kBallotPrompt;
// What a board's console or a pty the door was handed holds, typed before the call: were the
// door to take it, it would pass the title's pause and vote for the first candidate.
const char kTypedOnTheSide[] = " 1\r";

enum class Launch {
  kPty,        // a forked pty in cooked mode: the caller on standard input and output
  kPipe,       // standard input and output redirected to plain pipes the board pumps
  kSocket,     // the caller's socket inherited, its number on the command line
  kServer,     // a temporary socket server of the board's that the door connects to
  kSerialPty,  // an emulator's virtual COM port: a pty the door opens as a serial device
};

// Standard input and output where the caller is not on them.
enum class Side {
  kNull,     // nothing
  kConsole,  // the board daemon's own console: someone may type there
  kPty,      // a pty the board makes anyway (and reads)
};

// What the board does to the door's bytes on their way to the caller.
enum class Relay {
  kRaw,            // passed as they are
  kCp437ToUtf8,    // code page 437 converted to UTF-8 for the caller, the form feed passed raw
  kCp437AndClear,  // the same, and the form feed made the ANSI clear screen
  kWwivPump,       // WWIV's STDIO pump: IAC and the two bytes after it dropped, LF as CR LF
};

enum class DropKind { kDoorSys, kDoor32Sys, kBbsDevDrp };

// How a board writes its drop file: DOOR.SYS (the 52-line form), DOOR32.SYS or BBSDEV.DRP.
// With `real`, the file that board wrote for a real caller (tests/data/realboards/) with the
// caller's name, node and socket put in; else one made in the board's style.
struct DropFileStyle {
  DropKind kind;
  const char* line_end;
  const char* port;  // DOOR.SYS line 1; for DOOR32.SYS, the board's name on line 4
  const char* rate;  // line 2 (DOOR32.SYS line 3)
  int minutes;       // line 19 (DOOR32.SYS line 9); DOOR.SYS line 18 the same in seconds
  const char* time;  // DOOR.SYS line 44, the time of this call
  const char* real = nullptr;
};

struct Profile {
  const char* name;
  Launch launch;
  bool shell;          // the board runs the command with /bin/sh -c, else splits it on blanks
  const char* doors;   // the door's folder, from the board's root
  const char* folder;  // the working folder the board starts the door in, from its root
  // As the sysop writes it, with the README's program path {electa} and the board's own
  // placeholders (%f, %H, %R, %Z, {dropFilePath}, {srvPort}); {root} {doors} {node} {bin}
  // stand for the board's folders, {device} for an emulator's COM port.
  const char* command;
  const char* drop_file;  // where the board writes its drop file, from its root, in its case
  // The door configuration's line 1: one configuration for every node where the command
  // names the drop file, else one per node (NODE1.CFG, ...) naming that node's.
  const char* config_line;
  DropFileStyle style;
  Side side = Side::kNull;
  bool telnet = false;  // the caller's connection carries telnet, negotiated by the board
  Relay relay = Relay::kRaw;
  bool pc_terminal = false;      // the caller's terminal is PC-style: code page 437, FF clears
  size_t command_limit = 0;      // the board keeps this many characters of the command; 0 all
  int handle = -1;               // the number the board gives the door's socket, else its own
  bool stderr_logged = false;    // on a pty, standard error is still a pipe to the board's log
  const char* environment = "";  // NAME=VALUE ... the board adds, placeholders expanded
  // The board stops copying the door's output the moment the door's process ends (WWIV's
  // STDIO pump): what the door wrote last must have left by then.
  bool copies_until_exit = false;
};

// The path the README's lines give the program; the tests run the one just built.
constexpr const char* kReadmeProgram = "/usr/local/bin/electa";

constexpr DropFileStyle kSynchronetDoorSys = {
    DropKind::kDoorSys, "\n", "COM1:", "38400", 239, "23:26", "synchronet-3.22a/DOOR.SYS"};
constexpr DropFileStyle kSynchronetDoor32 = {
    DropKind::kDoor32Sys, "\n", "", "38400", 239, "", "synchronet-3.22a/DOOR32.SYS"};
constexpr DropFileStyle kMysticDoorSys = {
    DropKind::kDoorSys, "\r\n", "COM1:", "38400", 60, "14:32"};
constexpr DropFileStyle kMysticDoor32 = {
    DropKind::kDoor32Sys, "\r\n", "Mystic BBS 1.12", "38400", 60, ""};
constexpr DropFileStyle kEnigmaDoorSys = {
    DropKind::kDoorSys, "\r\n", "COM1:", "57600", 256, "02:32"};
constexpr DropFileStyle kEnigmaBbsDev = {DropKind::kBbsDevDrp, "\r\n", "stdio", "", 0, ""};
constexpr DropFileStyle kWwivDoorSys = {DropKind::kDoorSys,     "\n", "COM1", "38400", 8, "23:50",
                                        "wwiv-56dfa23/door.sys"};
constexpr DropFileStyle kEnvyDoorSys = {
    DropKind::kDoorSys, "\r\n", "COM1:", "38400", 114, "00:00", "envy-6c10b02/door.sys"};
constexpr DropFileStyle kDosDoorSys = {DropKind::kDoorSys, "\r\n", "COM1:", "19200", 60, "14:32"};

// Synchronet keeps 100 characters of an online program's command line.
constexpr size_t kSynchronetCommandLength = 100;
// The socket number Synchronet hands its doors (16 in every measured run).
constexpr int kSynchronetHandle = 16;

const Profile kProfiles[] = {
    // Run on Synchronet 3.22a: Start-up Directory the door's folder, the configuration named
    // relative to it; Standard I/O translates code page 437 itself and passes the form feed.
    {"SynchronetStdio", Launch::kPty, false, "xtrn/electa", "xtrn/electa",
     "{electa} --com=stdio,ansi-clear --log=electa.log --drop-file=%f ELECTA.CFG",
     "node{node}/DOOR.SYS", "DOOR.SYS", kSynchronetDoorSys, Side::kNull, false, Relay::kCp437ToUtf8,
     false, kSynchronetCommandLength, -1, true},
    // Its socket is one end of a pair the board relays, translating and clearing the screen.
    {"SynchronetSocket", Launch::kSocket, false, "xtrn/electa", "xtrn/electa",
     "{electa} --com=fd:%H --screen=none --drop-file=%f ELECTA.CFG", "node{node}/DOOR.SYS",
     "DOOR.SYS", kSynchronetDoorSys, Side::kNull, false, Relay::kCp437AndClear, false,
     kSynchronetCommandLength, kSynchronetHandle},
    {"SynchronetSocketDoor32", Launch::kSocket, false, "xtrn/electa", "xtrn/electa",
     "{electa} --com=fd:%H --screen=none --drop-file=%f ELECTA.CFG", "node{node}/DOOR32.SYS",
     "DOOR.SYS", kSynchronetDoor32, Side::kNull, false, Relay::kCp437AndClear, false,
     kSynchronetCommandLength, kSynchronetHandle},
    // Mystic and the DOS board follow their documentation.
    {"MysticDoorSys", Launch::kPipe, true, "doors/electa", "",
     "{electa} --com=stdio --folder={doors} --drop-file={root}/temp{node}/DOOR.SYS "
     "{doors}/ELECTA.CFG",
     "temp{node}/DOOR.SYS", "DOOR.SYS", kMysticDoorSys, Side::kNull, false, Relay::kRaw, true},
    {"MysticDoor32", Launch::kSocket, true, "doors/electa", "",
     "{electa} --screen=none --folder={doors} --drop-file={root}/temp{node}/DOOR32.SYS "
     "{doors}/ELECTA.CFG",
     "temp{node}/DOOR32.SYS", "DOOR.SYS", kMysticDoor32, Side::kNull, true, Relay::kRaw, true},
    // Run on ENiGMA½: it converts code page 437 itself and passes the form feed.
    {"EnigmaStdio", Launch::kPty, false, "doors/electa", "{bin}",
     "{electa} --com=stdio,ansi-clear --folder={doors} --log={doors}/electa.log "
     "--drop-file={dropFilePath} {doors}/ELECTA.CFG",
     "drop/node{node}/DOOR.SYS", "DOOR.SYS", kEnigmaDoorSys, Side::kNull, false,
     Relay::kCp437ToUtf8},
    {"EnigmaSocket", Launch::kServer, false, "doors/electa", "{bin}",
     "{electa} --com=tcp:127.0.0.1:{srvPort},ansi-clear --screen=none --folder={doors} "
     "--log={doors}/electa.log --drop-file={dropFilePath} {doors}/ELECTA.CFG",
     "drop/node{node}/DOOR.SYS", "DOOR.SYS", kEnigmaDoorSys, Side::kPty, false,
     Relay::kCp437ToUtf8},
    // BBSDEV.DRP as ENiGMA½ documents it, named in the environment.
    {"EnigmaBbsDev", Launch::kPty, false, "doors/electa", "{bin}",
     "{electa} --com=stdio,ansi-clear --folder={doors} --log={doors}/electa.log "
     "{doors}/ELECTA.CFG",
     "drop/node{node}/BBSDEV.DRP", "/nowhere/DOOR.SYS", kEnigmaBbsDev, Side::kNull, false,
     Relay::kCp437ToUtf8, false, 0, -1, false, "BBSDEV_DRP={drop}"},
    // Run on WWIV 5: %R the drop file itself, bytes raw in every mode.
    {"WwivStdio", Launch::kPty, true, "doors/electa", "e/{node}/temp",
     "{electa} --com=stdio,utf8 --folder={doors} --log={doors}/electa.log --drop-file=%R "
     "{doors}/ELECTA.CFG",
     "e/{node}/temp/door.sys", "DOOR.SYS", kWwivDoorSys, Side::kNull, false, Relay::kWwivPump,
     false, 0, -1, false, "", true},
    {"WwivSocketHandle", Launch::kSocket, true, "doors/electa", "",
     "{electa} --com=fd:%H,telnet,utf8 --screen=none --folder={doors} "
     "--log={doors}/electa.log --drop-file=%R {doors}/ELECTA.CFG",
     "e/{node}/temp/door.sys", "DOOR.SYS", kWwivDoorSys, Side::kConsole, true},
    {"WwivSocketPort", Launch::kServer, true, "doors/electa", "",
     "{electa} --com=tcp:127.0.0.1:%Z,utf8 --screen=none --folder={doors} "
     "--log={doors}/electa.log --drop-file=%R {doors}/ELECTA.CFG",
     "e/{node}/temp/door.sys", "DOOR.SYS", kWwivDoorSys, Side::kConsole},
    // Run on Envy: the shipped wrapper script, given the node number, from the board's run/.
    {"EnvyScript", Launch::kPty, false, "doors/electa", "run", "{doors}/electa-envy.sh {node}",
     "tmp/{node}/door.sys", "DOOR.SYS", kEnvyDoorSys, Side::kNull, false, Relay::kRaw, false, 0, -1,
     false, "ELECTA={electa} ELECTA_DOORS={doors} ENVY_ROOT={root}"},
    {"DosBoardInAnEmulator", Launch::kSerialPty, false, "dos/DOORS/ELECTA", "dos/DOORS/ELECTA",
     "{electa} --com1={device} --drive=C:{root}/dos --folder={doors} "
     "C:\\DOORS\\ELECTA\\NODE{node}.CFG",
     "dos/BBS/NODE{node}/DOOR.SYS", "C:\\BBS\\NODE{node}\\DOOR.SYS", kDosDoorSys, Side::kNull,
     false, Relay::kRaw, true},
};

std::string Expand(std::string text, const std::map<std::string, std::string>& values) {
  for (const auto& [key, value] : values) {
    const std::string placeholder = "{" + key + "}";
    for (size_t at = text.find(placeholder); at != std::string::npos;
         at = text.find(placeholder, at + value.size())) {
      text.replace(at, placeholder.size(), value);
    }
  }
  return text;
}

// The board's own placeholders, as it fills them in.
std::string ExpandBoard(std::string text, const std::map<std::string, std::string>& values) {
  const std::pair<const char*, const char*> kBoardPlaceholders[] = {
      {"%f", "drop"},   {"%R", "drop"}, {"{dropFilePath}", "drop"},
      {"%H", "handle"}, {"%Z", "port"}, {"{srvPort}", "port"},
  };
  for (const auto& [placeholder, key] : kBoardPlaceholders) {
    const auto value = values.find(key);
    if (value == values.end()) continue;
    for (size_t at = text.find(placeholder); at != std::string::npos;
         at = text.find(placeholder, at + value->second.size())) {
      text.replace(at, std::string_view(placeholder).size(), value->second);
    }
  }
  return Expand(text, values);
}

// The command as the board keeps it: the sysop's text, with the README's program path, cut
// where the board cuts it, and then the program built here in its place.
std::string KeptCommand(const Profile& p) {
  std::string command = Expand(p.command, {{"electa", kReadmeProgram}});
  if (p.command_limit != 0 && command.size() > p.command_limit) command.resize(p.command_limit);
  if (command.starts_with(kReadmeProgram)) {
    command.replace(0, std::string_view(kReadmeProgram).size(), "{electa}");
  }
  return command;
}

// What the caller's terminal gets of the door's bytes after the board's relay. `to_drop`
// carries the pump's state from one read to the next: an IAC's two bytes may come later.
std::string Relayed(Relay relay, const std::string& bytes, int& to_drop) {
  if (relay == Relay::kRaw) return bytes;
  std::string out;
  if (relay == Relay::kWwivPump) {
    for (const char c : bytes) {
      if (to_drop > 0) {
        --to_drop;
      } else if (c == '\xff') {
        to_drop = 2;
      } else {
        out += c == '\n' ? "\r\n" : std::string(1, c);
      }
    }
    return out;
  }
  for (const char c : bytes) {
    if (c == '\f' && relay == Relay::kCp437AndClear) {
      out += "\x1b[2J\x1b[H";
    } else {
      electa::host::AppendCp437AsUtf8(out, uint8_t(c));
    }
  }
  return out;
}

// The board's drop file for one caller: its real file with the caller put in, or one made in
// its style.
std::string RealDropFile(const DropFileStyle& s, int node, const std::string& name,
                         const std::string& handle) {
  const std::string path = std::string(ELECTA_SOURCE_DIR) + "/tests/data/realboards/" + s.real;
  std::ifstream in(path, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  EXPECT_FALSE(bytes.empty()) << path;
  std::vector<std::string> lines;
  for (size_t at = 0; at < bytes.size();) {
    const size_t end = bytes.find(s.line_end, at);
    lines.push_back(bytes.substr(at, end - at));
    at = end == std::string::npos ? bytes.size() : end + std::string_view(s.line_end).size();
  }
  // A number put where the board's stood, in the blanks the board writes around it.
  auto number = [&](size_t n, const std::string& value) {
    std::string& line = lines[n - 1];
    const size_t first = line.find_first_of("0123456789");
    const size_t last = line.find_last_of("0123456789");
    if (first != std::string::npos) line.replace(first, last - first + 1, value);
  };
  if (s.kind == DropKind::kDoor32Sys) {
    number(2, handle);
    lines[5] = lines[6] = name;
    number(11, std::to_string(node));
  } else {
    number(4, std::to_string(node));
    lines[9] = name;
  }
  std::string file;
  for (const std::string& line : lines)
    file += line + s.line_end;
  return file;
}

// BBSDEV.DRP for a caller on the door's standard input and output, no forced logoff.
std::string BbsDevDrp(const DropFileStyle& s, int node, const std::string& name) {
  const std::string lines[] = {"1.0",
                               s.port,
                               "",
                               name,
                               "user-" + std::to_string(node),
                               "80",
                               "25",
                               "Y",
                               "N",
                               "",
                               "",
                               "IBM437",
                               "en-US",
                               "ENiGMA 0.0.14",
                               "Test BBS",
                               "Sam Sysop",
                               "50",
                               std::to_string(node),
                               "N"};
  std::string file;
  for (const std::string& line : lines)
    file += line + s.line_end;
  return file;
}

// DOOR32.SYS: a telnet caller on the socket `handle`, the real name and the handle (alias).
std::string Door32Sys(const DropFileStyle& s, int node, const std::string& name,
                      const std::string& handle) {
  const std::string lines[] = {"2",
                               handle,
                               s.rate,
                               s.port,
                               std::to_string(10 + node),
                               name,
                               name.substr(0, name.find(' ')),
                               "50",
                               std::to_string(s.minutes),
                               "1",
                               std::to_string(node)};
  std::string file;
  for (const std::string& line : lines)
    file += line + s.line_end;
  return file;
}

std::string DoorSys(const DropFileStyle& s, int node, const std::string& name) {
  const std::string lines[] = {s.port,
                               s.rate,
                               "8",
                               std::to_string(node),
                               "N",
                               "Y",
                               "N",
                               "Y",
                               "Y",
                               name,
                               "SPRINGFIELD, IL",
                               "555-1234",
                               "555-5678",
                               "SECRET",
                               "50",
                               "12",
                               "12/01/26",
                               std::to_string(s.minutes * 60),
                               std::to_string(s.minutes),
                               "GR",
                               "24",
                               "N",
                               "1,2,3,4,5,6,7",
                               "1",
                               "01/01/99",
                               std::to_string(10 + node),
                               "Z",
                               "0",
                               "0",
                               "0",
                               "9999",
                               "01/01/80",
                               "/bbs/data",
                               "/bbs/text",
                               "Sam Sysop",
                               name,
                               "00:00",
                               "Y",
                               "N",
                               "Y",
                               "7",
                               "0",
                               "12/01/26",
                               s.time,
                               "09:00",
                               "0",
                               "0",
                               "0",
                               "0",
                               "",
                               "0",
                               "0"};
  static_assert(sizeof lines / sizeof lines[0] == 52);
  std::string file;
  for (const std::string& line : lines)
    file += line + s.line_end;
  return file;
}

void WriteAt(const std::string& path, const std::string& bytes) {
  fs::create_directories(fs::path(path).parent_path());
  FILE* f = fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr) << path;
  fwrite(bytes.data(), 1, bytes.size(), f);
  fclose(f);
}

std::string ReadAt(const std::string& path) {
  std::string bytes;
  if (FILE* f = fopen(path.c_str(), "rb")) {
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, f)) > 0;)
      bytes.append(buffer, n);
    fclose(f);
  }
  return bytes;
}

// The arguments of a command split on blanks, or run by the shell.
std::vector<std::string> CommandArgs(const Profile& p, const std::string& command) {
  if (p.shell) return {"/bin/sh", "-c", command};
  std::vector<std::string> args;
  std::istringstream words(command);
  for (std::string word; words >> word;)
    args.push_back(word);
  return args;
}

// One node's call: the door started as the board starts it, and its caller.
class NodeCall {
 public:
  // `write_drop` writes the drop file once the values the board puts in it are known.
  using DropWriter = std::function<void(const std::map<std::string, std::string>& values)>;
  NodeCall(const Profile& p, const std::string& root, int node, const DropWriter& write_drop)
      : profile_(p) {
    std::map<std::string, std::string> values = {
        {"electa", ELECTA_BINARY},
        {"bin", fs::path(ELECTA_BINARY).parent_path().string()},
        {"root", root},
        {"doors", root + "/" + p.doors},
        {"node", std::to_string(node)}};
    values["drop"] = root + "/" + Expand(p.drop_file, values);
    std::vector<std::pair<int, int>> child_fds;  // {descriptor in the child, ours}
    std::optional<electa::testing::LoopbackServer> server;
    int log[2];
    EXPECT_EQ(pipe2(log, O_CLOEXEC), 0);
    log_fd_ = log[0];
    std::vector<int> close_after{log[1]};
    child_fds = {{2, log[1]}};
    int null_fd = open("/dev/null", O_RDWR | O_CLOEXEC);
    close_after.push_back(null_fd);

    auto side_fds = [&] {
      if (p.side == Side::kNull) {
        child_fds.insert(child_fds.end(), {{0, null_fd}, {1, null_fd}});
      } else if (p.side == Side::kConsole) {
        int console[2];
        EXPECT_EQ(pipe2(console, O_CLOEXEC), 0);
        Put(console[1], kTypedOnTheSide);
        child_fds.insert(child_fds.end(), {{0, console[0]}, {1, log[1]}});
        close_after.push_back(console[0]);
        side_in_ = console[1];
      } else {
        int slave = -1;
        winsize size{25, 80, 0, 0};
        EXPECT_EQ(openpty(&side_fd_, &slave, nullptr, nullptr, &size), 0);
        fcntl(side_fd_, F_SETFD, FD_CLOEXEC);
        fcntl(slave, F_SETFD, FD_CLOEXEC);
        Put(side_fd_, kTypedOnTheSide);
        child_fds = {{0, slave}, {1, slave}, {2, slave}};
        close_after.push_back(slave);
      }
    };

    int slave_for_caller = -1;
    switch (p.launch) {
      case Launch::kPty:
        break;  // a terminal of its own, below
      case Launch::kPipe: {
        int in[2], out[2];
        EXPECT_EQ(pipe2(in, O_CLOEXEC), 0);
        EXPECT_EQ(pipe2(out, O_CLOEXEC), 0);
        child_fds.insert(child_fds.end(), {{0, in[0]}, {1, out[1]}});
        close_after.insert(close_after.end(), {in[0], out[1]});
        write_fd_ = in[1];
        read_fd_ = out[0];
        break;
      }
      case Launch::kSocket: {
        // The caller reaches the board; the board hands the door the connection it accepted.
        electa::testing::LoopbackServer board;
        read_fd_ = write_fd_ = electa::testing::ConnectTo(board.port);
        const int handle = board.Accept(kWaitMs);
        EXPECT_GE(handle, 0);
        // Under the board's own number where it has one, else under the number it got.
        const int in_child = p.handle >= 0 ? p.handle : handle;
        values["handle"] = std::to_string(in_child);
        child_fds.push_back({in_child, handle});
        close_after.push_back(handle);
        side_fds();
        break;
      }
      case Launch::kServer:
        server.emplace();
        values["port"] = std::to_string(server->port);
        side_fds();
        break;
      case Launch::kSerialPty: {
        char name[256] = {};
        EXPECT_EQ(openpty(&read_fd_, &slave_for_caller, name, nullptr, nullptr), 0);
        fcntl(read_fd_, F_SETFD, FD_CLOEXEC);
        fcntl(slave_for_caller, F_SETFD, FD_CLOEXEC);
        write_fd_ = read_fd_;
        values["device"] = name;
        side_fds();
        break;
      }
    }

    write_drop(values);
    const std::string command = ExpandBoard(KeptCommand(p), values);
    std::vector<std::string> environment;
    std::istringstream settings(p.environment);
    for (std::string setting; settings >> setting;)
      environment.push_back(Expand(setting, values));
    std::vector<std::string> args = CommandArgs(p, command);
    const std::string start = Expand(p.folder, values);
    const std::string folder = start.starts_with("/") ? start : root + "/" + start;
    fs::create_directories(folder);  // the board's own folder, there before any door

    electa::testing::Launch launch{.args = {args.begin() + 1, args.end()},
                                   .folder = folder,
                                   .environment = environment,
                                   .descriptors = child_fds,
                                   .program = args.front()};
    if (p.launch == Launch::kPty) {
      // A terminal of the door's own, in the pty's own modes (cooked).
      int slave = -1;
      winsize size{25, 80, 0, 0};
      EXPECT_EQ(openpty(&read_fd_, &slave, nullptr, nullptr, &size), 0);
      fcntl(read_fd_, F_SETFD, FD_CLOEXEC);
      fcntl(slave, F_SETFD, FD_CLOEXEC);
      launch.terminal = slave;
      launch.descriptors.clear();
      if (p.stderr_logged) launch.descriptors.push_back({2, log[1]});
      close_after.push_back(slave);
      write_fd_ = read_fd_;
    }
    pid_ = electa::testing::Start(launch);
    for (int fd : close_after)
      close(fd);
    if (server) {
      read_fd_ = write_fd_ = server->Accept(kWaitMs);
      server.reset();
    }
    slave_for_caller_ = slave_for_caller;
    EXPECT_GE(read_fd_, 0) << "no caller's end";
  }

  ~NodeCall() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    for (int fd : {read_fd_, write_fd_ != read_fd_ ? write_fd_ : -1, log_fd_, side_fd_, side_in_,
                   slave_for_caller_}) {
      if (fd >= 0) close(fd);
    }
  }

  // Reads what the door sends until `text` has come after what was waited for before.
  bool WaitFor(const std::string& text) {
    return seen_.WaitFor(
        text, kWaitMs, [this](int ms) { return Pump(ms); }, [this] { return "log: " + log_; });
  }

  // A key or two from the caller.
  void Type(const std::string& keys) {
    Put(write_fd_, electa::testing::CallerKeys(keys, profile_.telnet));
  }

  // The door's exit code, once the caller has read all it sent; -1 when it hangs.
  int Finish() {
    int status = 0;
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
    while (std::chrono::steady_clock::now() < give_up) {
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        if (profile_.copies_until_exit) return electa::testing::ExitCode(status);
        // What is left (a virtual COM port's master never reads an end while its slave is
        // held here).
        for (size_t before = 0; before != raw_.size() + log_.size() + side_.size();) {
          before = raw_.size() + log_.size() + side_.size();
          if (!Pump(50)) break;
        }
        return electa::testing::ExitCode(status);
      }
      // As WWIV's pump copies: one byte per system call, the door's end looked for between.
      const bool open = profile_.copies_until_exit ? PumpOneByte(10) : Pump(10);
      if (!open) usleep(10'000);
    }
    return -1;
  }

  // The caller's bytes, telnet taken out, as the board's relay passed them on.
  const std::string& seen() const { return seen_.seen(); }
  // The bytes on the door's connection.
  const std::string& raw() const { return raw_; }
  // What reached the pty or console that the board left as standard output.
  const std::string& side() const { return side_; }
  const std::string& log() const { return log_; }

 private:
  static void Put(int fd, const std::string& bytes) {
    EXPECT_EQ(write(fd, bytes.data(), bytes.size()), ssize_t(bytes.size()));
  }

  // One byte of the door's output, waited for up to `timeout_ms`, at the pace of a board's
  // pump that copies a byte per system call; false once the caller's end has closed.
  bool PumpOneByte(int timeout_ms) {
    if (read_fd_ < 0) return false;
    pollfd p{read_fd_, POLLIN, 0};
    if (::poll(&p, 1, timeout_ms) <= 0) return true;
    // A board busy with other nodes copies no faster than this.
    usleep(1000);
    char byte;
    if (read(read_fd_, &byte, 1) != 1) {
      close(read_fd_);
      read_fd_ = write_fd_ = -1;
      return false;
    }
    raw_ += byte;
    seen_.Add(Relayed(profile_.relay, std::string(1, byte), pump_drop_));
    return true;
  }

  // One round of reading every end; false once the caller's end has closed.
  bool Pump(int timeout_ms) {
    std::vector<pollfd> fds;
    std::vector<std::string*> into;
    auto watch = [&](int fd, std::string* sink) {
      if (fd < 0) return;
      fds.push_back({fd, POLLIN, 0});
      into.push_back(sink);
    };
    watch(read_fd_, &raw_);
    watch(log_fd_, &log_);
    watch(side_fd_, &side_);
    if (read_fd_ < 0 || ::poll(fds.data(), fds.size(), timeout_ms) <= 0) return read_fd_ >= 0;
    for (size_t i = 0; i < fds.size(); ++i) {
      if (!fds[i].revents) continue;
      char buffer[4096];
      const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        const std::string bytes(buffer, size_t(n));
        into[i]->append(bytes);
        if (into[i] == &raw_) {
          seen_.Add(
              Relayed(profile_.relay, profile_.telnet ? telnet_.Feed(bytes) : bytes, pump_drop_));
        }
        continue;
      }
      // The end closed (a pty master reads EIO once its door has gone).
      if (fds[i].fd == read_fd_) {
        if (write_fd_ != read_fd_) close(write_fd_);
        write_fd_ = -1;
        read_fd_ = -1;
      } else if (fds[i].fd == log_fd_) {
        log_fd_ = -1;
      } else {
        side_fd_ = -1;
      }
      close(fds[i].fd);
    }
    return read_fd_ >= 0;
  }

  const Profile& profile_;
  pid_t pid_ = -1;
  int read_fd_ = -1, write_fd_ = -1, log_fd_ = -1, side_fd_ = -1, side_in_ = -1;
  int slave_for_caller_ = -1;
  std::string raw_, log_, side_;
  electa::testing::CallerStream seen_;
  electa::testing::TelnetFilter telnet_;
  int pump_drop_ = 0;  // bytes the board's pump still drops
};

// The files of a name anywhere under `root`, in any case.
std::vector<std::string> FilesNamed(const std::string& root, const std::string& name) {
  std::vector<std::string> found;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (strcasecmp(entry.path().filename().c_str(), name.c_str()) == 0) {
      found.push_back(entry.path().string().substr(root.size() + 1));
    }
  }
  return found;
}

bool ValidUtf8(const std::string& bytes) {
  for (size_t i = 0; i < bytes.size();) {
    const auto b = uint8_t(bytes[i]);
    const size_t length = b < 0x80         ? 1
                          : (b >> 5) == 6  ? 2
                          : (b >> 4) == 14 ? 3
                          : (b >> 3) == 30 ? 4
                                           : 0;
    if (length == 0 || i + length > bytes.size()) return false;
    for (size_t k = 1; k < length; ++k) {
      if ((uint8_t(bytes[i + k]) & 0xC0) != 0x80) return false;
    }
    i += length;
  }
  return true;
}

bool ScreenShows(const std::string& bytes, const std::string& text) {
  electa::testing::CallerTerminal terminal;
  terminal.Feed(bytes);
  for (int row = 1; row <= electa::testing::CallerTerminal::kRows; ++row) {
    if (terminal.Row(row).find(text) != std::string::npos) return true;
  }
  return false;
}

void PrintTo(const Profile& p, std::ostream* os) {
  *os << p.name;
}

class BoardProfile : public ::testing::TestWithParam<Profile> {};

TEST_P(BoardProfile, TwoNodesCallersVoteIntoTheOneTallyInTheDoorsFolder) {
  const Profile& p = GetParam();
  const electa::testing::TempFolder board("electa-board");
  const std::string& root = board.path();
  const std::string doors = root + "/" + p.doors;
  struct Caller {
    int node;
    const char* name;
    const char* vote;
  };
  const Caller callers[] = {{1, "ALICE ADAMS", "2"}, {2, "BOB BROWN", "3"}};
  // The shipped wrapper script, installed in the door's folder as the README says.
  fs::create_directories(doors);
  fs::copy_file(ELECTA_SOURCE_DIR "/demo/electa-envy.sh", doors + "/electa-envy.sh");
  const bool written_back = p.style.kind == DropKind::kDoorSys;
  const bool config_per_node = std::string(p.config_line).find("{node}") != std::string::npos;
  for (const Caller& c : callers) {
    SCOPED_TRACE("node " + std::to_string(c.node));
    const std::map<std::string, std::string> values = {{"node", std::to_string(c.node)}};
    WriteAt(doors + "/" + (config_per_node ? Expand("NODE{node}.CFG", values) : "ELECTA.CFG"),
            Expand(p.config_line, values) + "\r\nTest BBS\r\nSam\r\nSysop\r\n");
    std::string drop, as_written;
    NodeCall call(p, root, c.node, [&](const std::map<std::string, std::string>& v) {
      drop = v.at("drop");
      const std::string handle = v.contains("handle") ? v.at("handle") : "";
      if (p.style.real) {
        as_written = RealDropFile(p.style, c.node, c.name, handle);
      } else if (p.style.kind == DropKind::kDoor32Sys) {
        as_written = Door32Sys(p.style, c.node, c.name, handle);
      } else if (p.style.kind == DropKind::kBbsDevDrp) {
        as_written = BbsDevDrp(p.style, c.node, c.name);
      } else {
        as_written = DoorSys(p.style, c.node, c.name);
      }
      WriteAt(drop, as_written);
      // Long ago, so that a write-back shows even where it leaves the bytes as they were.
      fs::last_write_time(drop, fs::file_time_type::clock::now() - std::chrono::hours(24));
    });
    const fs::file_time_type board_wrote = fs::last_write_time(drop);
    ASSERT_TRUE(call.WaitFor(TitleLine("Test BBS")));
    ASSERT_TRUE(call.WaitFor("ANY KEY"));
    call.Type(" ");
    ASSERT_TRUE(call.WaitFor(poll::kQuestion));
    ASSERT_TRUE(call.WaitFor(kPrompt));
    call.Type(std::string(c.vote) + "\r");
    ASSERT_TRUE(call.WaitFor(Shown(poll::kThanks)));
    // A board that copies until the door's exit shows what had left the door by then.
    if (!p.copies_until_exit) {
      ASSERT_TRUE(call.WaitFor("Returning you to Test BBS"));
    }
    EXPECT_EQ(call.Finish(), 0) << call.log();
    // With the door's own log nothing is said where a board may show it to the caller.
    if (std::string(p.command).find("--log=") != std::string::npos) {
      EXPECT_EQ(call.log().find("electa:"), std::string::npos) << call.log();
    }

    // No telnet of the door's own: a board that hands over its caller negotiated already.
    EXPECT_EQ(call.raw().find("\xff\xfb"), std::string::npos) << "the door sent WILL";
    EXPECT_EQ(call.raw().find("\xff\xfd"), std::string::npos) << "the door sent DO";
    // The clear screen as the caller's terminal takes it, and the art in its character set.
    if (p.pc_terminal) {
      EXPECT_NE(call.seen().find('\f'), std::string::npos) << "the door's own bytes";
      EXPECT_NE(call.seen().find('\xdf'), std::string::npos) << "the art in code page 437";
    } else {
      EXPECT_NE(call.seen().find("\x1b[2J\x1b[H"), std::string::npos);
      EXPECT_EQ(call.seen().find('\f'), std::string::npos) << "a form feed only scrolls here";
      EXPECT_TRUE(ValidUtf8(call.seen())) << "stray bytes for a UTF-8 terminal";
      EXPECT_NE(call.seen().find("\u2580"), std::string::npos) << "the art's half blocks";
      EXPECT_EQ(call.seen().find("\xc3\xa2\xc2"), std::string::npos) << "UTF-8 made twice";
    }
    // The whole goodbye, to its last line.
    EXPECT_TRUE(ScreenShows(call.seen(), "Click!"));
    EXPECT_TRUE(ScreenShows(call.seen(), "Returning you to Test BBS . . . Please wait . . ."));
    EXPECT_EQ(call.side().find("Election"), std::string::npos)
        << "the local screen drawn where the board left standard output: " << call.side();
    // Written back where the board wrote it, under the board's own name.
    EXPECT_EQ(FilesNamed(root, fs::path(drop).filename()).size(), size_t(c.node))
        << "one drop file per node so far";
    if (written_back) {
      EXPECT_NE(fs::last_write_time(drop), board_wrote) << "written back";
      // A real board's file may hold the very values the door writes back (a call of under a
      // minute leaves its minutes as they were); a made one's differ.
      if (!p.style.real) {
        EXPECT_NE(ReadAt(drop), as_written) << "written back";
      }
    } else {
      EXPECT_EQ(ReadAt(drop), as_written) << "DOOR32.SYS and BBSDEV.DRP are never written back";
    }
  }
  EXPECT_EQ(ReadAt(doors + "/electa.dat"), " 0\r\n 1\r\n 1\r\n 0\r\n");
  // Where the README's line keeps a log, one file in the door's folder serves both nodes.
  const std::string log = ReadAt(doors + "/electa.log");
  if (!log.empty()) {
    EXPECT_NE(log.find("caller=\"ALICE ADAMS\" "), std::string::npos) << log;
    EXPECT_NE(log.find("caller=\"BOB BROWN\" "), std::string::npos) << log;
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 2) << log;
  }
  EXPECT_EQ(ReadAt(doors + "/electa.usr"), "ALICE ADAMS\r\nBOB BROWN\r\n");
  EXPECT_EQ(FilesNamed(root, "electa.dat").size(), 1u) << "the tally only in the door's folder";
  EXPECT_EQ(FilesNamed(root, "electa.usr").size(), 1u);
  EXPECT_FALSE(fs::exists(fs::path(ELECTA_BINARY).parent_path() / "electa.dat"))
      << "nothing in the folder a board started the door in";
}

std::string ProfileName(const ::testing::TestParamInfo<Profile>& info) {
  return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Boards, BoardProfile, ::testing::ValuesIn(kProfiles), ProfileName);

// The README's try-it line for a telnet client, in a copy of the demo folder as shipped.
TEST(DemoFolder, ServesATelnetCallerAsTheReadmeSays) {
  const electa::testing::TempFolder copy("electa-demo");
  fs::copy(ELECTA_SOURCE_DIR "/demo", copy.path(), fs::copy_options::recursive);
  const int port = electa::testing::FreePort();
  int err[2];
  ASSERT_EQ(pipe2(err, O_CLOEXEC), 0);
  const pid_t child = electa::testing::Start(
      {.args = {"--com=listen:" + std::to_string(port) + ",utf8", "ELECTA.CFG"},
       .folder = copy.path(),
       .descriptors = {{2, err[1]}}});
  close(err[1]);
  std::string told;
  for (int waited = 0; waited < kWaitMs && told.find("waiting") == std::string::npos;) {
    pollfd p{err[0], POLLIN, 0};
    if (::poll(&p, 1, 50) > 0) {
      char buffer[512];
      const ssize_t n = read(err[0], buffer, sizeof buffer);
      if (n <= 0) break;
      told.append(buffer, size_t(n));
    }
    waited += 50;
  }
  close(err[0]);
  const int caller = electa::testing::ConnectTo(port);
  ASSERT_GE(caller, 0) << told;
  electa::testing::TelnetFilter telnet;
  std::string seen;
  auto wait_for = [&](const std::string& text) {
    for (int waited = 0; waited < kWaitMs && seen.find(text) == std::string::npos; waited += 20) {
      pollfd p{caller, POLLIN, 0};
      if (::poll(&p, 1, 20) <= 0) continue;
      char buffer[4096];
      const ssize_t n = read(caller, buffer, sizeof buffer);
      if (n <= 0) break;
      seen += telnet.Feed(std::string(buffer, size_t(n)));
    }
    return seen.find(text) != std::string::npos;
  };
  EXPECT_TRUE(wait_for("ANY KEY"));
  EXPECT_NE(seen.find("\xe2\x96\x80"), std::string::npos) << "the art in UTF-8";
  ASSERT_EQ(write(caller, " ", 1), 1);
  EXPECT_TRUE(wait_for(kPrompt));
  ASSERT_EQ(write(caller, "4\r\0", 3), 3);
  EXPECT_TRUE(wait_for("Returning you to"));
  close(caller);
  EXPECT_EQ(electa::testing::WaitForExit(child), 0);
  const std::string voters = ReadAt(copy.File("electa.usr"));
  EXPECT_TRUE(voters.ends_with("\r\nTELNET GUEST\r\n")) << voters;
}

}  // namespace
