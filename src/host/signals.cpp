#include "host/signals.h"

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "host/fd_state.h"
#include "platform/file_replace.h"

namespace electa::host {
namespace {

// What a board, a supervisor or a sysop sends to make a program end or look up: each is
// taken as a hang-up, so the door closes in order.
constexpr int kHangupSignals[] = {SIGHUP, SIGTERM, SIGINT, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM};
// Signals that end the program at once: the terminal is put back and the console's socket
// removed before the default action. First the faults of the program itself,
#if defined(__SANITIZE_ADDRESS__)
// which the sanitizer reports itself, with more to say;
constexpr int kFaultSignals[] = {SIGABRT};
#else
constexpr int kFaultSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
#endif
// then every other signal whose default action ends a program (the real-time ones too).
constexpr int kEndingSignals[] = {SIGTRAP, SIGSYS,  SIGXCPU, SIGXFSZ,  SIGVTALRM,
                                  SIGPROF, SIGPOLL, SIGPWR,  SIGSTKFLT};

volatile sig_atomic_t hangup_flag = 0;
volatile sig_atomic_t hangup_count = 0;
volatile sig_atomic_t last_hangup = 0;
volatile sig_atomic_t resized = 0;
int wake_pipe[2] = {-1, -1};

char emergency_text[256];
volatile sig_atomic_t emergency_length = 0;
char resume_text[256];
volatile sig_atomic_t resume_length = 0;
volatile sig_atomic_t continued = 0;
char emergency_path[256];
volatile sig_atomic_t emergency_path_set = 0;
volatile sig_atomic_t emergency_folder = -1;
volatile sig_atomic_t emergency_parent = -1;
char emergency_folder_name[256];

// What getdents64 hands back, one entry after another: this head, then the name.
struct DirentHead {
  uint64_t d_ino;
  int64_t d_off;
  unsigned short d_reclen;
  unsigned char d_type;
};
constexpr size_t kDirentName = offsetof(DirentHead, d_type) + 1;

void Wake() {
  if (wake_pipe[1] < 0) return;
  const int saved_errno = errno;
  const char byte = 0;
  // A full pipe already wakes the waiter.
  [[maybe_unused]] ssize_t n = write(wake_pipe[1], &byte, 1);
  errno = saved_errno;
}

void WriteOut(const char* text, sig_atomic_t length) {
  if (length > 0) [[maybe_unused]]
    ssize_t n = write(STDOUT_FILENO, text, size_t(length));
}

// Empties and removes the call's own folder, by its descriptor, with nothing but system calls.
void RemoveEmergencyFolder() {
  if (emergency_folder < 0) return;
  alignas(8) char entries[4096];
  for (int round = 0; round < 64; ++round) {
    lseek(emergency_folder, 0, SEEK_SET);
    const long n = syscall(SYS_getdents64, emergency_folder, entries, sizeof entries);
    if (n <= 0) break;
    bool removed = false;
    for (long at = 0; at < n;) {
      const auto* entry = reinterpret_cast<const DirentHead*>(entries + at);
      const char* name = entries + at + kDirentName;
      const bool dots = name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
      if (!dots && unlinkat(emergency_folder, name, 0) == 0) removed = true;
      at += entry->d_reclen;
    }
    if (!removed) break;
  }
  if (emergency_parent >= 0) unlinkat(emergency_parent, emergency_folder_name, AT_REMOVEDIR);
}

void PutTerminalBack() {
  // A tally or bulletin half written beside the file it replaces goes with the program, and
  // so does the call's own folder.
  platform::RemoveScratchFiles();
  RemoveEmergencyFolder();
  RestoreAllFdStates();
  if (emergency_path_set) unlink(emergency_path);
  WriteOut(emergency_text, emergency_length);
}

void OnHangup(int sig) {
  hangup_flag = 1;
  last_hangup = sig;
  hangup_count = hangup_count + 1;
  if (hangup_count >= 3) {
    PutTerminalBack();
    _exit(128 + sig);
  }
  Wake();
}

void OnResize(int) {
  resized = 1;
  Wake();
}

void OnFatal(int sig) {
  PutTerminalBack();
  signal(sig, SIG_DFL);
  raise(sig);
}

void Handle(int sig, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(sig, &action, nullptr);
}

// A stop from the terminal or a job-control command: the terminal goes back to the shell
// for the time the program is stopped, and the run gets it again, redrawn, once it goes on.
void OnStop(int sig) {
  const int saved_errno = errno;
  SuspendAllFdStates();
  WriteOut(emergency_text, emergency_length);
  signal(sig, SIG_DFL);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, sig);
  // Blocked while this handler runs, the signal waits until it is let through and then
  // stops the program with its default action, here.
  raise(sig);
  sigprocmask(SIG_UNBLOCK, &stop, nullptr);
  // Going on (SIGCONT).
  Handle(sig, OnStop);
  ResumeAllFdStates();
  WriteOut(resume_text, resume_length);
  continued = 1;
  Wake();
  errno = saved_errno;
}

// Going on after a stop this program did not see coming (SIGSTOP): the screen is drawn
// again, as the terminal may show something else by now.
void OnContinue(int) {
  continued = 1;
  Wake();
}

// Every signal with a handler here, for a child to reset.
template <typename Each>
void ForEachHandledSignal(Each each) {
  for (int sig : kHangupSignals)
    each(sig);
  for (int sig : kFaultSignals)
    each(sig);
  for (int sig : kEndingSignals)
    each(sig);
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig)
    each(sig);
  for (int sig : {SIGTSTP, SIGCONT, SIGWINCH, SIGPIPE})
    each(sig);
}

}  // namespace

