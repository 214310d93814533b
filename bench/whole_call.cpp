// What a real call costs, with the built program as a process on --com=stdio: processor use
// and wake-ups while the door waits at the ballot and after the caller's stream ends, key
// echo latency, writes for the title screen, start-up time, peak memory, the voter check on
// a long list beside grep, and many doors waiting at once. Prints figures; never fails.
//
//   bench_whole_call [SECONDS]   (the idle waits, 10 by default)
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "harness/drop_file_fixtures.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kPatienceMs = 30'000;
const char kPrompt[] = "Enter candidates number: ";

double Since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

std::string NewFolder() {
  std::string pattern = fs::temp_directory_path() / "electa_bench_XXXXXX";
  if (!mkdtemp(pattern.data())) return "";
  std::ofstream(pattern + "/ELECTA.CFG", std::ios::binary)
      << "DOOR.SYS\r\nBench BBS\r\nSam\r\nSysop\r\n";
  std::ofstream(pattern + "/DOOR.SYS", std::ios::binary) << electa::testing::DoorSysFor();
  return pattern;
}

// A door on --com=stdio in `folder`; its standard output is a pipe, or with `packets` a
// packet socket on which every write() arrives as one packet.
class Door {
 public:
  Door(const std::string& folder, bool packets = false) {
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0) return;
    if (packets ? socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, out) != 0
                : pipe2(out, O_CLOEXEC) != 0)
      return;
    started_ = Clock::now();
    pid_ = fork();
    if (pid_ == 0) {
      const int null_fd = open("/dev/null", O_RDWR);
      dup2(in[0], 0);
      dup2(out[1], 1);
      dup2(null_fd, 2);
      if (chdir(folder.c_str()) != 0) _exit(126);
      execl(ELECTA_BINARY, ELECTA_BINARY, "--com=stdio", "ELECTA.CFG", nullptr);
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    to_ = in[1];
    from_ = out[0];
  }
  // A door whose figures are taken is not waited for through its goodbye.
  ~Door() {
    Hang();
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (from_ >= 0) close(from_);
  }

  // Reads one chunk (one packet on a packet socket); false at the end or after `ms`.
  bool ReadOnce(int ms) {
    pollfd p{from_, POLLIN, 0};
    if (from_ < 0 || poll(&p, 1, ms) <= 0) return false;
    char buffer[65536];
    const ssize_t n = read(from_, buffer, sizeof buffer);
    if (n <= 0) {
      close(from_);
      from_ = -1;
      return false;
    }
    seen_.append(buffer, size_t(n));
    chunks_.push_back(size_t(n));
    if (first_byte_ < 0) first_byte_ = Since(started_);
    return true;
  }
  bool WaitFor(const std::string& text) {
    const auto start = Clock::now();
    while (seen_.find(text, looked_at_) == std::string::npos) {
      if (Since(start) * 1000 > kPatienceMs) return false;
      ReadOnce(20);
      if (from_ < 0 && seen_.find(text, looked_at_) == std::string::npos) return false;
    }
    looked_at_ = seen_.find(text, looked_at_) + text.size();
    return true;
  }
  void Type(const std::string& keys) {
    if (write(to_, keys.data(), keys.size()) < 0) std::perror("write");
  }
  bool ToBallot() { return WaitFor("ANY KEY") && (Type(" "), WaitFor(kPrompt)); }
  void Hang() {
    if (to_ >= 0) close(to_);
    to_ = -1;
  }
  // The exit, with the child's resource use; false when it had to be killed.
  bool Wait(int ms, rusage* usage = nullptr) {
    rusage local{};
    int status = 0;
    const auto start = Clock::now();
    while (wait4(pid_, &status, WNOHANG, usage ? usage : &local) != pid_) {
      if (Since(start) * 1000 > ms) {
        kill(pid_, SIGKILL);
        wait4(pid_, &status, 0, usage ? usage : &local);
        pid_ = -1;
        return false;
      }
      if (!ReadOnce(1)) usleep(1000);
    }
    pid_ = -1;
    return true;
  }

  pid_t pid() const { return pid_; }
  std::string& seen() { return seen_; }
  std::vector<size_t>& chunks() { return chunks_; }
  double first_byte() const { return first_byte_; }

 private:
  pid_t pid_ = -1;
  int to_ = -1, from_ = -1;
  Clock::time_point started_;
  std::string seen_;
  size_t looked_at_ = 0;
  std::vector<size_t> chunks_;
  double first_byte_ = -1;
};

