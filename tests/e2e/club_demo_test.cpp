// The demo's second poll as shipped: the command line `tools/demo.sh --club` runs, in a copy
// of the demo board, at a terminal, where the sysop logs on, sees the club's own question and
// votes; the club's tally, its voter list and its bulletin show the vote.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/child_process.h"
#include "harness/scenario.h"

namespace electa::testing {
namespace {

namespace fs = std::filesystem;

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The words after the program on the line that runs the club's poll in tools/demo.sh, and
// the folder it runs in, under the demo's copy.
struct DemoCommand {
  std::string folder;
  std::vector<std::string> args;
};

DemoCommand ClubCommand() {
  const std::string script = ReadText(ELECTA_SOURCE_DIR "/tools/demo.sh");
  DemoCommand command;
  const std::string cd = "if ((club)); then\n  cd build/demo/";
  const size_t at = script.find(cd);
  EXPECT_NE(at, std::string::npos) << "tools/demo.sh no longer runs the club's poll so";
  if (at == std::string::npos) return command;
  const size_t folder_end = script.find('\n', at + cd.size());
  command.folder = script.substr(at + cd.size(), folder_end - at - cd.size());
  const size_t exec_end = script.find('\n', folder_end + 1);
  std::istringstream words(script.substr(folder_end + 1, exec_end - folder_end - 1));
  std::string word;
  words >> word;
  EXPECT_EQ(word, "exec");
  words >> word;
  EXPECT_TRUE(word.ends_with("/electa")) << word;  // the built program stands in for it
  for (; words >> word;)
    command.args.push_back(word);
  return command;
}

// The value of the first `key = value` line of a poll file.
std::string PollValue(const std::string& poll, const std::string& key) {
  std::istringstream lines(poll);
  for (std::string line; std::getline(lines, line);) {
    const size_t equals = line.find('=');
    if (line.starts_with('#') || equals == std::string::npos) continue;
    auto trim = [](std::string s) {
      s.erase(0, s.find_first_not_of(' '));
      return s.substr(0, s.find_last_not_of(' ') + 1);
    };
    if (trim(line.substr(0, equals)) == key) return trim(line.substr(equals + 1));
  }
  return "";
}

// The sysop's terminal: a pseudo-terminal whose output a terminal emulator draws.
class SysopTerminal {
 public:
  SysopTerminal() : vt_(vterm_new(25, 80)) {
    vterm_set_utf8(vt_, 1);
    screen_ = vterm_obtain_screen(vt_);
    vterm_screen_reset(screen_, 1);
    winsize size{25, 80, 0, 0};
    EXPECT_EQ(openpty(&master_, &slave_, nullptr, nullptr, &size), 0);
    fcntl(master_, F_SETFD, FD_CLOEXEC);
    fcntl(slave_, F_SETFD, FD_CLOEXEC);
  }
  ~SysopTerminal() {
    if (child_ > 0 && code_ < 0) {
      kill(child_, SIGKILL);
      waitpid(child_, nullptr, 0);
    }
    close(master_);
    if (slave_ >= 0) close(slave_);
    vterm_free(vt_);
  }

  void Run(Launch launch) {
    launch.terminal = slave_;
    launch.environment.push_back("TERM=xterm");
    child_ = Start(launch);
    close(slave_);
    slave_ = -1;
  }

  // Reads the terminal until its screen shows `text` (true) or the program ends.
  bool WaitFor(const std::string& text) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kPatienceMs);
    while (Screen().find(text) == std::string::npos) {
      if (std::chrono::steady_clock::now() > until || !Pump()) return false;
    }
    return true;
  }

  void Type(const std::string& keys) {
    EXPECT_EQ(write(master_, keys.data(), keys.size()), ssize_t(keys.size()));
  }

  // The program's exit code, reading its terminal meanwhile; -1 when it had to be killed.
  int Finish() {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kPatienceMs);
    while (code_ < 0 && std::chrono::steady_clock::now() < until) {
      int status = 0;
      if (waitpid(child_, &status, WNOHANG) == child_) {
        code_ = ExitCode(status);
      } else if (!Pump()) {
        usleep(10'000);  // the terminal has closed before the program has ended
      }
    }
    return code_;
  }

