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
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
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
       bool watch_exit = false, const std::string& config = "ELECTA.CFG") {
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
        // A node's own drop file is named by its board, so its kind comes after the name.
        if (config == "ELECTA.CFG") {
          execl(door, door, "--com=stdio", config.c_str(), nullptr);
        } else {
          execl(door, door, "--com=stdio", config.c_str(), "DOORSYS", nullptr);
        }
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

// One figure from /proc/PID/smaps_rollup (`key` with its colon), in kB; -1 where unread.
long RollupKb(pid_t pid, const char* key) {
  std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
  for (std::string line; std::getline(rollup, line);) {
    if (line.rfind(key, 0) == 0) return std::atol(line.c_str() + std::string(key).size());
  }
  return -1;
}

// Where a process's private dirty memory lies, in kB: its heap and anonymous mappings, its
// program file's writable data, its stack, and the rest (the C library's data and such).
struct DirtyParts {
  long heap = 0, data = 0, stack = 0, other = 0;
  // The proportional share of the program file's pages (its code and read-only data, which
  // the doors on one machine share), in kB.
  long file_pss = 0;
};
DirtyParts DirtyPartsOf(pid_t pid, const std::string& program) {
  DirtyParts parts;
  std::error_code error;
  const std::string file = fs::canonical(program, error).string();
  std::ifstream smaps("/proc/" + std::to_string(pid) + "/smaps");
  std::string name;
  for (std::string line; std::getline(smaps, line);) {
    if (!line.empty() && std::isxdigit(static_cast<unsigned char>(line[0])) &&
        line.find('-') < line.find(' ')) {
      // A mapping's heading: address perms offset device inode [name].
      std::istringstream heading(line);
      std::string field;
      for (int i = 0; i < 5; ++i)
        heading >> field;
      name.clear();
      heading >> name;
      continue;
    }
    const bool dirty = line.rfind("Private_Dirty:", 0) == 0;
    const bool pss = line.rfind("Pss:", 0) == 0;
    if (!dirty && !pss) continue;
    const long kb = std::atol(line.c_str() + line.find(':') + 1);
    if (pss) {
      if (name == file) parts.file_pss += kb;
      continue;
    }
    if (name.empty() || name == "[heap]") {
      parts.heap += kb;
    } else if (name == file) {
      parts.data += kb;
    } else if (name == "[stack]") {
      parts.stack += kb;
    } else {
      parts.other += kb;
    }
  }
  return parts;
}

// A program of the OpenDoors C kit's door: its title, a key, the prompt, then an echo of
// every key, as the least door does. Built only where the kit's header and library (or its
// sources) are on the machine.
const char kKitDoorSource[] = R"(
#include "OpenDoor.h"
int main(int argc, char** argv) {
  od_parse_cmd_line(argc, argv);
  od_disp_str("\x1b[2J\x1b[1;1HPresident Election Poll\r\n\r\nPRESS ANY KEY");
  od_get_key(TRUE);
  od_disp_str("Enter candidates number: ");
  for (;;) {
    const char key = od_get_key(TRUE);
    if (key == 8) {
      od_disp_str("\b \b");
    } else {
      od_putch(key);
    }
  }
}
)";

