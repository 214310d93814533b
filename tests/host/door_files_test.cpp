// The door's files settled before the PC starts: --drop-file as a DOS path, --folder, and the
// caller a DOOR32.SYS names wired to COM1 when no port option is given.
#include "host/command_line/door_files.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <pty.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "door/door_startup.h"
#include "door/drop_file_kinds.h"
#include "harness/drop_file_fixtures.h"
#include "harness/fakes.h"
#include "harness/scenario.h"
#include "platform/dos_path.h"
#include "platform/machine.h"
#include "platform/program_end.h"
#include "runtime/runtime.h"
#include "terminal/door.h"

namespace electa::host {
namespace {

using testing::TempFolder;

// A real descriptor of each kind at the numbers the cases' DOOR32.SYS files name, as a board
// hands them on; closed again at the end.
class Descriptors {
 public:
  // `fd` is a copy of `source`; false when the number was taken already.
  bool Put(int source, int fd) {
    if (fcntl(fd, F_GETFD) != -1) return false;
    if (dup2(source, fd) != fd) return false;
    placed_.push_back(fd);
    return true;
  }
  ~Descriptors() {
    for (int fd : placed_)
      close(fd);
  }

 private:
  std::vector<int> placed_;
};

std::string Door32Error(const std::string& lines_1_2, std::string* file = nullptr) {
  TempFolder door_folder;
  door_folder.WriteFile("ELECTA.CFG", "DOOR32.SYS\r\nB\r\nS\r\nO\r\n");
  door_folder.WriteFile("DOOR32.SYS", lines_1_2);
  if (file) *file = door_folder.File("DOOR32.SYS");
  Options options;
  options.folder = door_folder.path();
  options.command_tail = "electa.cfg";
  return PrepareDoorFiles(options).message();
}

TEST(DoorFilesTest, TheDosPathOfAHostFile) {
  const struct {
    std::vector<platform::DriveMapping> drives;
    const char* host_path;
    bool found;
    const char* dos_path;
  } kCases[] = {
      {{}, "/bbs/node3/DOOR.SYS", true, "/bbs/node3/DOOR.SYS"},  // C: is the host's root
      {{{'D', "/bbs"}}, "/bbs/node3/DOOR.SYS", true, "/bbs/node3/DOOR.SYS"},
      {{{'C', "/srv/door"}, {'D', "/bbs/"}}, "/bbs/node3/DOOR.SYS", true, "D:/node3/DOOR.SYS"},
      {{{'C', "/bbs"}, {'E', "/bbs/node3"}}, "/bbs/node3/DOOR.SYS", true, "E:/DOOR.SYS"},
      {{{'C', "/"}}, "/bbs/DOOR.SYS", true, "C:/bbs/DOOR.SYS"},
      {{{'C', "/srv/door"}}, "/srv/doorway/DOOR.SYS", false, ""},  // not a folder of C:
      {{{'C', "/srv/door"}}, "/bbs/DOOR.SYS", false, ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.host_path);
    const std::optional<std::string> dos_path = DosPathOfHostFile(c.host_path, c.drives);
    EXPECT_EQ(dos_path.has_value(), c.found);
    if (c.found && dos_path) {
      EXPECT_EQ(*dos_path, c.dos_path);
    }
  }
}

TEST(DoorFilesTest, ADoor32SysNamesTheCallerOfCom1) {
  const struct {
    const char* drop_file;    // configuration line 1
    const char* drop_option;  // --drop-file, a file of the node folder
    const char* door_options;
    const char* lines_1_2;
    bool ports_named;
    const char* wired;  // COM1's line side, or empty
    const char* error;
  } kCases[] = {
      {"DOOR32.SYS", "", "", "2\r\n7\r\n", false, "fd:7 telnet", ""},
      {"DOOR32.SYS", "", "", "1\n5\n", false, "fd:5", ""},
      {"DOOR32.SYS", "", "", "0\r\n0\r\n", false, "", ""},  // local
      {"DOOR32.SYS", "", "", "2\r\n7\r\n", true, "", ""},   // --com given: it wins
      {"DOOR.SYS", "", "", "2\r\n7\r\n", false, "", ""},
      {"DROP.TXT", "", "DOOR32", "2\r\n9\r\n", false, "fd:9 telnet", ""},
      {"DOOR.SYS", "DOOR32.SYS", "", "2\r\n4\r\n", false, "fd:4 telnet", ""},
      {"DOOR32.SYS", "DOOR.SYS", "", "2\r\n4\r\n", false, "", ""},
      {"DOOR32.SYS", "", "", "2\r\nX\r\n", false, "",
       "DOOR32.SYS: lines 1 and 2 name no comm type and handle (line 2 must be a whole "
       "decimal number)"},
  };
  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
  // Out of the way of the numbers the cases name.
  const int source = fcntl(pair[0], F_DUPFD_CLOEXEC, 100);
  close(pair[0]);
  close(pair[1]);
  Descriptors sockets;
  for (int fd : {4, 5, 7, 9})
    ASSERT_TRUE(sockets.Put(source, fd)) << "descriptor " << fd << " is taken";
  close(source);
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.drop_file) + " " + c.drop_option + " " + c.lines_1_2);
    TempFolder door_folder, node_folder;
    door_folder.WriteFile("ELECTA.CFG", std::string(c.drop_file) + "\r\nB\r\nS\r\nO\r\n");
    const bool in_node = *c.drop_option != '\0';
    const std::string file = in_node ? c.drop_option : c.drop_file;
    (in_node ? node_folder : door_folder).WriteFile(file, c.lines_1_2);
    Options options;
    options.folder = door_folder.path();
    options.command_tail = std::string("electa.cfg ") + c.door_options;
    options.ports_named = c.ports_named;
    if (in_node) options.drop_file = node_folder.File(file);
    const std::string error = PrepareDoorFiles(options).message();
    if (*c.error) {
      EXPECT_EQ(error, door_folder.File(c.error));
      continue;
    }
    EXPECT_EQ(error, "");
    if (!*c.wired) {
      EXPECT_TRUE(options.ports.empty());
      continue;
    }
    ASSERT_EQ(options.ports.size(), 1u);
    const PortOption& port = options.ports[0];
    EXPECT_EQ(port.base, 0x3F8);
    EXPECT_EQ(port.irq, 4);
    EXPECT_EQ(
        port.link.StreamKey() + (port.link.telnet == Link::Telnet::kInherited ? " telnet" : ""),
        c.wired);
  }
}

