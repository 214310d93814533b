// What the sysop is told on standard error when a door is set up so that it cannot serve its
// call (each one line beginning "electa:", the door's own messages as they were), and whose
// keys a door takes from standard input: a local caller's, never a board's.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "e2e/child_process.h"
#include "harness/drop_file_fixtures.h"
#include "harness/poll_texts.h"
#include "harness/scenario.h"

namespace {

namespace poll = electa::poll;
using electa::testing::Beginning;

using electa::testing::DoorSysFor;
using electa::testing::Finished;
using electa::testing::RunElecta;
using electa::testing::TempFolder;

const char kConfig[] = "DOOR.SYS\r\nTest BBS\r\nSam\r\nSysop\r\n";
const char kNoUart[] = "Error -9 opening comm port";
// The door's own message again, as the one line a board's log keeps.
const char kNoUartLine[] = "electa: Error -9 opening comm port\n";
const char kNoKeyboard[] =
    "electa: this call is local (LOCAL, or a drop file that names no port) and no keyboard can "
    "type for it, so the door ends; run it at a terminal or with --console=PATH, or have the "
    "drop file name the caller's port (COM1; a board that writes DOOR32.SYS comm type 0 for a "
    "caller on standard input and output, as Envy does, serves the door through its "
    "DOOR.SYS)\n";

// The lines of standard error that begin "electa:", each with its line end.
std::vector<std::string> HintLines(const std::string& err) {
  std::vector<std::string> hints;
  for (size_t at = 0; at < err.size();) {
    const size_t end = err.find('\n', at);
    // Both searches end in npos on a last line without a line end, and substr then takes the rest.
    // Otherwise the + 1 keeps the line end: in "x\nelecta: y\n" the second line starts at 2, its
    // end is found at 11, and ten characters are taken.
    const std::string line = err.substr(at, end == std::string::npos ? end : end - at + 1);
    if (line.starts_with("electa:")) hints.push_back(line);
    // The size must be set by hand after the last line, since npos + 1 wraps round to 0 and the
    // loop would start over.
    at = end == std::string::npos ? err.size() : end + 1;
  }
  return hints;
}

std::string ReadSourceFile(const std::string& name) {
  std::ifstream in(std::string(ELECTA_SOURCE_DIR) + "/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A DOOR.SYS whose first line is `port`.
std::string DoorSysOn(const std::string& port) {
  std::string drop = DoorSysFor();
  return port + drop.substr(drop.find("\r\n"));
}

TEST(Hints, EachSaysWhatToDoInOneLineAndTheDoorsOwnTextsStay) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string port;       // DOOR.SYS line 1
    std::string input;      // on standard input, then its end
    std::string door_text;  // what the door itself says, on standard error too
    std::vector<std::string> hints;
    int code;  // 2: the door did not start
  };
  const Case cases[] = {
      {"a machine option after the configuration name",
       {"ELECTA.CFG", "--com=stdio"},
       "COM1:",
       "",
       kNoUart,
       {"electa: --com=stdio comes after the configuration name ELECTA.CFG, so the door takes "
        "it as one of its own options; put it first: electa --com=stdio ELECTA.CFG\n",
        "electa: the drop file puts the caller on COM1, which has no line side: give "
        "--com1=LINK, or --com=LINK for every port\n",
        kNoUartLine},
       2},
      {"the drop file's port has no line side",
       {"--com1=stdio", "ELECTA.CFG"},
       "COM2:",
       "1\r2\r",
       kNoUart,
       {"electa: the drop file puts the caller on COM2, which has no line side: give "
        "--com2=LINK, or --com=LINK for every port\n",
        kNoUartLine},
       2},
      {"the door's IRQ= and ADDR=&H port has no line side",
       {"--com=stdio", "ELECTA.CFG", "IRQ=5", "ADDR=&H2A0"},
       "COM1:",
       "1\r2\r",
       kNoUart,
       {"electa: the door's IRQ= and ADDR=&H options put the caller's port at 2A0:5, which has "
        "no line side: give --uart=2A0:5=LINK\n",
        kNoUartLine},
       2},
      {"LOCAL with a keyboard at its end",
       {"ELECTA.CFG", "LOCAL"},
       "COM1:",
       "",
       "",
       {kNoKeyboard},
       2},
      {"a drop file's local call with the caller on standard input",
       {"--com=stdio", "ELECTA.CFG"},
       "COM0:",
       "1\r2\r",
       "",
       {kNoKeyboard},
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const TempFolder folder;
    folder.WriteFile("ELECTA.CFG", kConfig);
    folder.WriteFile("DOOR.SYS", DoorSysOn(c.port));
    const Finished f = RunElecta(c.args, c.input, folder.path());
    EXPECT_EQ(f.code, c.code) << f.err;
    EXPECT_EQ(HintLines(f.err), c.hints) << f.err;
    if (!c.door_text.empty()) {
      EXPECT_NE(f.err.find(c.door_text), std::string::npos) << f.err;
    }
    EXPECT_EQ(f.out.find(Beginning(poll::kBallotPrompt)), std::string::npos)
        << "no call was served";
    EXPECT_FALSE(folder.Exists("electa.usr"));
  }
}

TEST(Hints, ALocalCallByItsDropFileThatNobodyCanTypeForClosesInOrder) {
  const TempFolder folder;
  folder.WriteFile("ELECTA.CFG", kConfig);
  folder.WriteFile("DOOR.SYS", DoorSysOn("COM0:"));
  const Finished f = RunElecta({"--com=stdio", "ELECTA.CFG"}, "", folder.path());
  EXPECT_EQ(f.code, 0);
  EXPECT_EQ(f.out, "") << "the caller on the line is not spoken to in a local call";
  // Closed as the door closes: its drop file written back, the time left in line 18.
  EXPECT_NE(folder.ReadFile("DOOR.SYS"), DoorSysOn("COM0:"));
  // The inequality above would also hold for an emptied file, so the first line is checked too:
  // five characters of port and two of line end make 7.
  EXPECT_EQ(folder.ReadFile("DOOR.SYS").substr(0, 7), "COM0:\r\n");
}

// Envy's door32.sys says comm type 0 for its remote callers too, who are on the door's
// standard input and output: nobody can see or type for that call, so it ends at once.
TEST(Hints, EnvysDoor32SysOnStandardInputAndOutputEndsAtOnceWithTheHint) {
  const TempFolder folder;
  folder.WriteFile("ELECTA.CFG", "door32.sys\r\nTest BBS\r\nSam\r\nSysop\r\n");
  const std::string real = ReadSourceFile("tests/data/realboards/envy-6c10b02/door32.sys");
  ASSERT_FALSE(real.empty());
  folder.WriteFile("door32.sys", real);
  const Finished f =
      RunElecta({"--com=stdio", "--screen=none", "ELECTA.CFG"}, " 1\r", folder.path());
  EXPECT_EQ(f.code, 0) << f.err;
  EXPECT_EQ(HintLines(f.err), std::vector<std::string>{kNoKeyboard}) << f.err;
  EXPECT_EQ(f.out, "") << "the caller on the line is not spoken to in a local call";
  EXPECT_EQ(folder.ReadFile("door32.sys"), real) << "never written back";
  EXPECT_FALSE(folder.Exists("electa.usr"));
}

TEST(Hints, ALocalCallWhoseKeyboardRunsDryClosesInOrder) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string port;  // DOOR.SYS line 1
    std::string keys;  // typed before standard input ends
  };
  // LOCAL makes the call local although the drop file names COM1. Its keys give a name and answer
  // one question; the other case has a single key to pass the title. Both run out before a vote.
  const Case cases[] = {
      {"LOCAL, past its log-on", {"ELECTA.CFG", "LOCAL"}, "COM1:", "jane roe\rn\r"},
      {"a drop file's local call, past the title", {"ELECTA.CFG"}, "COM0:", " "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const TempFolder folder;
    folder.WriteFile("ELECTA.CFG", kConfig);
    folder.WriteFile("DOOR.SYS", DoorSysOn(c.port));
    const std::string dump = folder.File("screen.bin");
    // The dump option has to stand before the configuration name, because what follows that name
    // is taken as the door's own option.
    std::vector<std::string> args = {"--screen-dump=" + dump};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Finished f = RunElecta(args, c.keys, folder.path());
    EXPECT_EQ(f.code, 0) << f.err;
    EXPECT_EQ(HintLines(f.err), std::vector<std::string>{kNoKeyboard}) << f.err;
    // Closed as the sysop's F8 closes a call.
    std::string characters;
    const std::string cells = folder.ReadFile("screen.bin");
    // The dump holds two bytes to a cell, the character first. Taking bytes 0, 2, 4 and so on
    // leaves plain text that can be searched.
    for (size_t i = 0; i < cells.size(); i += 2)
      characters += cells[i];
    EXPECT_NE(characters.find("Sysop requested you return to Test BBS..."), std::string::npos)
        << characters;
    EXPECT_FALSE(folder.Exists("electa.usr")) << "nobody voted";
  }
}

TEST(Hints, ShortOptionsAreHelpAndVersion) {
  EXPECT_EQ(RunElecta({"-h"}).out, RunElecta({"--help"}).out);
  const Finished version = RunElecta({"-V"});
  EXPECT_EQ(version.code, 0);
  EXPECT_EQ(version.out, RunElecta({"--version"}).out);
  EXPECT_EQ(version.out.substr(0, version.out.find('\n') + 1), "electa " ELECTA_VERSION "\n");
}

TEST(LocalKeys, ALocalCallerTypesOnStandardInput) {
  const TempFolder folder;
  folder.WriteFile("ELECTA.CFG", kConfig);
  // No drop file is written here. The keys are the name, an n, a space for the title and a vote
  // for 3, which puts the 1 on the third line of the tally.
  const Finished f = RunElecta({"ELECTA.CFG", "LOCAL"}, "jane roe\rn\r 3\r", folder.path());
  EXPECT_EQ(f.code, 0) << f.err;
  EXPECT_EQ(HintLines(f.err), std::vector<std::string>{}) << f.err;
  EXPECT_EQ(folder.ReadFile("electa.usr"), "JANE ROE\r\n");
  EXPECT_EQ(folder.ReadFile("electa.dat"), " 0\r\n 0\r\n 1\r\n 0\r\n");
}

// The door on an inherited socket (descriptor 3) with a board's console on standard input,
// where someone types what would move the door past its prompts.
TEST(LocalKeys, ABoardsStandardInputNeverTypesIntoACallersDoor) {
  const TempFolder folder;
  folder.WriteFile("ELECTA.CFG", kConfig);
  folder.WriteFile("DOOR.SYS", DoorSysFor());
  int console[2], pair[2];
  ASSERT_EQ(pipe(console), 0);
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  const std::string typed = " 1\r";
  ASSERT_EQ(write(console[1], typed.data(), typed.size()), ssize_t(typed.size()));
  const pid_t child = electa::testing::Start({.args = {"--com=fd:3", "--screen=none", "ELECTA.CFG"},
                                              .folder = folder.path(),
                                              .descriptors = {{0, console[0]}, {3, pair[1]}}});
  close(pair[1]);
  std::string seen;
  auto wait_for = [&](const std::string& text, int ms) {
    for (int waited = 0; waited < ms && seen.find(text) == std::string::npos; waited += 20) {
      pollfd p{pair[0], POLLIN, 0};
      if (::poll(&p, 1, 20) <= 0) continue;
      char buffer[4096];
      const ssize_t n = read(pair[0], buffer, sizeof buffer);
      if (n <= 0) break;
      seen.append(buffer, size_t(n));
    }
    return seen.find(text) != std::string::npos;
  };
  ASSERT_TRUE(wait_for("ANY KEY", 20'000));
  EXPECT_FALSE(wait_for(Beginning(poll::kBallotPrompt), 1500)) << "the console's space went in";
  ASSERT_EQ(write(pair[0], " ", 1), 1);
  ASSERT_TRUE(wait_for(poll::kBallotPrompt, 20'000));
  ASSERT_EQ(write(pair[0], "3\r", 2), 2);
  EXPECT_TRUE(wait_for("Returning you to Test BBS", 20'000));
  close(pair[0]);
  EXPECT_EQ(electa::testing::WaitForExit(child), 0);
  EXPECT_EQ(folder.ReadFile("electa.dat"), " 0\r\n 0\r\n 1\r\n 0\r\n");
  // What was typed on the console is still there for the board.
  fcntl(console[0], F_SETFL, O_NONBLOCK);
  char left[16];
  EXPECT_EQ(read(console[0], left, sizeof left), ssize_t(typed.size()));
  close(console[0]);
  close(console[1]);
}

}  // namespace