// Builds the kit's door in `folder`: its path, or empty with `why` saying what was missing.
// ELECTA_BENCH_OPENDOORS names the kit's folder (its header and libODoors.a, or its sources
// with the header); otherwise the usual places for an installed kit are looked in.
std::string BuildKitDoor(const std::string& folder, std::string& why) {
  std::vector<std::string> places;
  if (const char* kit = std::getenv("ELECTA_BENCH_OPENDOORS"); kit && *kit) places.push_back(kit);
  for (const char* place : {"/usr/local/include", "/usr/include", "/usr/local/include/odoors",
                            "/usr/include/odoors", "/opt/odoors", "/usr/local/src/odoors"})
    places.push_back(place);
  std::string header_folder, library;
  std::vector<std::string> sources;
  for (const std::string& place : places) {
    std::error_code error;
    if (!fs::is_directory(place, error)) continue;
    fs::recursive_directory_iterator it(place, fs::directory_options::skip_permission_denied,
                                        error),
        end;
    for (int depth_guard = 0; it != end && depth_guard < 20'000;
         it.increment(error), ++depth_guard) {
      if (error) break;
      if (it.depth() > 3) it.disable_recursion_pending();
      const std::string name = it->path().filename().string();
      if (name == "OpenDoor.h" && header_folder.empty())
        header_folder = it->path().parent_path().string();
      if (name == "libODoors.a" && library.empty()) library = it->path().string();
    }
    if (!header_folder.empty()) break;
  }
  if (header_folder.empty()) {
    why = "the OpenDoors kit was not found (ELECTA_BENCH_OPENDOORS=FOLDER names it)";
    return "";
  }
  std::string link = library;
  if (link.empty()) {
    for (const auto& entry : fs::directory_iterator(header_folder)) {
      const std::string name = entry.path().filename().string();
      if (name.rfind("od", 0) == 0 && entry.path().extension() == ".c")
        link += " " + entry.path().string();
    }
  }
  if (link.empty()) {
    why =
        "the OpenDoors header is in " + header_folder + " but neither libODoors.a nor its sources";
    return "";
  }
  const std::string source = folder + "/kit_door.c", binary = folder + "/kit_door";
  std::ofstream(source, std::ios::binary) << kKitDoorSource;
  const std::string command = "cc -O2 -static -I" + header_folder + " -o " + binary + " " + source +
                              " " + link + " 2>/dev/null";
  if (std::system(command.c_str()) == 0) return binary;
  why = "the OpenDoors kit in " + header_folder + " did not build a door";
  return "";
}

// The sysop's alternative: a DOS door in DOSBox, a program of a few bytes written here that
// sets COM1 to 115200 8N1, sends the title through it byte by byte and waits for a byte from
// the line or a key (the commands below; its title is the least door's):
//   mov dx,3FBh / mov al,83h / out dx,al / mov dx,3F8h / mov al,1 / out dx,al / inc dx /
//   dec ax / out dx,al / mov dx,3FBh / mov al,3 / out dx,al / inc dx / out dx,al /
//   mov si,title / next: lodsb / test al,al / jz wait / mov ah,al / mov dx,3FDh /
//   empty: in al,dx / test al,20h / jz empty / mov al,ah / mov dx,3F8h / out dx,al /
//   jmp next / wait: mov dx,3FDh / in al,dx / test al,1 / jnz done / mov ah,1 / int 16h /
//   jz wait / done: mov ax,4C00h / int 21h / title: db ..., 0
const unsigned char kDosDoor[] = {
    0xba, 0xfb, 0x03, 0xb0, 0x83, 0xee, 0xba, 0xf8, 0x03, 0xb0, 0x01, 0xee, 0x42, 0x48, 0xee,
    0xba, 0xfb, 0x03, 0xb0, 0x03, 0xee, 0x42, 0xee, 0xbe, 0x44, 0x01, 0xac, 0x84, 0xc0, 0x74,
    0x12, 0x88, 0xc4, 0xba, 0xfd, 0x03, 0xec, 0xa8, 0x20, 0x74, 0xfb, 0x88, 0xe0, 0xba, 0xf8,
    0x03, 0xee, 0xeb, 0xe9, 0xba, 0xfd, 0x03, 0xec, 0xa8, 0x01, 0x75, 0x06, 0xb4, 0x01, 0xcd,
    0x16, 0x74, 0xf2, 0xb8, 0x00, 0x4c, 0xcd, 0x21, 0x1b, 0x5b, 0x32, 0x4a, 0x1b, 0x5b, 0x31,
    0x3b, 0x31, 0x48, 0x50, 0x72, 0x65, 0x73, 0x69, 0x64, 0x65, 0x6e, 0x74, 0x20, 0x45, 0x6c,
    0x65, 0x63, 0x74, 0x69, 0x6f, 0x6e, 0x20, 0x50, 0x6f, 0x6c, 0x6c, 0x0d, 0x0a, 0x0d, 0x0a,
    0x50, 0x52, 0x45, 0x53, 0x53, 0x20, 0x41, 0x4e, 0x59, 0x20, 0x4b, 0x45, 0x59, 0x00};