std::string BbsDevDrpFile(const std::string& comm, const std::string& parameter,
                          const std::string& charset) {
  std::string file;
  for (const std::string& line :
       {std::string("1.0"), comm, parameter, std::string("Jane"), std::string("k1"),
        std::string("80"), std::string("25"), std::string("Y"), std::string("N"), std::string(),
        std::string(), charset, std::string("en-US"), std::string("Board 1.0"),
        std::string("Board"), std::string("Sysop"), std::string("10"), std::string("2"),
        std::string("N")}) {
    file += line + "\r\n";
  }
  return file;
}

// Sockets of the kinds a broken board may hand over, each not a caller's connection: one
// listening, and one for datagrams; closed again at the end.
struct NoCallerSockets {
  NoCallerSockets() {
    listening = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in any{};
    any.sin_family = AF_INET;
    any.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(listening, reinterpret_cast<sockaddr*>(&any), sizeof any) != 0 ||
        listen(listening, 1) != 0) {
      ADD_FAILURE() << "no listening socket";
    }
    datagram = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  }
  ~NoCallerSockets() {
    close(listening);
    close(datagram);
  }
  int listening = -1, datagram = -1;
};

// BBSDEV.DRP by its name, or from the environment before line 1 and after --drop-file.
TEST(DoorFilesTest, ABbsDevDrpNamesTheCallerOfCom1) {
  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  Descriptors fds;
  ASSERT_TRUE(fds.Put(pair[0], 40) && fds.Put(pair[0], 41));
  close(pair[0]);
  const struct {
    const char* what;
    const char* line_1;
    std::string file;
    bool from_environment;
    bool drop_option;  // --drop-file names another file
    const char* wired;
  } kCases[] = {
      {"stdio, UTF-8", "bbsdev.drp", BbsDevDrpFile("stdio", "", "UTF-8"), false, false,
       "stdio utf8"},
      {"a socket", "BBSDEV.DRP", BbsDevDrpFile("socket", "40", "IBM437"), false, false, "fd:40"},
      {"local", "BBSDEV.DRP", BbsDevDrpFile("local", "", "IBM437"), false, false, ""},
      {"refused: the door says why", "BBSDEV.DRP", BbsDevDrpFile("serial", "1", "IBM437"), false,
       false, ""},
      {"from the environment", "DOOR.SYS", BbsDevDrpFile("socket", "41", "IBM437"), true, false,
       "fd:41"},
      {"--drop-file before the environment", "DOOR.SYS", BbsDevDrpFile("socket", "41", "IBM437"),
       true, true, ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    TempFolder door_folder, node_folder;
    door_folder.WriteFile("ELECTA.CFG", std::string(c.line_1) + "\r\nB\r\nS\r\nO\r\n");
    (c.from_environment ? node_folder : door_folder)
        .WriteFile(c.from_environment ? "node.drp" : c.line_1, c.file);
    node_folder.WriteFile("DOOR.SYS", "COM1:\r\n");
    Options options;
    options.folder = door_folder.path();
    options.command_tail = "electa.cfg";
    if (c.drop_option) options.drop_file = node_folder.File("DOOR.SYS");
    if (c.from_environment) setenv("BBSDEV_DRP", node_folder.File("node.drp").c_str(), 1);
    const std::string error = PrepareDoorFiles(options).message();
    unsetenv("BBSDEV_DRP");
    EXPECT_EQ(error, "");
    if (c.from_environment && !c.drop_option) {
      EXPECT_EQ(options.drop_file, node_folder.File("node.drp"));
      EXPECT_EQ(options.command_tail, "electa.cfg BBSDEV");
    }
    if (!*c.wired) {
      EXPECT_TRUE(options.ports.empty());
      continue;
    }
    ASSERT_EQ(options.ports.size(), 1u);
    EXPECT_EQ(options.ports[0].base, 0x3F8);
    EXPECT_EQ(options.ports[0].link.StreamKey() + (options.ports[0].link.utf8 ? " utf8" : ""),
              c.wired);
  }
  close(pair[1]);
}

// The socket a BBSDEV.DRP names must be the caller's connection: nothing is ever written to
// a file that happens to be open under its number, and a socket that is no connection ends
// the start rather than the call at once.
TEST(DoorFilesTest, ABbsDevDrpSocketMustBeAConnectedStreamSocket) {
  TempFolder data;
  data.WriteFile("ELECTA.CFG", "the configuration\r\n");
  const int file_fd = open(data.File("ELECTA.CFG").c_str(), O_RDWR | O_CLOEXEC);
  NoCallerSockets sockets;
  Descriptors fds;
  ASSERT_TRUE(fds.Put(file_fd, 42) && fds.Put(sockets.listening, 43) &&
              fds.Put(sockets.datagram, 44));
  close(file_fd);
  const struct {
    const char* socket;
    const char* error;  // after the file's path
  } kCases[] = {
      {"42", " line 3: handle 42 is a regular file, not a socket"},
      {"43", " line 3: handle 43 is a socket, but not connected to a caller"},
      {"44", " line 3: handle 44 is a socket, but not a stream socket"},
      {"45", " line 3: descriptor 45 is not open"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.socket);
    TempFolder door_folder;
    door_folder.WriteFile("ELECTA.CFG", "BBSDEV.DRP\r\nB\r\nS\r\nO\r\n");
    door_folder.WriteFile("BBSDEV.DRP", BbsDevDrpFile("socket", c.socket, "IBM437"));
    Options options;
    options.folder = door_folder.path();
    options.command_tail = "electa.cfg";
    EXPECT_EQ(PrepareDoorFiles(options).message(), door_folder.File("BBSDEV.DRP") + c.error);
    EXPECT_TRUE(options.ports.empty());
  }
  EXPECT_EQ(data.ReadFile("ELECTA.CFG"), "the configuration\r\n");
}

// What the door's start-up settles on a PC set up as the host would set it up from `options`:
// the drop file's host path and BbsType, and whether the caller is served on COM1.
struct DoorSettled {
  std::string host_path;
  std::string bbs_type;
  bool served_on_com1 = false;
};
DoorSettled StartTheDoor(const Options& options) {
  testing::TestPc pc;
  pc.Line(0x3F8, 4);
  platform::MachineConfig config;
  config.working_folder = options.folder;
  config.drives = options.drives;
  platform::Machine& machine = pc.Build(config);
  runtime::Runtime rt(machine, options.command_tail);
  terminal::Door door(machine, rt);
  door.startup.DropFileOption = options.drop_file;
  bool returned = true;
  try {
    door::DoorStartup(door);
  } catch (const platform::ProgramEnd&) {
    returned = false;
  }
  DoorSettled settled;
  platform::HostLocation where;
  if (platform::DosPathMap(config).Resolve(door.startup.DropFilePath, where) == 0)
    settled.host_path = where.Path();
  settled.bbs_type = door.startup.BbsType;
  settled.served_on_com1 = returned && door.caller.CommPort == 1 && !door.local();
  return settled;
}

// Line 1 as sysops and their editors write it, each kind and each kind option: the host's
// wiring before the PC starts and the door's reader settle the same file and kind, so a
// DOOR32.SYS or BBSDEV.DRP caller is on COM1 for both.
TEST(DoorFilesTest, LineOneIsSettledAlikeForTheHostsWiringAndTheDoorsReader) {
  const std::string kMark = "\xEF\xBB\xBF";
  const std::string kDoor32 =
      "2\r\n7\r\n38400\r\nBoard\r\n1\r\nJOHN DOE\r\nJOHN\r\n10\r\n60\r\n1\r\n1\r\n";
  const struct {
    std::string line_1;
    const char* file;  // the drop file in the door's folder
    std::string bytes;
    const char* door_options;
    const char* kind;
    const char* wired;  // COM1's line side as the host wires it, or empty
  } kCases[] = {
      {"DOOR32.SYS", "DOOR32.SYS", kDoor32, "", "DOOR32", "fd:7"},
      {kMark + "DOOR32.SYS", "DOOR32.SYS", kDoor32, "", "DOOR32", "fd:7"},
      {"  DOOR32.SYS  ", "DOOR32.SYS", kDoor32, "", "DOOR32", "fd:7"},
      {kMark + " door32.sys ", "door32.sys", kDoor32, "", "DOOR32", "fd:7"},
      {"door32.sys", "DOOR32.SYS", kDoor32, "", "DOOR32", "fd:7"},
      {kMark + "drop.txt", "drop.txt", kDoor32, "door32", "DOOR32", "fd:7"},
      {" bbsdev.drp", "BBSDEV.DRP", BbsDevDrpFile("socket", "7", "IBM437"), "", "BBSDEV", "fd:7"},
      {kMark + "drop.txt", "drop.txt", BbsDevDrpFile("socket", "7", "IBM437"), "BBSDEV", "BBSDEV",
       "fd:7"},
      {kMark + " door.sys", "DOOR.SYS", testing::DoorSysFor(), "", "DOORSYS", ""},
      {"DOOR32.SYS ", "DOOR32.SYS", testing::DoorSysFor(), "doorsys", "DOORSYS", ""},
      {kMark + "pcboard.sys", "PCBOARD.SYS", "", "", "PCB14", ""},
      {" callinfo.bbs", "CALLINFO.BBS", "", "", "WILDCAT", ""},
      {kMark + "  dorinfo1.def", "DORINFO1.DEF", "", "", "RBBS", ""},
      {"drop.txt", "drop.txt", "", "", "PCB14", ""},
      {"DOOR.SYS", "DOOR.SYS", "", "pcb121", "PCB121", ""},
      {"DOOR.SYS", "DOOR.SYS", "", "PCB122", "PCB122", ""},
      {"DOOR.SYS", "DOOR.SYS", "", "RBBS", "RBBS", ""},
      {"DOOR.SYS", "DOOR.SYS", "", "WILDCAT", "WILDCAT", ""},
  };
  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
  Descriptors sockets;
  ASSERT_TRUE(sockets.Put(pair[0], 7)) << "descriptor 7 is taken";
  for (const auto& c : kCases) {
    SCOPED_TRACE("line 1 \"" + c.line_1 + "\" " + c.door_options);
    TempFolder door_folder;
    door_folder.WriteFile("ELECTA.CFG", c.line_1 + "\r\nB\r\nS\r\nO\r\n");
    door_folder.WriteFile(c.file, c.bytes);
    Options options;
    options.folder = door_folder.path();
    options.command_tail = std::string("electa.cfg ") + c.door_options;
    ASSERT_EQ(PrepareDoorFiles(options).message(), "");
    if (*c.wired) {
      ASSERT_EQ(options.ports.size(), 1u);
      EXPECT_EQ(options.ports[0].base, 0x3F8);
      EXPECT_EQ(options.ports[0].link.StreamKey(), c.wired);
    } else {
      EXPECT_TRUE(options.ports.empty());
    }
    const DoorSettled door = StartTheDoor(options);
    EXPECT_EQ(door.bbs_type, c.kind);
    EXPECT_EQ(door.host_path, door_folder.File(c.file));
    // The host wired the caller the door reads: both are COM1's.
    if (*c.wired || std::string(c.kind) == "DOORSYS") {
      EXPECT_TRUE(door.served_on_com1);
    }
  }
  close(pair[0]);
  close(pair[1]);
}

TEST(DoorFilesTest, ADoor32SysHandleIsAWholeNumberNamingASocketOrForASerialCallATerminal) {
  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  int pty_main = -1, pty_side = -1;
  ASSERT_EQ(openpty(&pty_main, &pty_side, nullptr, nullptr, nullptr), 0);
  TempFolder data;
  data.WriteFile("ELECTA.DAT", " 4\r\n 0\r\n 0\r\n 0\r\n");
  const int data_fd = open(data.File("ELECTA.DAT").c_str(), O_RDWR | O_CLOEXEC);
  NoCallerSockets sockets;
  Descriptors fds;
  // 20: a socket, 21: a terminal, 22: a data file open for reading and writing; 23 is not
  // open; 24 listens, 25 is for datagrams.
  ASSERT_TRUE(fds.Put(pair[0], 20) && fds.Put(pty_side, 21) && fds.Put(data_fd, 22) &&
              fds.Put(sockets.listening, 24) && fds.Put(sockets.datagram, 25));
  for (int fd : {pair[0], pair[1], pty_side, data_fd})
    close(fd);
  const std::string no_handle =
      ": lines 1 and 2 name no comm type and handle (line 2 must be a whole decimal number)";
  const struct {
    const char* lines_1_2;
    const char* error;  // after the file's path; empty: the call is wired
  } kCases[] = {
      {"2\r\n20\r\n", ""},
      {"2\r\n 20 \r\n", ""},
      {"1\r\n20\r\n", ""},
      {"1\r\n21\r\n", ""},
      {"2\r\n21\r\n", " line 2: handle 21 is a character device, not a socket"},
      {"2\r\n22\r\n", " line 2: handle 22 is a regular file, not a socket"},
      {"1\r\n22\r\n", " line 2: handle 22 is a regular file, not a socket or a terminal"},
      {"2\r\n23\r\n", " line 2: descriptor 23 is not open"},
      {"2\r\n24\r\n", " line 2: handle 24 is a socket, but not connected to a caller"},
      {"1\r\n24\r\n", " line 2: handle 24 is a socket, but not connected to a caller"},
      {"2\r\n25\r\n", " line 2: handle 25 is a socket, but not a stream socket"},
      {"2\r\n20.9\r\n", no_handle.c_str()},
      {"2\r\n2e1\r\n", no_handle.c_str()},
      {"2\r\n0x14\r\n", no_handle.c_str()},
      {"2\r\n20abc\r\n", no_handle.c_str()},
      {"2\r\n-20\r\n", no_handle.c_str()},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.lines_1_2);
    std::string file;
    const std::string error = Door32Error(c.lines_1_2, &file);
    EXPECT_EQ(error, *c.error ? file + c.error : "");
  }
  // Nothing reached the data file the handle named.
  EXPECT_EQ(data.ReadFile("ELECTA.DAT"), " 4\r\n 0\r\n 0\r\n 0\r\n");
  close(pty_main);
}