  // The screen's rows, one a line, trailing blanks cut; what is not ASCII as '?'.
  std::string Screen() const {
    std::string text;
    for (int row = 0; row < 25; ++row) {
      std::string line;
      for (int column = 0; column < 80; ++column) {
        VTermScreenCell cell{};
        vterm_screen_get_cell(screen_, VTermPos{row, column}, &cell);
        const uint32_t c = cell.chars[0];
        line.push_back(c == 0 ? ' ' : c < 128 ? char(c) : '?');
      }
      text += line.substr(0, line.find_last_not_of(' ') + 1) + "\n";
    }
    return text;
  }

 private:
  // One wait for the terminal's output; false once it has closed.
  bool Pump() {
    pollfd p{master_, POLLIN, 0};
    if (::poll(&p, 1, 20) <= 0) return true;
    char buffer[4096];
    const ssize_t n = read(master_, buffer, sizeof buffer);
    if (n <= 0) return false;
    vterm_input_write(vt_, buffer, size_t(n));
    return true;
  }

  VTerm* vt_;
  VTermScreen* screen_;
  int master_ = -1, slave_ = -1;
  pid_t child_ = -1;
  int code_ = -1;
};

TEST(ClubDemo, TheSysopVotesOnTheShippedClubPollAsTheDemoScriptRunsIt) {
  const TempFolder copy("electa-demo");
  fs::copy(ELECTA_SOURCE_DIR "/demo", copy.path(), fs::copy_options::recursive);
  const DemoCommand command = ClubCommand();
  ASSERT_FALSE(command.args.empty());
  const std::string folder = copy.path() + "/" + command.folder;
  const std::string poll = ReadText(folder + "/club.poll");
  const std::string question = PollValue(poll, "question");
  const std::string prompt = PollValue(poll, "prompt");
  ASSERT_FALSE(question.empty());
  ASSERT_FALSE(prompt.empty());
  const std::string tally = ReadText(folder + "/electa.dat");
  const std::string voters = ReadText(folder + "/electa.usr");

  SysopTerminal terminal;
  terminal.Run({.args = command.args, .folder = folder});
  ASSERT_TRUE(terminal.WaitFor("Please enter your full complete name")) << terminal.Screen();
  terminal.Type("Jane Roe\r");
  ASSERT_TRUE(terminal.WaitFor("ANSI graphics")) << terminal.Screen();
  terminal.Type("y\r");
  ASSERT_TRUE(terminal.WaitFor("ANY KEY")) << terminal.Screen();
  terminal.Type(" ");
  ASSERT_TRUE(terminal.WaitFor(question)) << terminal.Screen();
  ASSERT_TRUE(terminal.WaitFor(prompt)) << terminal.Screen();
  terminal.Type("2\r");
  EXPECT_EQ(terminal.Finish(), 0) << terminal.Screen();

  // One more vote for the second choice, the sysop's name on the list, and the standing
  // kept as the bulletin the script names.
  std::istringstream counts(tally);
  std::string expected;
  int line = 0;
  for (std::string count; std::getline(counts, count);) {
    const long n = std::stol(count) + (++line == 2 ? 1 : 0);
    expected += " " + std::to_string(n) + "\r\n";
  }
  EXPECT_EQ(ReadText(folder + "/electa.dat"), expected);
  EXPECT_EQ(ReadText(folder + "/electa.usr"), voters + "JANE ROE\r\n");
  std::string bulletin_name;
  for (const std::string& arg : command.args) {
    if (arg.starts_with("--bulletin=")) bulletin_name = arg.substr(11);
  }
  ASSERT_FALSE(bulletin_name.empty());
  const std::string bulletin = ReadText(folder + "/" + bulletin_name);
  EXPECT_NE(bulletin.find(question), std::string::npos) << bulletin;
}

}  // namespace
}  // namespace electa::testing