// Processor seconds and voluntary context switches (wake-ups) of every thread of `pid`.
struct Use {
  double cpu = 0;
  long long wakeups = 0;
};
Use UseOf(pid_t pid) {
  Use use;
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  std::error_code error;
  for (const auto& task : fs::directory_iterator(tasks, error)) {
    std::ifstream sched(task.path() / "schedstat");
    long long ns = 0;
    if (sched >> ns) use.cpu += double(ns) / 1e9;
    std::ifstream status(task.path() / "status");
    for (std::string line; std::getline(status, line);) {
      if (line.rfind("voluntary_ctxt_switches:", 0) == 0)
        use.wakeups += std::atoll(line.c_str() + line.find(':') + 1);
    }
  }
  return use;
}

long StatusKb(pid_t pid, const char* key) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind(key, 0) == 0) return std::atol(line.c_str() + std::string(key).size());
  }
  return -1;
}

double Percentile(std::vector<double> v, double q) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[size_t(q * double(v.size() - 1))];
}

double RusageSeconds(const rusage& u) {
  return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  signal(SIGPIPE, SIG_IGN);
  const double idle_seconds = argc > 1 ? std::atof(argv[1]) : 10.0;
  std::vector<std::string> folders;
  auto folder = [&] { return folders.emplace_back(NewFolder()); };
  std::printf("whole call over --com=stdio (%s)\n", ELECTA_BINARY);
  std::printf("  %-44s %14s   %s\n", "figure", "value", "target");
  auto row = [](const char* what, const std::string& value, const char* target) {
    std::printf("  %-44s %14s   %s\n", what, value.c_str(), target);
  };
  auto fmt = [](const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return std::string(text);
  };

  // Waiting at the ballot, then the caller's stream ends.
  {
    Door door(folder());
    if (!door.ToBallot()) return std::printf("  the door never reached the ballot\n"), 1;
    usleep(300'000);  // past the prompt's own output
    const Use before = UseOf(door.pid());
    const auto start = Clock::now();
    usleep(useconds_t(idle_seconds * 1e6));
    const Use after = UseOf(door.pid());
    const double wall = Since(start);
    row("idle at the ballot: processor", fmt("%.4f %%", 100 * (after.cpu - before.cpu) / wall),
        "< 0.1 % of one core");
    row("idle at the ballot: wake-ups",
        fmt("%.2f /s", double(after.wakeups - before.wakeups) / wall), "<= 2 /s");
    const long hwm = StatusKb(door.pid(), "VmHWM:");
    row("peak resident memory at the ballot", fmt("%.0f kB", double(hwm)), "< 8 MB");

    rusage usage{};
    const Use at_end = UseOf(door.pid());
    const auto hung_up = Clock::now();
    door.Hang();
    const bool ended = door.Wait(int(5000 + idle_seconds * 1000), &usage);
    const double to_end = Since(hung_up);
    row("after the stream's end: time to exit", ended ? fmt("%.3f s", to_end) : "never",
        "the goodbye's three 1 s waits");
    row("after the stream's end: processor",
        fmt("%.4f %%", 100 * (RusageSeconds(usage) - at_end.cpu) / to_end),
        "no spinning (the goodbye prints)");
    row("after the stream's end: wake-ups",
        fmt("%.2f /s", double(usage.ru_nvcsw - at_end.wakeups) / to_end),
        "about 1 /s (plus output)");
    row("peak resident memory, whole call", fmt("%.0f kB", double(usage.ru_maxrss)), "< 8 MB");
  }

  // Key-to-echo latency at the ballot: "1" is echoed, Backspace erases it (BS SP BS).
  {
    Door door(folder());
    if (door.ToBallot()) {
      std::vector<double> latency;
      for (int i = 0; i < 1000; ++i) {
        const bool digit = i % 2 == 0;
        const std::string echo = digit ? "1" : "\b \b";
        const size_t from = door.seen().size();
        const auto sent = Clock::now();
        door.Type(digit ? "1" : "\b");
        while (door.seen().find(echo, from) == std::string::npos && Since(sent) < 5)
          door.ReadOnce(5);
        latency.push_back(Since(sent) * 1e3);
      }
      row("key to echo, p50 (1,000 keys)", fmt("%.3f ms", Percentile(latency, 0.5)), "");
      row("key to echo, p99", fmt("%.3f ms", Percentile(latency, 0.99)), "< 2 ms");
      row("key to echo, max", fmt("%.3f ms", Percentile(latency, 1.0)), "");
    }
  }

  // Writes for the title screen, each one packet; and start-up beside a bare spawn.
  {
    std::vector<double> first_bytes, baselines;
    size_t writes = 0, bytes = 0, largest = 0;
    for (int run = 0; run < 10; ++run) {
      Door door(folder(), true);
      door.WaitFor("ANY KEY");
      while (door.ReadOnce(200)) {
      }
      first_bytes.push_back(door.first_byte() * 1e3);
      writes = door.chunks().size();
      bytes = door.seen().size();
      largest = *std::max_element(door.chunks().begin(), door.chunks().end());
      const auto start = Clock::now();
      const pid_t pid = fork();
      if (pid == 0) {
        execl("/bin/true", "true", nullptr);
        _exit(127);
      }
      waitpid(pid, nullptr, 0);
      baselines.push_back(Since(start) * 1e3);
    }
    row("title screen: write() calls", std::to_string(writes), "<= 8");
    row("title screen: bytes, per write on average",
        std::to_string(bytes) + ", " + std::to_string(writes ? bytes / writes : 0), "");
    row("title screen: largest write", std::to_string(largest) + " B", "");
    row("start to first byte, median of 10", fmt("%.2f ms", Percentile(first_bytes, 0.5)), "");
    row("/bin/true spawn to exit, median of 10", fmt("%.2f ms", Percentile(baselines, 0.5)), "");
  }

  // The voter check on 1,000,000 names (the caller is not among them: the whole list is read).
  {
    const std::string empty = folder(), full = folder();
    {
      std::ofstream list(full + "/ELECTA.USR", std::ios::binary);
      char name[32];
      for (int i = 0; i < 1'000'000; ++i) {
        std::snprintf(name, sizeof name, "VOTER NUMBER %07d\r\n", i);
        list << name;
      }
    }
    auto to_title = [](const std::string& where) {
      std::vector<double> times;
      for (int run = 0; run < 3; ++run) {
        Door door(where);
        const auto start = Clock::now();
        door.WaitFor("President Election Poll");
        times.push_back(Since(start));
      }
      return Percentile(times, 0.5);
    };
    const double without = to_title(empty), with = to_title(full);
    std::vector<double> greps;
    const std::string list = full + "/ELECTA.USR";
    for (int run = 0; run < 3; ++run) {
      const auto start = Clock::now();
      const pid_t pid = fork();
      if (pid == 0) {
        const int null_fd = open("/dev/null", O_WRONLY);
        dup2(null_fd, 1);
        execlp("grep", "grep", "-c", "-i", "-x", "JOHN DOE\r", list.c_str(), nullptr);
        _exit(127);
      }
      waitpid(pid, nullptr, 0);
      greps.push_back(Since(start));
    }
    const double grep = Percentile(greps, 0.5);
    row("start to title, no voter list", fmt("%.1f ms", without * 1e3), "");
    row("start to title, 1,000,000 voters", fmt("%.1f ms", with * 1e3), "");
    row("  the voter check itself (difference)", fmt("%.1f ms", (with - without) * 1e3), "");
    row("grep -c -i -x on the same list", fmt("%.1f ms", grep * 1e3), "");
    row("  check / grep", fmt("%.2f x", (with - without) / grep), "<= 2 x");
  }

  // Fifty doors waiting at their ballots at once.
  {
    constexpr int kDoors = 50;
    std::vector<std::unique_ptr<Door>> doors;
    for (int i = 0; i < kDoors; ++i)
      doors.push_back(std::make_unique<Door>(folder()));
    int waiting = 0;
    for (auto& door : doors)
      waiting += door->ToBallot() ? 1 : 0;
    usleep(300'000);
    double before = 0, after = 0;
    for (auto& door : doors)
      before += UseOf(door->pid()).cpu;
    const auto start = Clock::now();
    usleep(useconds_t(idle_seconds * 1e6));
    for (auto& door : doors)
      after += UseOf(door->pid()).cpu;
    const double wall = Since(start);
    row((std::to_string(waiting) + " doors at their ballots: processor").c_str(),
        fmt("%.3f %%", 100 * (after - before) / wall), "< 5 % of one core");
  }

  for (const std::string& f : folders)
    fs::remove_all(f);
  return 0;
}