TEST(DoorFilesTest, AFileTheDoorIsGivenOrChoosesMustBeARegularFileAndADropFileOfARealSize) {
  enum class Put { kFifo, kFolder, kDevZeroLink, kSocket, kLongFile };
  const struct {
    const char* name;  // in the door's folder, whose ELECTA.CFG names DOOR.SYS
    Put put;
    const char* error;  // after the path
  } kCases[] = {
      {"ELECTA.CFG", Put::kFifo, ": is a FIFO, not a regular file"},
      {"DOOR.SYS", Put::kFifo, ": is a FIFO, not a regular file"},
      {"DOOR.SYS", Put::kFolder, ": is a folder, not a regular file"},
      {"DOOR.SYS", Put::kDevZeroLink, ": is a character device, not a regular file"},
      {"DOOR.SYS", Put::kSocket, ": is a socket, not a regular file"},
      {"DOOR.SYS", Put::kLongFile,
       ": is 65537 bytes long, more than any drop file (65536 at most)"},
      {"electa.usr", Put::kFifo, ": is a FIFO, not a regular file"},
      {"ELECTA.DAT", Put::kDevZeroLink, ": is a character device, not a regular file"},
      {"electa.lck", Put::kFolder, ": is a folder, not a regular file"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    if (std::string(c.name) != "ELECTA.CFG")
      folder.WriteFile("ELECTA.CFG", "DOOR.SYS\r\nB\r\nS\r\nO\r\n");
    if (std::string(c.name) != "DOOR.SYS") folder.WriteFile("DOOR.SYS", "COM1:\r\n");
    const std::string path = folder.File(c.name);
    int bound = -1;
    switch (c.put) {
      case Put::kFifo:
        ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
        break;
      case Put::kFolder:
        std::filesystem::create_directory(path);
        break;
      case Put::kDevZeroLink:
        std::filesystem::create_symlink("/dev/zero", path);
        break;
      case Put::kSocket: {
        bound = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        ASSERT_LT(path.size(), sizeof address.sun_path);
        path.copy(address.sun_path, path.size());
        ASSERT_EQ(bind(bound, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        break;
      }
      case Put::kLongFile:
        folder.WriteFile(c.name, std::string(65537, 'x'));
        break;
    }
    Options options;
    options.folder = folder.path();
    options.command_tail = "electa.cfg";
    options.ports_named = true;
    // Settled at once: nothing waits on a FIFO or reads a device.
    EXPECT_EQ(PrepareDoorFiles(options).message(), path + c.error);
    if (bound >= 0) close(bound);
  }
}

}  // namespace
}  // namespace electa::host
