// The door's files settled before the PC starts: --drop-file as a DOS path, --folder, and the
// caller a DOOR32.SYS names wired to COM1 when no port option is given.
#include "host/command_line/door_files.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "harness/scenario.h"

namespace electa::host {
namespace {

using testing::TempFolder;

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
    std::string dos_path;
    EXPECT_EQ(DosPathOfHostFile(c.host_path, c.drives, dos_path), c.found);
    if (c.found) {
      EXPECT_EQ(dos_path, c.dos_path);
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
       "DOOR32.SYS: lines 1 and 2 name no comm type and handle"},
  };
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
    const std::string error = PrepareDoorFiles(options);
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

// BBSDEV.DRP by its name, or from the environment before line 1 and after --drop-file.
TEST(DoorFilesTest, ABbsDevDrpNamesTheCallerOfCom1) {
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
      {"a socket", "BBSDEV.DRP", BbsDevDrpFile("socket", "5", "IBM437"), false, false, "fd:5"},
      {"local", "BBSDEV.DRP", BbsDevDrpFile("local", "", "IBM437"), false, false, ""},
      {"refused: the door says why", "BBSDEV.DRP", BbsDevDrpFile("serial", "1", "IBM437"), false,
       false, ""},
      {"from the environment", "DOOR.SYS", BbsDevDrpFile("socket", "6", "IBM437"), true, false,
       "fd:6"},
      {"--drop-file before the environment", "DOOR.SYS", BbsDevDrpFile("socket", "6", "IBM437"),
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
    const std::string error = PrepareDoorFiles(options);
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
}

}  // namespace
}  // namespace electa::host
