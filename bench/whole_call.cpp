// What a real call costs, with the built program as a process on --com=stdio, each figure
// beside a yardstick measured in the same run, the two interleaved: the least a door can do
// (a small C program this benchmark builds: one write() of its title, poll() with a one-second
// timeout, read() and an echo for a key, read() and memchr() for the voter list), and grep in
// the C locale for the voter check. Processor use and wake-ups while the door waits at the
// ballot and after the caller's stream ends, key-to-echo latency, writes for the title screen,
// start-up time, memory read from the running processes, the voter check on a long list, and
// many doors waiting at once. Prints figures; never fails.
//
//   [ELECTA_BENCH_BINARY=PROGRAM] bench_whole_call [SECONDS] [KEYS] [IDLE-KEYS]
//     SECONDS    each idle wait (10 by default)
//     KEYS       keys sent with random pauses of 0 to 20 ms (10,000 by default)
//     IDLE-KEYS  keys sent at random moments of the idle wait, pauses of 0.5 to 1.5 s (200)
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ptrace.h>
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
#include <random>
#include <string>
#include <vector>

#include "harness/drop_file_fixtures.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kPatienceMs = 30'000;
const char kPrompt[] = "Enter candidates number: ";

// The least a door can do, built by the benchmark with the system's C compiler. As a door it
// writes its title in one write(), waits in poll() with a one-second timeout, shows the
// prompt after the first key and echoes every later one (Backspace as BS SP BS); with
// `voters FILE NAME` it reads the file with read() and finds each line's end with memchr(),
// comparing a line with NAME only where the lengths agree.
const char kLeastDoorSource[] = R"(
#include <fcntl.h>
#include <poll.h>
#include <string.h>
#include <strings.h>
#include <unistd.h>
static const char title[] = "\x1b[2J\x1b[1;1HPresident Election Poll\r\n\r\nPRESS ANY KEY";
static char buffer[65536];
int main(int argc, char** argv) {
  if (argc == 4 && strcmp(argv[1], "voters") == 0) {
    const int fd = open(argv[2], O_RDONLY);
    const size_t want = strlen(argv[3]);
    long found = 0, kept = 0;
    ssize_t n;
    while ((n = read(fd, buffer + kept, sizeof buffer - kept)) > 0) {
      char* p = buffer;
      char* end = buffer + kept + n;
      for (char* eol; (eol = memchr(p, '\n', end - p)); p = eol + 1) {
        if ((size_t)(eol - p) == want && strncasecmp(p, argv[3], want) == 0) ++found;
      }
      kept = end - p;
      memmove(buffer, p, kept);
    }
    return found > 0;
  }
  if (write(1, title, sizeof title - 1) < 0) return 1;
  int prompted = 0;
  for (;;) {
    struct pollfd p = {0, POLLIN, 0};
    if (poll(&p, 1, 1000) <= 0) continue;
    const ssize_t n = read(0, buffer, 256);
    if (n <= 0) return 0;
    if (!prompted) {
      prompted = 1;
      if (write(1, "Enter candidates number: ", 25) < 0) return 1;
      continue;
    }
    char out[768];
    size_t used = 0;
    for (ssize_t i = 0; i < n; ++i) {
      if (buffer[i] == 8) {
        memcpy(out + used, "\b \b", 3);
        used += 3;
      } else {
        out[used++] = buffer[i];
      }
    }
    if (write(1, out, used) < 0) return 1;
  }
}
)";

// The program measured: the one built beside the benchmark, or ELECTA_BENCH_BINARY (an
// older build, for a figure before and after a change).
const char* DoorBinary() {
  const char* other = std::getenv("ELECTA_BENCH_BINARY");
  return other && *other ? other : ELECTA_BINARY;
}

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

// Builds the least door in `folder` (with `flags`, such as -static); its path, or empty when
// there is no C compiler or it cannot link so.
std::string BuildLeastDoor(const std::string& folder, const std::string& flags = "") {
  const std::string source = folder + "/least_door.c";
  const std::string binary = folder + "/least_door" + (flags.empty() ? "" : "_static");
  std::ofstream(source, std::ios::binary) << kLeastDoorSource;
  const std::string command = "cc -O2 " + flags + " -o " + binary + " " + source + " 2>/dev/null";
  return std::system(command.c_str()) == 0 ? binary : "";
}

