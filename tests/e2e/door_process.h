// The built door as a board starts it: a process in a working folder with its caller on a
// pipe (--com=stdio), a caller who answers the prompts and votes, and the poll files read
// back afterwards.
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/child_process.h"
#include "harness/drop_file_fixtures.h"
#include "poll/poll_definition.h"

namespace electa::testing {

inline void WriteFileAt(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string ReadFileAt(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// How a node is set up beyond the usual: where its configuration and DOOR.SYS lie, further
// machine options, and the user the board runs doors as.
struct DoorSetup {
  std::string node_folder;           // empty: the working folder
  std::vector<std::string> options;  // machine options, before --com=stdio --screen=none
  bool keep_drop_file = false;       // the test has written the node's DOOR.SYS itself
  bool as_user = false;              // run with the ids below instead of the test's own
  uid_t uid = 0;
  gid_t gid = 0;
  rlim_t file_size_limit = 0;  // RLIMIT_FSIZE for the door, with SIGXFSZ's own action; 0: none
};

// The door on one node of a board: its own configuration and DOOR.SYS in the node folder,
// the poll files in `folder` (the current directory), the caller on its standard input and
// output, standard error kept for Errors().
class DoorProcess {
 public:
  // `choice` is the vote the caller casts ("1" to "4" on the door's own poll).
  DoorProcess(const std::string& folder, const std::string& node, const std::string& name,
              const std::string& choice, const DoorSetup& setup = {})
      : choice_(choice) {
    const std::string node_folder = setup.node_folder.empty() ? folder : setup.node_folder;
    // A DOOR.SYS named by the node, as each node of a board has its own.
    const std::string config = node_folder + "/" + node + ".CFG";
    const std::string drop =
        setup.node_folder.empty() ? node + ".SYS" : node_folder + "/" + node + ".SYS";
    if (!setup.keep_drop_file) {
      WriteFileAt(node_folder + "/" + node + ".SYS", DoorSysFor(name));
    }
    WriteFileAt(config, drop + "\r\nTest BBS\r\nSam\r\nSysop\r\n");
    char errors[] = "/tmp/electa-stderr-XXXXXX";
    const int errors_fd = mkstemp(errors);
    errors_path_ = errors;
    int in[2], out[2];
    if (errors_fd < 0 || pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return;
    Launch launch{.folder = folder, .descriptors = {{0, in[0]}, {1, out[1]}, {2, errors_fd}}};
    launch.args = setup.options;
    launch.args.insert(launch.args.end(),
                       {"--com=stdio", "--screen=none",
                        setup.node_folder.empty() ? node + ".CFG" : config, "DOORSYS"});
    if (setup.as_user || setup.file_size_limit > 0) {
      launch.before_exec = [setup] {
        if (setup.file_size_limit > 0) {
          signal(SIGXFSZ, SIG_DFL);
          const rlimit limit{setup.file_size_limit, setup.file_size_limit};
          if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(124);
        }
        if (setup.as_user &&
            (setgroups(0, nullptr) != 0 || setgid(setup.gid) != 0 || setuid(setup.uid) != 0))
          _exit(125);
      };
    }
    pid_ = Start(launch);
    close(errors_fd);
    close(in[0]);
    close(out[1]);
    to_door_ = in[1];
    from_door_ = out[0];
    fcntl(from_door_, F_SETFL, O_NONBLOCK);
  }

  ~DoorProcess() {
    if (pid_ > 0 && !reaped_) {
      kill(pid_, SIGKILL);
      Wait();
    }
    if (to_door_ >= 0) close(to_door_);
    if (from_door_ >= 0) close(from_door_);
    unlink(errors_path_.c_str());
  }

  // What the door wrote on its standard error so far.
  std::string Errors() const { return ReadFileAt(errors_path_); }

  // Reads what the door sent for up to `ms` and answers the prompts; true while the door
  // still has its output open.
  bool Serve(int ms) {
    if (from_door_ < 0) return false;
    pollfd p{from_door_, POLLIN, 0};
    if (::poll(&p, 1, ms) <= 0) return true;
    char buffer[8192];
    const ssize_t n = read(from_door_, buffer, sizeof buffer);
    if (n <= 0) {
      close(from_door_);
      from_door_ = -1;
      return false;
    }
    received.append(buffer, size_t(n));
    if (!pressed_ && received.find("ANY KEY") != std::string::npos) {
      pressed_ = true;
      Send(" ");
    }
    if (!at_ballot_ && received.find(ballot_prompt) != std::string::npos) {
      at_ballot_ = true;
      if (!hold_vote) Vote();
    }
    return true;
  }

  // Casts the vote (once the ballot is up).
  void Vote() {
    if (voted_) return;
    voted_ = true;
    Send(choice_ + "\r");
    voted_at = std::chrono::steady_clock::now();
  }

  // The caller's end of the line closes, as when the caller hangs up.
  void HangUp() {
    if (to_door_ >= 0) close(to_door_);
    to_door_ = -1;
  }

  void Send(const std::string& bytes) {
    if (to_door_ >= 0 && write(to_door_, bytes.data(), bytes.size()) < 0) {
    }
  }

  // The exit code, 128 + signal for a signal, -1 if it cannot be had.
  int Wait() {
    int status = 0;
    if (reaped_) return status_;
    if (waitpid(pid_, &status, 0) != pid_) return -1;
    reaped_ = true;
    status_ = ExitCode(status);
    return status_;
  }

  // Serves the caller until the door ends or `ms` pass; the exit code, or -1 for a door
  // that is still running.
  int RunToEnd(int ms) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < until && Serve(50)) {
    }
    if (from_door_ >= 0) return -1;
    return Wait();
  }

  pid_t pid() const { return pid_; }
  bool voted() const { return voted_; }
  bool at_ballot() const { return at_ballot_; }
  bool hold_vote = false;                                         // at the ballot, wait for Vote()
  std::string ballot_prompt = poll::DefaultPoll().ballot_prompt;  // the poll's, when it has one
  std::string received;
  std::chrono::steady_clock::time_point voted_at;

 private:
  std::string choice_;
  std::string errors_path_;
  pid_t pid_ = -1;
  int to_door_ = -1, from_door_ = -1;
  bool pressed_ = false, at_ballot_ = false, voted_ = false, reaped_ = false;
  int status_ = -1;
};

// The tally's four counts, or false when it is not four whole counts.
inline bool ReadCounts(const std::string& tally, long counts[4]) {
  std::istringstream in(tally);
  std::string line;
  int n = 0;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (n == 4 || line.size() < 2 || line[0] != ' ') return false;
    for (size_t i = 1; i < line.size(); ++i)
      if (line[i] < '0' || line[i] > '9') return false;
    counts[n++] = std::stol(line.substr(1));
  }
  return n == 4 && tally.size() >= 2 && tally.substr(tally.size() - 2) == "\r\n";
}

inline long CountLines(const std::string& text) {
  long lines = 0;
  for (char c : text)
    lines += c == '\n';
  return lines;
}

}  // namespace electa::testing
