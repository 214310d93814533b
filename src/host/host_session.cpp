#include "host/host_session.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <map>

#include "base/folder_walk.h"
#include "base/regular_file.h"
#include "host/call_hints.h"
#include "host/call_log_file.h"
#include "host/console/local_keyboard.h"
#include "host/console/stderr_console.h"
#include "host/console/stderr_notices.h"
#include "host/console/stdin_keys.h"
#include "host/console/sysop_lines.h"
#include "host/console/terminal_bell.h"
#include "host/console/tty_console.h"
#include "host/console/tty_keys.h"
#include "host/console_socket/console_server.h"
#include "host/host_clock.h"
#include "host/host_shell.h"
#include "host/host_waiter.h"
#include "host/line/line_opener.h"
#include "host/line/listen_link.h"
#include "host/line/shared_line.h"
#include "host/line/stream_line.h"
#include "host/signals.h"
#include "host/standard_fds.h"
#include "platform/video.h"

namespace electa::host {
namespace {

// How long the last output may take to reach a caller who reads slowly, at the end.
constexpr int kDrainMs = 2000;

}  // namespace

HostSession::HostSession(Options options) : options_(std::move(options)) {}

HostSession::~HostSession() {
  (void)Close(nullptr);
}

Status HostSession::Open() {
  for (const PortOption& port : options_.ports) {
    const int fd = port.link.fd;
    if (port.link.kind == Link::Kind::kFd &&
        (fcntl(fd, F_GETFL) == -1 || StandardDescriptorWasClosed(fd))) {
      return Error{port.option + ": descriptor " + std::to_string(fd) + " is not open"};
    }
    if (port.link.kind != Link::Kind::kStdio) continue;
    if (StandardDescriptorWasClosed(STDIN_FILENO)) {
      return Error{port.option + ": standard input is not open"};
    }
    if (StandardDescriptorWasClosed(STDOUT_FILENO)) {
      return Error{port.option + ": standard output is not open"};
    }
  }
  InstallSignalHandlers();
  clock_ = std::make_unique<HostClock>(options_.clock_start, options_.clock_rate);
  opened_at_ = clock_->Now();
  waiter_ = std::make_unique<HostWaiter>(*clock_, SignalWakeFd());
  waiter_->on_signal = [this] {
    // The first hang-up is a lost carrier, which the door handles; with no line to lose,
    // or at the second, the run ends here.
    if (HangupSignals() > 0 && (streams_.empty() || HangupSignals() >= 2)) {
      throw Terminated{LastHangupSignal()};
    }
  };
  // Before the lines, which may wait for a caller: a wrong path shows before anyone waits.
  log_ = std::make_unique<HostCallLog>(options_);
  if (const Status s = log_->Open(); !s.ok()) return s;
  if (const Status s = OpenConsole(); !s.ok()) return s;
  if (const Status s = OpenLines(); !s.ok()) return s;
  if (const Status s = OpenLocal(); !s.ok()) return s;
  ServeLocalOnConsole();
  call_hints_ =
      std::make_unique<CallHints>(key_gate_.get(), console_server_ != nullptr, notices_.get());
  return Status();
}

Status HostSession::OpenConsole() {
  if (options_.console_path.empty()) return Status();
  console_server_ = std::make_unique<ConsoleServer>(nullptr, nullptr);
  if (const Status opened = console_server_->Open(options_.console_path); !opened.ok()) {
    console_server_.reset();
    return Error{"--console=" + options_.console_path + ": " + opened.message(),
                 opened.system_error()};
  }
  waiter_->Add(console_server_.get());
  return Status();
}

void HostSession::ServeLocalOnConsole() {
  if (!console_server_) return;
  console_server_->set_local(console_.get(), LocalKeys());
  // Replaces the bell OpenLocal() may have made, so that one ring reaches both the local screen
  // and the viewers. console_ is tested at each ring because the door may run without a local
  // screen.
  bell_ = std::make_unique<TerminalBell>(*clock_, [this] {
    if (console_) console_->Beep();
    console_server_->Bell();
  });
}

Status HostSession::OpenLines() {
  // Ports that name the same stream share it.
  std::map<std::string, std::vector<size_t>> streams;
  std::vector<std::string> order;
  for (size_t i = 0; i < options_.ports.size(); ++i) {
    const std::string key = options_.ports[i].link.StreamKey();
    if (!streams.count(key)) order.push_back(key);
    streams[key].push_back(i);
  }
  // Callers who dial in are all there before the door starts, which would otherwise see
  // no carrier and close.
  std::map<std::string, std::unique_ptr<Listener>> listeners;
  std::vector<Listener*> waiting;
  for (const std::string& key : order) {
    const PortOption& port = options_.ports[streams[key].front()];
    if (port.link.kind != Link::Kind::kListen) continue;
    Result<std::unique_ptr<Listener>> opened = Listener::Open(port.link.host, port.link.port);
    if (!opened.ok()) return Error{port.option + ": " + opened.message(), opened.system_error()};
    std::unique_ptr<Listener> listener = std::move(*opened);
    ComplainOnStandardError("waiting for a telnet caller on " + listener->where());
    waiting.push_back(listener.get());
    listeners[key] = std::move(listener);
  }
  if (const Status waited = WaitForCallers(waiting, SignalWakeFd(), HangupFlag()); !waited.ok()) {
    for (const PortOption& port : options_.ports) {
      if (port.link.kind == Link::Kind::kListen) {
        return Error{port.option + ": " + waited.message(), waited.system_error()};
      }
    }
  }
  // The machine lists the UARTs in the order given: COM ports first.
  uarts_.assign(options_.ports.size(), {});
  for (const std::string& key : order) {
    const std::vector<size_t>& members = streams[key];
    const PortOption& first = options_.ports[members.front()];
    const int caller_fd = listeners.count(key) ? listeners[key]->TakeCaller() : -1;
    Result<std::unique_ptr<StreamLine>> opened =
        OpenStreamLine(first.link, {caller_fd, HangupFlag(), SignalWakeFd()});
    if (!opened.ok()) {
      return Error{first.option + ": " + opened.message(), opened.system_error()};
    }
    streams_.push_back(std::move(*opened));
    StreamLine& stream = *streams_.back();
    waiter_->Add(&stream);
    SharedLine* shared = nullptr;
    if (members.size() > 1) {
      shared_.push_back(std::make_unique<SharedLine>(stream));
      shared = shared_.back().get();
    }
    for (size_t i : members) {
      const PortOption& port = options_.ports[i];
      uarts_[i] = {port.base, port.irq, shared ? shared->AddPort() : &stream};
    }
  }
  return Status();
}

Status HostSession::OpenLocal() {
  auto port_uses = [this](int fd) {
    for (const PortOption& p : options_.ports) {
      if (p.link.UsesFd(fd)) return true;
    }
    return false;
  };
  const bool terminal_free = !port_uses(STDIN_FILENO) && !port_uses(STDOUT_FILENO);
  // Asked only where it decides something: a line on standard input and output has it.
  auto is_terminal = [] { return isatty(STDIN_FILENO) && isatty(STDOUT_FILENO); };
  bool tty = false;
  if (options_.screen == ScreenChoice::kTty) {
    if (!terminal_free) return Error{"--screen=tty: standard input and output are a line side"};
    if (!is_terminal()) return Error{"--screen=tty: standard input and output are not a terminal"};
    tty = true;
  } else if (options_.screen == ScreenChoice::kAuto) {
    tty = terminal_free && is_terminal();
  }
  if (tty) {
    console_ = std::make_unique<TtyConsole>();
    if (const Status started = console_->Start(); !started.ok()) {
      console_.reset();
      // Asked for, a screen that cannot start is an error; by default there is just none.
      if (options_.screen == ScreenChoice::kTty) {
        return Error{"--screen=tty: " + started.message(), started.system_error()};
      }
      tty = false;
    }
  }
  // A caller's line is never written a sysop's line; the log still takes them.
  if (port_uses(STDERR_FILENO)) SysopLinesOffStandardError();
  notices_ = std::make_unique<StderrNotices>();
  if (tty) {
    if (notices_) notices_->Hold();
    tty_keys_ = std::make_unique<TtyKeys>(STDIN_FILENO);
    // Asked for, the terminal is the sysop's keyboard for any call; by default only for a
    // local one, as the board's terminal may be no sysop's.
    key_gate_ = std::make_unique<KeyGate>(*tty_keys_, options_.screen == ScreenChoice::kTty
                                                          ? KeyGate::State::kOpen
                                                          : KeyGate::State::kHeld);
    waiter_->Add(key_gate_.get());
    bell_ = std::make_unique<TerminalBell>(*clock_, [this] { console_->Beep(); });
    shell_ = std::make_unique<HostShell>([this] { console_->Suspend(); },
                                         [this] {
                                           tty_keys_->Reset();
                                           console_->Resume();
                                         },
                                         options_.folder);
    return Status();
  }
  if (!port_uses(STDIN_FILENO)) {
    stdin_keys_ = std::make_unique<StdinKeys>(STDIN_FILENO);
    key_gate_ = std::make_unique<KeyGate>(*stdin_keys_, KeyGate::State::kHeld);
    waiter_->Add(key_gate_.get());
    // A shell needs a terminal, and one that no caller is on.
    if (isatty(STDIN_FILENO) && !port_uses(STDOUT_FILENO)) {
      shell_ = std::make_unique<HostShell>(nullptr, nullptr, options_.folder);
    }
  }
  if (!port_uses(STDERR_FILENO)) console_copy_ = std::make_unique<StderrConsole>(STDERR_FILENO);
  return Status();
}

// Null when there is no terminal screen and standard input is a line side.
platform::KeySource* HostSession::LocalKeys() const {
  return key_gate_.get();
}

platform::MachineConfig HostSession::machine_config() const {
  platform::MachineConfig config;
  config.monochrome = options_.monochrome;
  config.share_installed = !options_.no_share;
  config.uarts = uarts_;
  config.drives = options_.drives;
  config.working_folder = options_.folder;
  return config;
}

// The pointers stay owned by the session, and one is null where Open() built no such part.
platform::Wiring HostSession::wiring() const {
  platform::Wiring w;
  w.clock = clock_.get();
  w.waiter = waiter_.get();
  w.keys = LocalKeys();
  w.display = console_.get();
  w.speaker = bell_.get();
  w.shell = shell_.get();
  w.console = console_copy_.get();
  w.notices = notices_.get();
  w.call = call_hints_.get();
  w.call_log = log_.get();
  // The console server takes the place of the local screen and keys, which it was given in
  // ServeLocalOnConsole().
  if (console_server_) {
    w.keys = console_server_.get();
    w.display = console_server_.get();
  }
  return w;
}

void HostSession::LogCallBeforeDoor(const std::string& ending) {
  if (!log_ || !clock_) return;
  platform::CallSummary call;
  call.started = opened_at_;
  call.ended = clock_->Now();
  call.node = 1;
  call.port = 1;
  call.ending = ending;
  log_->CallEnded(call);
}

Status HostSession::Close(platform::Machine* machine) {
  if (closed_) return Status();
  closed_ = true;
  Status dumped;
  if (machine && !options_.screen_dump.empty()) {
    const platform::ScreenImage image = machine->video().Image();
    // A FIFO put at its path would hold the door's end for ever; only a regular file is
    // written, never writable by others, reached one folder at a time and never through
    // another user's link.
    std::string kind, refused_link;
    const int fd = base::OpenWalkedFile(options_.screen_dump, O_WRONLY | O_CREAT | O_TRUNC, 0664,
                                        &kind, nullptr, &refused_link);
    std::FILE* f = fd >= 0 ? fdopen(fd, "wb") : nullptr;
    if (fd >= 0 && !f) close(fd);
    bool ok = f && image.cells &&
              std::fwrite(image.cells, 1, platform::Video::kScreenBytes, f) ==
                  platform::Video::kScreenBytes;
    if (f && std::fclose(f) != 0) ok = false;
    if (!ok) {
      const int cause = errno;
      const std::string what = "--screen-dump=" + options_.screen_dump;
      if (!refused_link.empty()) {
        dumped = Error{what + ": " + base::RefusedLinkText(refused_link), cause};
      } else {
        dumped = kind.empty() ? Status(SystemError(what, cause))
                              : Status(Error{what + ": is " + kind + ", not a regular file"});
      }
    }
  }
  for (auto& stream : streams_)
    stream->Drain(kDrainMs);
  if (console_server_) {
    if (machine) console_server_->Present(machine->video().Image());
    console_server_->End();
  }
  if (console_) {
    // The program may have written its last words without the screen being shown since.
    if (machine) console_->Present(machine->video().Image());
    console_->End();
  }
  if (notices_) notices_->Release();
  // The streams put their descriptors back as they go.
  shared_.clear();
  streams_.clear();
  return dumped;
}

}  // namespace electa::host