long StatusKb(pid_t pid, const char* key) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind(key, 0) == 0) return std::atol(line.c_str() + std::string(key).size());
  }
  return -1;
}

// The kilobytes of memory only this process has written to, summed over its mappings.
long PrivateDirtyKb(pid_t pid) {
  const std::string base = "/proc/" + std::to_string(pid);
  std::ifstream smaps(base + "/smaps_rollup");
  if (!smaps) smaps.open(base + "/smaps");
  long total = -1;
  for (std::string line; std::getline(smaps, line);) {
    if (line.rfind("Private_Dirty:", 0) == 0)
      total = std::max(total, 0L) + std::atol(line.c_str() + line.find(':') + 1);
  }
  return total;
}

// A process with the caller's stream on its standard input and output: the door on
// --com=stdio in `folder`, or another program. Its standard output is a pipe, or with
// `packets` a packet socket on which every write() arrives as one packet. With `watch_exit`
// it stops at its exit for Wait() to read its peak memory while it still has it.
class Door {
 public:
  Door(const std::string& folder, bool packets = false, const std::string& program = {},
       bool watch_exit = false) {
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
      if (watch_exit) ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
      if (program.empty()) {
        const char* door = DoorBinary();
        execl(door, door, "--com=stdio", "ELECTA.CFG", nullptr);
      } else {
        execl(program.c_str(), program.c_str(), nullptr);
      }
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    to_ = in[1];
    from_ = out[0];
    int status = 0;
    if (watch_exit && pid_ > 0 && waitpid(pid_, &status, 0) == pid_ && WIFSTOPPED(status)) {
      ptrace(PTRACE_SETOPTIONS, pid_, nullptr, PTRACE_O_TRACEEXIT | PTRACE_O_EXITKILL);
      ptrace(PTRACE_CONT, pid_, nullptr, nullptr);
    }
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
    if (first_byte_ < 0) first_byte_ = Since(started_);
    seen_.append(buffer, size_t(n));
    chunks_.push_back(size_t(n));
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
  // Sends a key and returns the milliseconds until its echo arrived.
  double Echo(const std::string& key, const std::string& echo) {
    const size_t from = seen_.size();
    const auto sent = Clock::now();
    Type(key);
    while (seen_.find(echo, from) == std::string::npos && Since(sent) < 5)
      ReadOnce(5);
    return Since(sent) * 1e3;
  }
  void Hang() {
    if (to_ >= 0) close(to_);
    to_ = -1;
  }
  // The exit, with the child's resource use; false when it had to be killed. Its peak
  // resident memory is read while it runs, up to its last millisecond or so.
  bool Wait(int ms, rusage* usage = nullptr) {
    rusage local{};
    int status = 0;
    const auto start = Clock::now();
    for (pid_t got; (got = wait4(pid_, &status, WNOHANG, usage ? usage : &local)) != pid_ ||
                    WIFSTOPPED(status);) {
      peak_kb_ = std::max(peak_kb_, StatusKb(pid_, "VmHWM:"));
      if (got == pid_) {  // a watched exit, or a signal on its way to a watched door
        int signal = WSTOPSIG(status) == SIGTRAP ? 0 : WSTOPSIG(status);
        if (status >> 8 == (SIGTRAP | (PTRACE_EVENT_EXIT << 8))) signal = 0;
        ptrace(PTRACE_CONT, pid_, nullptr, signal);
        continue;
      }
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
  // The peak resident memory last read from the running process, in kB.
  long PeakKb() {
    if (pid_ > 0) peak_kb_ = std::max(peak_kb_, StatusKb(pid_, "VmHWM:"));
    return peak_kb_;
  }

 private:
  pid_t pid_ = -1;
  int to_ = -1, from_ = -1;
  Clock::time_point started_;
  std::string seen_;
  size_t looked_at_ = 0;
  std::vector<size_t> chunks_;
  double first_byte_ = -1;
  long peak_kb_ = -1;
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

double Percentile(std::vector<double> v, double q) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[size_t(q * double(v.size() - 1))];
}

double RusageSeconds(const rusage& u) {
  return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Seconds from fork() to the exit of `argv`, its standard output on /dev/null, in the C locale.
double TimeProgram(const std::vector<std::string>& argv) {
  const auto start = Clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    setenv("LC_ALL", "C", 1);
    const int null_fd = open("/dev/null", O_WRONLY);
    dup2(null_fd, 1);
    std::vector<char*> args;
    for (const std::string& a : argv)
      args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  waitpid(pid, nullptr, 0);
  return Since(start);
}

// The load on the machine while the benchmark ran: the one-minute load average.
double LoadAverage() {
  double load = -1;
  std::ifstream("/proc/loadavg") >> load;
  return load;
}

}  // namespace

int main(int argc, char** argv) {
  signal(SIGPIPE, SIG_IGN);
  setvbuf(stdout, nullptr, _IOLBF, 0);
  // A program just built has pages not yet written back, which would count as each door's
  // own dirty memory until they are.
  if (const int fd = open(DoorBinary(), O_RDONLY); fd >= 0) fdatasync(fd), close(fd);
  const double idle_seconds = argc > 1 ? std::atof(argv[1]) : 10.0;
  const int keys = argc > 2 ? std::atoi(argv[2]) : 10'000;
  const int idle_keys = argc > 3 ? std::atoi(argv[3]) : 200;
  std::vector<std::string> folders;
  auto folder = [&] { return folders.emplace_back(NewFolder()); };
  const std::string least_folder = folder();
  const std::string least = BuildLeastDoor(least_folder);
  const std::string least_static = least.empty() ? "" : BuildLeastDoor(least_folder, "-static");
  std::printf("whole call over --com=stdio (%s); load average %.2f on %ld processors\n",
              DoorBinary(), LoadAverage(), sysconf(_SC_NPROCESSORS_ONLN));
  if (least.empty()) std::printf("  no C compiler: the least door's column stays empty\n");
  std::printf("  %-42s %12s %12s %9s   %s\n", "figure", "the door", "yardstick", "ratio", "target");
  auto row = [](const std::string& what, const std::string& value, const std::string& yard,
                const std::string& ratio, const char* target) {
    std::printf("  %-42s %12s %12s %9s   %s\n", what.c_str(), value.c_str(), yard.c_str(),
                ratio.c_str(), target);
  };
  auto fmt = [](const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return std::string(text);
  };
  auto ratio = [&](double a, double b) { return b > 0 ? fmt("%.2f x", a / b) : std::string(); };
  std::printf("  (yardstick: the least door unless the row names another)\n");

  // Waiting at the ballot beside the least door waiting for its key, then the caller's
  // stream ends.
  {
    Door door(folder());
    std::unique_ptr<Door> yard =
        least.empty() ? nullptr : std::make_unique<Door>(folder(), false, least);
    if (!door.ToBallot()) return std::printf("  the door never reached the ballot\n"), 1;
    if (yard && !yard->ToBallot()) yard.reset();
    usleep(300'000);  // past the prompt's own output
    // Processor time per second in windows of two seconds (two wake-ups of each), the
    // median of the windows.
    const Use before = UseOf(door.pid());
    const Use yard_before = yard ? UseOf(yard->pid()) : Use{};
    const auto start = Clock::now();
    std::vector<double> cpus, yard_cpus;
    Use last = before, yard_last = yard_before;
    for (int window = 0; window < std::max(1, int(idle_seconds / 2)); ++window) {
      const auto window_start = Clock::now();
      usleep(2'000'000);
      const Use now = UseOf(door.pid()), yard_now = yard ? UseOf(yard->pid()) : Use{};
      const double wall = Since(window_start);
      cpus.push_back((now.cpu - last.cpu) / wall);
      yard_cpus.push_back((yard_now.cpu - yard_last.cpu) / wall);
      last = now;
      yard_last = yard_now;
    }
    const Use after = last, yard_after = yard_last;
    const double wall = Since(start);
    const double cpu = Percentile(cpus, 0.5), yard_cpu = Percentile(yard_cpus, 0.5);
    row("idle second: processor, median of " + std::to_string(cpus.size()) + " windows",
        fmt("%.1f us", 1e6 * cpu), yard ? fmt("%.1f us", 1e6 * yard_cpu) : "", ratio(cpu, yard_cpu),
        "<= 1.3 x");
    row("idle at the ballot: wake-ups",
        fmt("%.2f /s", double(after.wakeups - before.wakeups) / wall),
        yard ? fmt("%.2f /s", double(yard_after.wakeups - yard_before.wakeups) / wall) : "", "",
        "<= 2 /s");

    rusage usage{};
    const Use at_end = UseOf(door.pid());
    const auto hung_up = Clock::now();
    door.Hang();
    const bool ended = door.Wait(int(5000 + idle_seconds * 1000), &usage);
    const double to_end = Since(hung_up);
    row("after the stream's end: time to exit", ended ? fmt("%.3f s", to_end) : "never", "", "",
        "the goodbye's three 1 s waits");
    row("after the stream's end: processor",
        fmt("%.4f %%", 100 * (RusageSeconds(usage) - at_end.cpu) / to_end), "", "",
        "no spinning (the goodbye prints)");
    row("after the stream's end: wake-ups",
        fmt("%.2f /s", double(usage.ru_nvcsw - at_end.wakeups) / to_end), "", "",
        "about 1 /s (plus output)");
  }

  // Memory read from the running processes: at the ballot, then the peak of a whole call in
  // which the caller votes, each beside the least door's at its prompt and after an echo.
  {
    std::vector<double> dirty, yard_dirty, at_ballot, yard_at_ballot, whole, yard_whole;
    for (int run = 0; run < 5; ++run) {
      Door door(folder(), false, {}, true);
      if (!door.ToBallot()) continue;
      usleep(100'000);
      dirty.push_back(double(PrivateDirtyKb(door.pid())));
      at_ballot.push_back(double(door.PeakKb()));
      door.Type("1\r");
      if (door.Wait(30'000)) whole.push_back(double(door.PeakKb()));
      if (least.empty()) continue;
      Door yard(folder(), false, least);
      if (!yard.ToBallot()) continue;
      usleep(100'000);
      yard_dirty.push_back(double(PrivateDirtyKb(yard.pid())));
      yard_at_ballot.push_back(double(yard.PeakKb()));
      yard.Echo("1", "1");
      yard_whole.push_back(double(yard.PeakKb()));
    }
    auto kb_row = [&](const std::string& what, const std::vector<double>& v,
                      const std::vector<double>& y, const char* target) {
      const double a = Percentile(v, 0.5), b = Percentile(y, 0.5);
      row(what, fmt("%.0f kB", a), y.empty() ? "" : fmt("%.0f kB", b), ratio(a, b), target);
    };
    kb_row("private dirty memory at the ballot, median", dirty, yard_dirty, "<= 2 x");
    kb_row("peak resident memory at the ballot", at_ballot, yard_at_ballot, "");
    kb_row("peak resident memory, whole call (a vote)", whole, yard_whole, "< 2048 kB");
  }

  // Key-to-echo latency at the ballot: "1" is echoed, Backspace erases it (BS SP BS). Each
  // key goes to the door and to the least door in turn, which goes first alternating.
  {
    Door door(folder());
    std::unique_ptr<Door> yard =
        least.empty() ? nullptr : std::make_unique<Door>(folder(), false, least);
    if (yard && !yard->ToBallot()) yard.reset();
    if (door.ToBallot()) {
      std::mt19937 random(20261221);
      // The door's and the least door's latency for each key, in the order sent.
      std::vector<double> latency, yard_latency;
      auto send = [&](int i) {
        const bool digit = i % 2 == 0;
        const std::string key = digit ? "1" : "\b", echo = digit ? "1" : "\b \b";
        if (yard && i % 4 >= 2) yard_latency.push_back(yard->Echo(key, echo));
        latency.push_back(door.Echo(key, echo));
        if (yard && i % 4 < 2) yard_latency.push_back(yard->Echo(key, echo));
      };
      auto report = [&](const std::string& what) {
        row(what + ", p50", fmt("%.3f ms", Percentile(latency, 0.5)),
            yard ? fmt("%.3f ms", Percentile(yard_latency, 0.5)) : "",
            ratio(Percentile(latency, 0.5), Percentile(yard_latency, 0.5)), "<= 1.1 x");
        row(what + ", p99", fmt("%.3f ms", Percentile(latency, 0.99)),
            yard ? fmt("%.3f ms", Percentile(yard_latency, 0.99)) : "",
            ratio(Percentile(latency, 0.99), Percentile(yard_latency, 0.99)), "");
        row(what + ", max", fmt("%.3f ms", Percentile(latency, 1.0)),
            yard ? fmt("%.3f ms", Percentile(yard_latency, 1.0)) : "", "", "");
        auto over = [](const std::vector<double>& ms) {
          return std::to_string(
              std::count_if(ms.begin(), ms.end(), [](double m) { return m > 2; }));
        };
        row(what + ", keys over 2 ms", over(latency), yard ? over(yard_latency) : "", "", "");
        // A slow key the least door had too (the same key sent to it) is the machine's.
        long own = 0;
        for (size_t i = 0; i < latency.size(); ++i)
          own += latency[i] > 2 && !(i < yard_latency.size() && yard_latency[i] > 2);
        if (yard) row(what + ", over 2 ms, the least door's not", std::to_string(own), "", "", "0");
      };
      std::uniform_int_distribution<int> pause_us(0, 20'000);
      for (int i = 0; i < keys; ++i) {
        usleep(useconds_t(pause_us(random)));
        send(i);
      }
      report("echo, busy (" + std::to_string(keys) + " keys, 0-20 ms)");
      latency.clear();
      yard_latency.clear();
      std::uniform_int_distribution<int> idle_pause_us(500'000, 1'500'000);
      for (int i = 0; i < idle_keys; ++i) {
        usleep(useconds_t(idle_pause_us(random)));
        send(i);
      }
      report("echo, idle (" + std::to_string(idle_keys) + " keys, 0.5-1.5 s)");
    }
  }

  // Writes for the title screen, each one packet; and start-up beside the least door, with a
  // bare spawn and the least door linked statically for information, all interleaved.
  {
    std::vector<double> first_bytes, yard_first_bytes, static_first_bytes, spawns;
    size_t writes = 0, bytes = 0, largest = 0;
    for (int run = 0; run < 15; ++run) {
      {
        Door door(folder(), true);
        door.WaitFor("ANY KEY");
        while (door.ReadOnce(200)) {
        }
        first_bytes.push_back(door.first_byte() * 1e3);
        writes = door.chunks().size();
        bytes = door.seen().size();
        largest = *std::max_element(door.chunks().begin(), door.chunks().end());
      }
      if (!least.empty()) {
        Door yard(folder(), true, least);
        yard.WaitFor("ANY KEY");
        yard_first_bytes.push_back(yard.first_byte() * 1e3);
      }
      if (!least_static.empty()) {
        Door yard(folder(), true, least_static);
        yard.WaitFor("ANY KEY");
        static_first_bytes.push_back(yard.first_byte() * 1e3);
      }
      spawns.push_back(TimeProgram({"/bin/true"}) * 1e3);
    }
    row("title screen: write() calls", std::to_string(writes), least.empty() ? "" : "1", "",
        "<= 8");
    row("title screen: bytes, per write on average",
        std::to_string(bytes) + ", " + std::to_string(writes ? bytes / writes : 0), "", "", "");
    row("title screen: largest write", std::to_string(largest) + " B", "", "", "");
    const double start = Percentile(first_bytes, 0.5),
                 yard_start = Percentile(yard_first_bytes, 0.5);
    row("start to first byte, median of 15", fmt("%.2f ms", start),
        least.empty() ? "" : fmt("%.2f ms", yard_start), ratio(start, yard_start), "<= 2 x");
    if (!least_static.empty()) {
      const double static_start = Percentile(static_first_bytes, 0.5);
      row("  the least door linked statically", fmt("%.2f ms", static_start),
          fmt("%.2f ms", yard_start), ratio(static_start, yard_start), "(for information)");
    }
    const double spawn = Percentile(spawns, 0.5);
    row("  a /bin/true spawn to its exit", fmt("%.2f ms", spawn), fmt("%.2f ms", yard_start),
        ratio(spawn, yard_start), "(for information)");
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
    const std::string list = full + "/ELECTA.USR";
    // Each round: a door without the list, one with it, grep and the least door's read.
    std::vector<double> withouts, withs, greps, yards;
    for (int run = 0; run < 5; ++run) {
      for (const std::string& where : {empty, full}) {
        Door door(where);
        const auto start = Clock::now();
        door.WaitFor("President Election Poll");
        (where == empty ? withouts : withs).push_back(Since(start));
      }
      greps.push_back(TimeProgram({"grep", "-c", "-i", "-x", "JOHN DOE\r", list}));
      if (!least.empty()) yards.push_back(TimeProgram({least, "voters", list, "JOHN DOE\r"}));
    }
    const double without = Percentile(withouts, 0.5), with = Percentile(withs, 0.5);
    const double grep = Percentile(greps, 0.5), check = with - without;
    row("start to title, no voter list", fmt("%.1f ms", without * 1e3), "", "", "");
    row("start to title, 1,000,000 voters", fmt("%.1f ms", with * 1e3), "", "", "");
    row("voter check (difference) beside grep", fmt("%.1f ms", check * 1e3),
        fmt("%.1f ms", grep * 1e3), ratio(check, grep),
        "<= 1 x (yardstick: LC_ALL=C grep -c -i -x, median of 5)");
    if (!least.empty()) {
      row("  the least door's read beside grep", fmt("%.1f ms", Percentile(yards, 0.5) * 1e3),
          fmt("%.1f ms", grep * 1e3), ratio(Percentile(yards, 0.5), grep), "");
    }
  }

  // Fifty doors waiting at their ballots at once, then two hundred, each beside as many least
  // doors waiting for their keys.
  {
    std::vector<std::unique_ptr<Door>> doors, yards;
    int waiting = 0;
    auto measure = [&](size_t count) {
      const size_t first_new = doors.size();
      while (doors.size() < count)
        doors.push_back(std::make_unique<Door>(folder()));
      while (!least.empty() && yards.size() < count)
        yards.push_back(std::make_unique<Door>(folder(), false, least));
      for (size_t i = first_new; i < doors.size(); ++i)
        waiting += doors[i]->ToBallot() ? 1 : 0;
      for (size_t i = first_new; i < yards.size(); ++i)
        yards[i]->ToBallot();
      usleep(300'000);
      double before = 0, after = 0, yard_before = 0, yard_after = 0;
      for (auto& door : doors)
        before += UseOf(door->pid()).cpu;
      for (auto& yard : yards)
        yard_before += UseOf(yard->pid()).cpu;
      const auto start = Clock::now();
      usleep(useconds_t(idle_seconds * 1e6));
      for (auto& door : doors)
        after += UseOf(door->pid()).cpu;
      for (auto& yard : yards)
        yard_after += UseOf(yard->pid()).cpu;
      const double wall = Since(start);
      const double cpu = (after - before) / wall, yard_cpu = (yard_after - yard_before) / wall;
      row(std::to_string(waiting) + " doors at their ballots: processor", fmt("%.3f %%", 100 * cpu),
          yards.empty() ? "" : fmt("%.3f %%", 100 * yard_cpu), ratio(cpu, yard_cpu),
          count == 50 ? "" : "<= 1.3 x");
    };
    measure(50);
    measure(200);
  }

  for (const std::string& f : folders)
    fs::remove_all(f);
  return 0;
}