void InstallSignalHandlers() {
  if (wake_pipe[0] < 0 && pipe2(wake_pipe, O_NONBLOCK | O_CLOEXEC) != 0) {
    wake_pipe[0] = wake_pipe[1] = -1;
  }
  for (int sig : kHangupSignals)
    Handle(sig, OnHangup);
  for (int sig : kFaultSignals)
    Handle(sig, OnFatal);
  for (int sig : kEndingSignals)
    Handle(sig, OnFatal);
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig)
    Handle(sig, OnFatal);
  Handle(SIGTSTP, OnStop);
  Handle(SIGCONT, OnContinue);
  Handle(SIGWINCH, OnResize);
  signal(SIGPIPE, SIG_IGN);
}

int SignalWakeFd() {
  return wake_pipe[0];
}

void DrainSignalWake() {
  char buffer[64];
  while (wake_pipe[0] >= 0 && read(wake_pipe[0], buffer, sizeof buffer) > 0) {
  }
}

int HangupSignals() {
  return hangup_count;
}
int LastHangupSignal() {
  return last_hangup;
}
const volatile sig_atomic_t* HangupFlag() {
  return &hangup_flag;
}

bool TakeWindowResize() {
  if (!resized) return false;
  resized = 0;
  return true;
}

bool TakeContinued() {
  if (!continued) return false;
  continued = 0;
  return true;
}

void SetEmergencyTerminalText(std::string_view text, std::string_view resume) {
  emergency_length = 0;
  resume_length = 0;
  const size_t n = std::min(text.size(), sizeof emergency_text);
  const size_t r = std::min(resume.size(), sizeof resume_text);
  std::copy_n(text.begin(), n, emergency_text);
  std::copy_n(resume.begin(), r, resume_text);
  emergency_length = sig_atomic_t(n);
  resume_length = sig_atomic_t(r);
}

void SetEmergencyRemovePath(std::string_view path) {
  emergency_path_set = 0;
  if (path.empty() || path.size() >= sizeof emergency_path) return;
  std::memcpy(emergency_path, path.data(), path.size());
  emergency_path[path.size()] = '\0';
  emergency_path_set = 1;
}

void SetEmergencyRemoveFolder(int parent, std::string_view name, int folder) {
  emergency_folder = -1;
  if (folder < 0 || name.size() >= sizeof emergency_folder_name) return;
  std::memcpy(emergency_folder_name, name.data(), name.size());
  emergency_folder_name[name.size()] = '\0';
  emergency_parent = parent;
  emergency_folder = folder;
}

InterruptsToChild::InterruptsToChild() {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGINT, &ignore, &saved_int_);
  sigaction(SIGQUIT, &ignore, &saved_quit_);
}

InterruptsToChild::~InterruptsToChild() {
  sigaction(SIGINT, &saved_int_, nullptr);
  sigaction(SIGQUIT, &saved_quit_, nullptr);
}

void ResetSignalsForChild() {
  ForEachHandledSignal([](int sig) { signal(sig, SIG_DFL); });
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
}

}  // namespace electa::host