// What the DOS door in DOSBox measured: start to its title's first byte on COM1 (a pty, raw),
// processor time a second while it waits, and its memory as it waits.
struct DosDoorFigures {
  double first_byte_ms = -1, cpu_per_second = -1;
  long private_dirty_kb = -1, pss_kb = -1;
};
DosDoorFigures MeasureDosDoor(const std::string& folder) {
  DosDoorFigures figures;
  std::ofstream(folder + "/DOOR.COM", std::ios::binary)
      .write(reinterpret_cast<const char*>(kDosDoor), sizeof kDosDoor);
  const int line = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (line < 0 || grantpt(line) != 0 || unlockpt(line) != 0) return figures;
  const std::string far_end = ptsname(line);
  // The far end stays open here as well: a pty whose far end no one holds reads as ended.
  const int far_fd = open(far_end.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  termios raw{};
  if (far_fd >= 0) {
    tcgetattr(far_fd, &raw);
    cfmakeraw(&raw);
    tcsetattr(far_fd, TCSANOW, &raw);
  }
  std::ofstream(folder + "/door.conf", std::ios::binary)
      << "[sdl]\noutput=surface\n[mixer]\nnosound=true\n[serial]\nserial1=directserial realport:"
      << far_end.substr(5) << "\n[autoexec]\nmount c " << folder << "\nc:\nDOOR.COM\nexit\n";
  const auto started = Clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    setenv("HOME", folder.c_str(), 1);  // its own configuration stays in the folder
    const int null_fd = open("/dev/null", O_RDWR);
    dup2(null_fd, 0);
    dup2(null_fd, 1);
    dup2(null_fd, 2);
    if (chdir(folder.c_str()) != 0) _exit(126);
    const std::string conf = folder + "/door.conf";
    execlp("dosbox", "dosbox", "-conf", conf.c_str(), "-noconsole", nullptr);
    _exit(127);
  }
  std::string seen;
  while (seen.find("ANY KEY") == std::string::npos && Since(started) < 20) {
    pollfd p{line, POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    char buffer[4096];
    const ssize_t n = read(line, buffer, sizeof buffer);
    if (n <= 0) break;
    if (figures.first_byte_ms < 0) figures.first_byte_ms = Since(started) * 1e3;
    seen.append(buffer, size_t(n));
  }
  if (seen.find("ANY KEY") != std::string::npos) {
    usleep(500'000);
    const Use before = UseOf(pid);
    const auto start = Clock::now();
    usleep(2'000'000);
    figures.cpu_per_second = (UseOf(pid).cpu - before.cpu) / Since(start);
    figures.private_dirty_kb = RollupKb(pid, "Private_Dirty:");
    figures.pss_kb = RollupKb(pid, "Pss:");
    if (write(line, " ", 1) < 0) std::perror("write");
  }
  for (int i = 0; i < 300 && waitpid(pid, nullptr, WNOHANG) == 0; ++i)
    usleep(10'000);
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  if (far_fd >= 0) close(far_fd);
  close(line);
  return figures;
}

bool HasProgram(const char* name) {
  const std::string command = std::string("command -v ") + name + " >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

// The instructions callgrind counted for `program` (with `arguments`) in `folder`, its caller
// pressing a key after 3 seconds and hanging up `idle` seconds later: the whole run, or with
// `first_wait` up to the first time the door waits for the host (its title is out then, or
// leaving). -1 where it could not be read.
long long CountedInstructions(const std::string& folder, const std::string& program,
                              const std::string& arguments, int idle, bool first_wait) {
  const std::string out = folder + "/callgrind.out";
  const std::string dump =
      first_wait ? " --dump-before='electa::platform::Machine::WaitForHostUntil*'" : "";
  // A program that left early (the least door reading no caller) leaves the key unread.
  const std::string command = "cd " + folder + " && (sleep 3; printf ' '; sleep " +
                              std::to_string(idle) + ") 2>/dev/null | valgrind --tool=callgrind" +
                              dump + " --callgrind-out-file=" + out + " " + program + " " +
                              arguments + " >/dev/null 2>&1";
  if (std::system(command.c_str()) != 0) return -1;
  std::ifstream counted(first_wait ? out + ".1" : out);
  if (first_wait && !counted) counted.open(out);  // the least door never waits so
  long long total = -1;
  for (std::string line; std::getline(counted, line);) {
    if (line.rfind("summary:", 0) == 0 || line.rfind("totals:", 0) == 0)
      total = std::atoll(line.c_str() + line.find(':') + 1);
  }
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder, error)) {
    if (entry.path().filename().string().rfind("callgrind.out", 0) == 0)
      fs::remove(entry.path(), error);
  }
  return total;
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
  auto yard_cpu_of = [](const std::vector<double>& v) { return Percentile(v, 0.5); };
  std::printf("  (yardstick: the least door unless the row names another)\n");
  // ELECTA_BENCH_PARTS=idle,memory,echo,start,voters,votes,many,counts,dosbox runs only those
  // parts.
  const char* parts = std::getenv("ELECTA_BENCH_PARTS");
  auto part = [&](const char* name) {
    if (!parts || !*parts) return true;
    const std::string list = std::string(",") + parts + ",";
    return list.find(std::string(",") + name + ",") != std::string::npos;
  };
  std::string kit_missing;
  const std::string kit = BuildKitDoor(least_folder, kit_missing);
  if (kit.empty()) std::printf("  %s: its rows are left out\n", kit_missing.c_str());
  // The targets, each a ratio to the least door in this run (or a time), and what was
  // measured of what holds the figure where it is missed.
  struct Goal {
    std::string figure;
    double value = -1, limit = 0;
    const char* unit = " x";
    std::string floor;
  };
  std::vector<Goal> goals;
  // For the floors: the door's processor time over the least door's in an idle wake-up, and
  // its start over the statically linked least door's, set by the parts that measure them.
  double idle_wakeup_extra_us = -1, start_extra_ms = -1;
  auto goal = [&](const std::string& figure, double a, double b, double limit,
                  const std::string& floor) {
    if (a > 0 && b > 0) goals.push_back({figure, a / b, limit, " x", floor});
  };

  // Waiting at the ballot beside the least door waiting for its key, then the caller's
  // stream ends.
  if (part("idle")) {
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
    if (!kit.empty()) {
      Door kit_door(folder(), false, kit);
      if (kit_door.ToBallot()) {
        usleep(300'000);
        const Use kit_before = UseOf(kit_door.pid());
        const auto kit_start = Clock::now();
        usleep(useconds_t(idle_seconds * 1e6 / 2));
        const double kit_cpu = (UseOf(kit_door.pid()).cpu - kit_before.cpu) / Since(kit_start);
        row("  idle second: the OpenDoors door", fmt("%.1f us", 1e6 * kit_cpu),
            fmt("%.1f us", 1e6 * yard_cpu_of(yard_cpus)), ratio(kit_cpu, yard_cpu_of(yard_cpus)),
            "(for information)");
      }
    }
    const double wall = Since(start);
    const double cpu = Percentile(cpus, 0.5), yard_cpu = Percentile(yard_cpus, 0.5);
    row("idle second: processor, median of " + std::to_string(cpus.size()) + " windows",
        fmt("%.1f us", 1e6 * cpu), yard ? fmt("%.1f us", 1e6 * yard_cpu) : "", ratio(cpu, yard_cpu),
        "<= 1.3 x");
    const double wakeups = double(after.wakeups - before.wakeups) / wall;
    const double yard_wakeups = double(yard_after.wakeups - yard_before.wakeups) / wall;
    if (yard && wakeups > 0 && yard_wakeups > 0)
      idle_wakeup_extra_us = 1e6 * (cpu / wakeups - yard_cpu / yard_wakeups);
    if (yard) {
      goal("idle processor time", cpu, yard_cpu, 1.3,
           fmt("%.1f us", 1e6 * cpu / std::max(wakeups, 0.01)) + " a wake-up beside " +
               fmt("%.1f us", 1e6 * yard_cpu / std::max(yard_wakeups, 0.01)));
    }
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
  if (part("memory")) {
    std::vector<double> dirty, yard_dirty, at_ballot, yard_at_ballot, whole, yard_whole, kit_dirty;
    DirtyParts where;
    for (int run = 0; run < 5; ++run) {
      Door door(folder(), false, {}, true);
      if (!door.ToBallot()) continue;
      usleep(100'000);
      dirty.push_back(double(PrivateDirtyKb(door.pid())));
      if (run == 0) where = DirtyPartsOf(door.pid(), DoorBinary());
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
      if (kit.empty()) continue;
      Door kit_door(folder(), false, kit);
      if (!kit_door.ToBallot()) continue;
      usleep(100'000);
      kit_dirty.push_back(double(PrivateDirtyKb(kit_door.pid())));
    }
    auto kb_row = [&](const std::string& what, const std::vector<double>& v,
                      const std::vector<double>& y, const char* target) {
      const double a = Percentile(v, 0.5), b = Percentile(y, 0.5);
      row(what, fmt("%.0f kB", a), y.empty() ? "" : fmt("%.0f kB", b), ratio(a, b), target);
    };
    kb_row("private dirty memory at the ballot, median", dirty, yard_dirty, "<= 1.5 x");
    row("  of it: heap and anonymous, program data", fmt("%.0f kB", double(where.heap)),
        fmt("%.0f kB", double(where.data)), "", "(the door's, at the ballot)");
    row("  of it: stack, the rest", fmt("%.0f kB", double(where.stack)),
        fmt("%.0f kB", double(where.other)), "", "");
    if (!kit_dirty.empty())
      kb_row("  the OpenDoors door", kit_dirty, yard_dirty, "(for information)");
    goal("private dirty memory at the ballot", Percentile(dirty, 0.5), Percentile(yard_dirty, 0.5),
         1.5,
         fmt("heap and anonymous %.0f kB", double(where.heap)) +
             fmt(", program data %.0f kB", double(where.data)) +
             fmt(", stack %.0f kB", double(where.stack)) +
             fmt(", the rest %.0f kB", double(where.other)));
    kb_row("peak resident memory at the ballot", at_ballot, yard_at_ballot, "");
    kb_row("peak resident memory, whole call (a vote)", whole, yard_whole, "< 2048 kB");

    // What a board with many nodes pays: ten doors at the ballot at once, the proportional
    // share of each one's pages (shared code counts once among them), beside ten least doors.
    auto pss_of_ten = [&](const std::string& program, long* program_file_pss) {
      std::vector<std::unique_ptr<Door>> ten;
      for (int i = 0; i < 10; ++i)
        ten.push_back(std::make_unique<Door>(folder(), false, program));
      long total = 0, file_total = 0;
      int counted = 0;
      for (auto& d : ten) {
        if (!d->ToBallot()) continue;
      }
      usleep(200'000);
      for (auto& d : ten) {
        const long pss = RollupKb(d->pid(), "Pss:");
        if (pss < 0) continue;
        total += pss;
        if (program_file_pss)
          file_total += DirtyPartsOf(d->pid(), program.empty() ? DoorBinary() : program).file_pss;
        ++counted;
      }
      if (program_file_pss) *program_file_pss = counted ? file_total / counted : -1;
      return counted ? double(total) / counted : -1.0;
    };
    long file_pss = -1;
    const double pss = pss_of_ten({}, &file_pss);
    const double yard_pss = least.empty() ? -1 : pss_of_ten(least, nullptr);
    row("Pss per door, ten doors at the ballot", fmt("%.0f kB", pss),
        yard_pss > 0 ? fmt("%.0f kB", yard_pss) : "", ratio(pss, yard_pss), "<= 2 x");
    row("  of it: the program file's pages", fmt("%.0f kB", double(file_pss)), "", "",
        "(code and read-only data, shared)");
    if (!kit.empty()) {
      const double kit_pss = pss_of_ten(kit, nullptr);
      row("  the OpenDoors door", fmt("%.0f kB", kit_pss), fmt("%.0f kB", yard_pss),
          ratio(kit_pss, yard_pss), "(for information)");
    }
    goal("Pss per door, ten doors at the ballot", pss, yard_pss, 2.0,
         fmt("the program file's share %.0f kB", double(file_pss)) +
             fmt(", private dirty %.0f kB", Percentile(dirty, 0.5)));
  }

  // Key-to-echo latency at the ballot: "1" is echoed, Backspace erases it (BS SP BS). Each
  // key goes to the door and to the least door in turn, which goes first alternating (and,
  // where it was built, to the OpenDoors door after both).
  if (part("echo")) {
    Door door(folder());
    std::unique_ptr<Door> yard =
        least.empty() ? nullptr : std::make_unique<Door>(folder(), false, least);
    if (yard && !yard->ToBallot()) yard.reset();
    std::unique_ptr<Door> kit_door =
        kit.empty() ? nullptr : std::make_unique<Door>(folder(), false, kit);
    if (kit_door && !kit_door->ToBallot()) kit_door.reset();
    if (door.ToBallot()) {
      std::mt19937 random(20261221);
      // The door's and the least door's latency for each key, in the order sent.
      std::vector<double> latency, yard_latency, kit_latency;
      auto send = [&](int i) {
        const bool digit = i % 2 == 0;
        const std::string key = digit ? "1" : "\b", echo = digit ? "1" : "\b \b";
        if (yard && i % 4 >= 2) yard_latency.push_back(yard->Echo(key, echo));
        latency.push_back(door.Echo(key, echo));
        if (yard && i % 4 < 2) yard_latency.push_back(yard->Echo(key, echo));
        if (kit_door) kit_latency.push_back(kit_door->Echo(key, echo));
      };
      auto report = [&](const std::string& what, const std::string& figure, double limit) {
        const double p50 = Percentile(latency, 0.5), yard_p50 = Percentile(yard_latency, 0.5);
        row(what + ", p50", fmt("%.3f ms", p50), yard ? fmt("%.3f ms", yard_p50) : "",
            ratio(p50, yard_p50), limit < 1.075 ? "<= 1.05 x" : "<= 1.1 x");
        if (kit_door) {
          const double kit_p50 = Percentile(kit_latency, 0.5);
          row("  the OpenDoors door, p50", fmt("%.3f ms", kit_p50), fmt("%.3f ms", yard_p50),
              ratio(kit_p50, yard_p50), "(for information)");
        }
        if (yard) {
          goal(figure, p50, yard_p50, limit,
               fmt("%.0f us", 1e3 * (p50 - yard_p50)) + " over the least door's " +
                   fmt("%.0f us", 1e3 * yard_p50));
        }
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
      report("echo, busy (" + std::to_string(keys) + " keys, 0-20 ms)", "echo p50, busy keys",
             1.05);
      latency.clear();
      yard_latency.clear();
      kit_latency.clear();
      std::uniform_int_distribution<int> idle_pause_us(500'000, 1'500'000);
      for (int i = 0; i < idle_keys; ++i) {
        usleep(useconds_t(idle_pause_us(random)));
        send(i);
      }
      report("echo, idle (" + std::to_string(idle_keys) + " keys, 0.5-1.5 s)",
             "echo p50, a key in the idle wait", 1.1);
    }
  }

  // Writes for the title screen, each one packet; and start-up beside the least door, with a
  // bare spawn and the least door linked statically for information, all interleaved.
  if (part("start")) {
    std::vector<double> first_bytes, yard_first_bytes, static_first_bytes, spawns, kit_first_bytes;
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
      if (!kit.empty()) {
        Door kit_door(folder(), true, kit);
        kit_door.WaitFor("ANY KEY");
        kit_first_bytes.push_back(kit_door.first_byte() * 1e3);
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
        least.empty() ? "" : fmt("%.2f ms", yard_start), ratio(start, yard_start), "<= 1.5 x");
    if (!kit.empty()) {
      const double kit_start = Percentile(kit_first_bytes, 0.5);
      row("  the OpenDoors door", fmt("%.2f ms", kit_start), fmt("%.2f ms", yard_start),
          ratio(kit_start, yard_start), "(for information)");
    }
    const double static_start = Percentile(static_first_bytes, 0.5);
    if (!least_static.empty()) start_extra_ms = start - static_start;
    goal("start to first byte", start, yard_start, 1.5,
         fmt("the least door linked statically %.2f ms", static_start) +
             fmt(", a /bin/true spawn %.2f ms", Percentile(spawns, 0.5)) + ", the title in " +
             std::to_string(writes) + " writes of " + std::to_string(bytes) + " bytes");
    if (!least_static.empty()) {
      row("  the least door linked statically", fmt("%.2f ms", static_start),
          fmt("%.2f ms", yard_start), ratio(static_start, yard_start), "(for information)");
    }
    const double spawn = Percentile(spawns, 0.5);
    row("  a /bin/true spawn to its exit", fmt("%.2f ms", spawn), fmt("%.2f ms", yard_start),
        ratio(spawn, yard_start), "(for information)");
  }

  // The voter check on 1,000,000 names (the caller is not among them: the whole list is read).
  if (part("voters")) {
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
  if (part("many")) {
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
      if (count == 200 && !yards.empty())
        goal("200 idle doors", cpu, yard_cpu, 1.3,
             fmt("%.1f us a door-second beside ", 1e6 * cpu / double(doors.size())) +
                 fmt("%.1f us", 1e6 * yard_cpu / double(yards.size())));
    };
    measure(50);
    measure(200);
  }

  // Fifty callers on one folder at their ballots, each with the choice typed, then every one
  // pressing Enter in the same moment: how long until the voter list holds them all, and the
  // processor time the doors spent meanwhile (a waiter that spins shows there).
  if (part("votes")) {
    const int callers = 50;
    const std::string shared = folder();
    std::vector<std::unique_ptr<Door>> nodes;
    for (int i = 0; i < callers; ++i) {
      const std::string node = "N" + std::to_string(i);
      std::ofstream(shared + "/" + node + ".CFG", std::ios::binary)
          << node << ".SYS\r\nBench BBS\r\nSam\r\nSysop\r\n";
      std::ofstream(shared + "/" + node + ".SYS", std::ios::binary)
          << electa::testing::DoorSysFor("CALLER " + std::to_string(i));
      nodes.push_back(std::make_unique<Door>(shared, false, std::string(), false, node + ".CFG"));
    }
    int ready = 0;
    for (auto& node : nodes) {
      if (!node->ToBallot()) continue;
      node->Echo(std::to_string(1 + ready % 4), std::to_string(1 + ready % 4));
      ++ready;
    }
    usleep(300'000);
    double cpu_before = 0;
    for (auto& node : nodes)
      cpu_before += UseOf(node->pid()).cpu;
    const std::string list = shared + "/electa.usr";
    auto listed = [&] {
      std::ifstream in(list, std::ios::binary);
      return long(
          std::count(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>(), '\n'));
    };
    const auto pressed = Clock::now();
    for (auto& node : nodes)
      node->Type("\r");
    double last = -1;
    long stored = 0;
    while (Since(pressed) < 30) {
      for (auto& node : nodes)
        node->ReadOnce(0);
      stored = listed();
      if (stored >= ready) {
        last = Since(pressed);
        break;
      }
      usleep(1000);
    }
    double cpu_after = 0;
    for (auto& node : nodes)
      cpu_after += UseOf(node->pid()).cpu;
    const double took = last >= 0 ? last : Since(pressed);
    row(std::to_string(ready) + " callers press Enter at once: stored", std::to_string(stored), "",
        "", ("all " + std::to_string(ready)).c_str());
    row("  the last vote stored after", last >= 0 ? fmt("%.3f s", last) : "never", "", "",
        "<= 0.5 s");
    row("  the doors' processor time meanwhile", fmt("%.1f ms", 1e3 * (cpu_after - cpu_before)), "",
        "", ("in " + fmt("%.3f s", took)).c_str());
    Goal votes_goal{"the last of " + std::to_string(ready) + " votes stored", took, 0.5, " s",
                    std::to_string(stored) + " of " + std::to_string(ready) + " stored, " +
                        fmt("%.1f ms", 1e3 * (cpu_after - cpu_before)) + " of processor time"};
    if (stored < ready) votes_goal.value = 1e9;
    goals.push_back(votes_goal);
  }

  // Instructions, which callgrind counts the same however busy the machine is: from exec to
  // the title, and an idle second at the ballot (the difference of two calls that wait 3 and
  // 15 seconds there, over 12: the wake-ups in a window move the count a little), each beside
  // the least door's.
  if (part("counts")) {
    if (!HasProgram("valgrind")) {
      std::printf("  valgrind was not found: the instruction counts are left out\n");
    } else {
      const std::string where = folder();
      const std::string door = DoorBinary();
      const long long start = CountedInstructions(where, door, "--com=stdio ELECTA.CFG", 3, true);
      const long long yard_start =
          least.empty() ? -1 : CountedInstructions(where, least, "< /dev/null", 0, false);
      row("instructions to the title", fmt("%.0f", double(start)),
          yard_start > 0 ? fmt("%.0f", double(yard_start)) : "",
          ratio(double(start), double(yard_start)), "(callgrind; the least door's whole run)");
      auto idle_second = [&](const std::string& program, const std::string& arguments) {
        const long long shorter = CountedInstructions(where, program, arguments, 3, false);
        const long long longer = CountedInstructions(where, program, arguments, 15, false);
        return shorter > 0 && longer > 0 ? double(longer - shorter) / 12 : -1.0;
      };
      const double idle = idle_second(door, "--com=stdio ELECTA.CFG");
      const double yard_idle = least.empty() ? -1 : idle_second(least, "");
      row("instructions an idle second at the ballot", fmt("%.0f", idle),
          yard_idle > 0 ? fmt("%.0f", yard_idle) : "", ratio(idle, yard_idle), "(callgrind)");
      // What the time figures' floors are made of, beside them.
      for (Goal& g : goals) {
        if (g.figure == "start to first byte" && start > 0)
          g.floor += fmt("; %.0f instructions to the title", double(start)) +
                     fmt(" beside the least door's %.0f", double(yard_start));
        if ((g.figure == "idle processor time" || g.figure == "200 idle doors") && idle > 0) {
          g.floor +=
              fmt("; %.0f instructions an idle second", idle) + fmt(" beside %.0f", yard_idle);
          // What an instruction costs when the door wakes, beside what one costs in the start's
          // run of them: a wake-up pays for caches gone cold while it slept, and each of the
          // timer ticks it is owed runs the door's own tick service (its counters, a look at
          // its port every second tick), so they cannot be joined.
          if (idle_wakeup_extra_us > 0 && start_extra_ms > 0 && start > yard_start)
            g.floor +=
                fmt("; %.1f ns an instruction at the wake-up", 1e3 * idle_wakeup_extra_us / idle) +
                fmt(" beside %.2f ns in the start",
                    1e6 * start_extra_ms / double(start - yard_start)) +
                "; every owed tick runs the door's own tick service";
        }
      }
    }
  }

  // The sysop's alternative, for information: a DOS door in DOSBox.
  if (part("dosbox")) {
    if (!HasProgram("dosbox")) {
      std::printf("  dosbox was not found: the DOS door's rows are left out\n");
    } else {
      const DosDoorFigures dos = MeasureDosDoor(folder());
      row("a DOS door in DOSBox: start to first byte", fmt("%.1f ms", dos.first_byte_ms), "", "",
          "(for information, its COM1 on a pty)");
      row("  processor time a second, waiting", fmt("%.0f us", 1e6 * dos.cpu_per_second), "", "",
          "(for information)");
      row("  private dirty memory, Pss", fmt("%.0f kB", double(dos.private_dirty_kb)),
          fmt("%.0f kB", double(dos.pss_kb)), "", "(for information)");
    }
  }

  std::printf("targets, each a ratio to the least door in this run:\n");
  for (const Goal& g : goals) {
    const bool met = g.value <= g.limit;
    std::printf(
        "  %-8s %-42s %9s <= %.2f%s%s%s\n", met ? "met" : "not met", g.figure.c_str(),
        g.value >= 1e9 ? "-" : fmt(std::string("%.2f").append(g.unit).c_str(), g.value).c_str(),
        g.limit, g.unit, met ? "" : "; floor: ", met ? "" : g.floor.c_str());
  }

  for (const std::string& f : folders)
    fs::remove_all(f);
  return 0;
}
