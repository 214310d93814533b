#include "host/signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/fd_state.h"

namespace electa::host {
namespace {

constexpr int kHangupSignals[] = {SIGHUP, SIGTERM, SIGINT};
// Signals that end the program at once: the terminal is put back before the default action.
#if defined(__SANITIZE_ADDRESS__)
// The sanitizer reports these itself, with more to say.
constexpr int kFatalSignals[] = {SIGABRT};
#else
constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
#endif

volatile sig_atomic_t hangup_flag = 0;
volatile sig_atomic_t hangup_count = 0;
volatile sig_atomic_t last_hangup = 0;
volatile sig_atomic_t resized = 0;
int wake_pipe[2] = {-1, -1};

char emergency_text[256];
volatile sig_atomic_t emergency_length = 0;
char emergency_path[256];
volatile sig_atomic_t emergency_path_set = 0;

void Wake() {
  if (wake_pipe[1] < 0) return;
  const int saved_errno = errno;
  const char byte = 0;
  // A full pipe already wakes the waiter.
  [[maybe_unused]] ssize_t n = write(wake_pipe[1], &byte, 1);
  errno = saved_errno;
}

void PutTerminalBack() {
  RestoreAllFdStates();
  if (emergency_path_set) unlink(emergency_path);
  if (emergency_length > 0) {
    [[maybe_unused]] ssize_t n = write(STDOUT_FILENO, emergency_text, size_t(emergency_length));
  }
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

}  // namespace

void InstallSignalHandlers() {
  if (wake_pipe[0] < 0 && pipe2(wake_pipe, O_NONBLOCK | O_CLOEXEC) != 0) {
    wake_pipe[0] = wake_pipe[1] = -1;
  }
  for (int sig : kHangupSignals)
    Handle(sig, OnHangup);
  for (int sig : kFatalSignals)
    Handle(sig, OnFatal);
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

void SetEmergencyTerminalText(std::string_view text) {
  emergency_length = 0;
  const size_t n = text.size() < sizeof emergency_text ? text.size() : sizeof emergency_text;
  std::memcpy(emergency_text, text.data(), n);
  emergency_length = sig_atomic_t(n);
}

void SetEmergencyRemovePath(std::string_view path) {
  emergency_path_set = 0;
  if (path.empty() || path.size() >= sizeof emergency_path) return;
  std::memcpy(emergency_path, path.data(), path.size());
  emergency_path[path.size()] = '\0';
  emergency_path_set = 1;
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
  for (int sig : {SIGINT, SIGQUIT, SIGPIPE, SIGHUP, SIGTERM, SIGWINCH})
    signal(sig, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
}

}  // namespace electa::host
