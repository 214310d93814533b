#include "host/command_line/options.h"

#include <sys/stat.h>

#include <cctype>
#include <charconv>
#include <cstdlib>
#include <optional>

#include "platform/com_ports.h"

namespace electa::host {
namespace {

using platform::kComPorts;

// The lowest base address a UART may take: below it are the PC's own controllers.
constexpr uint16_t kLowestUartBase = 0x100;

// How much faster or slower than the host's the PC's clock may run. Far beyond these, the
// PC would owe more timer ticks than it can serve, or wait for ages in host time.
constexpr double kSlowestClockRate = 0.01;
constexpr double kFastestClockRate = 1000;

// -h and -V, as most programs take them.
const std::string& ShortAlias(const std::string& arg) {
  static const std::string kHelp = "--help", kVersion = "--version";
  if (arg == "-h") return kHelp;
  if (arg == "-V") return kVersion;
  return arg;
}

bool ParseHex(std::string_view text, uint16_t& out) {
  if (text.starts_with("0x") || text.starts_with("0X")) text.remove_prefix(2);
  unsigned value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size() || value > 0xFFFF)
    return false;
  out = uint16_t(value);
  return true;
}

class Parser {
 public:
  Parser(const std::vector<std::string>& args, platform::MachineTime today)
      : args_(args), today_(today) {}

  ParsedCommandLine Run();

 private:
  bool Fail(const std::string& option, const std::string& reason) {
    if (result_.error.empty()) result_.error = option + ": " + reason;
    return false;
  }
  // A machine option after the configuration name reaches the door as one of its own, and
  // the door ignores it: the sysop is told where it belongs.
  void HintLateOption(const std::string& option, const std::string& config) {
    result_.hints.push_back("electa: " + option + " comes after the configuration name " + config +
                            ", so the door takes it as one of its own options; " +
                            "put it first: electa " + option + " " + config);
  }
  bool MachineOption(const std::string& arg);
  bool ModeOption(size_t& i);
  bool PortOptionText(const std::string& arg, std::string_view name, std::string_view value);
  bool UartOption(const std::string& arg, std::string_view value);
  bool DriveOption(const std::string& arg, std::string_view value);
  bool DropFileOption(const std::string& arg, std::string_view value);
  bool FolderOption(const std::string& arg, std::string_view value);
  bool AddPort(const std::string& arg, uint16_t base, int irq, std::string_view link_text);
  void FinishPorts();

  const std::vector<std::string>& args_;
  platform::MachineTime today_;
  ParsedCommandLine result_;
  std::optional<PortOption> com_[4];
  std::optional<PortOption> every_com_;  // --com=
  std::vector<PortOption> others_;
};

ParsedCommandLine Parser::Run() {
  Options& o = result_.options;
  size_t i = 0;
  if (!args_.empty() && ModeOption(i)) return std::move(result_);
  if (!result_.error.empty()) return std::move(result_);
  for (; i < args_.size(); ++i) {
    const std::string& arg = ShortAlias(args_[i]);
    if (arg == "--") {
      ++i;
      break;
    }
    if (!arg.starts_with("--")) break;
    if (!MachineOption(arg)) return std::move(result_);
    if (o.mode != Options::Mode::kRun) return std::move(result_);
  }
  for (size_t first = i; i < args_.size(); ++i) {
    if (i > first) o.command_tail += ' ';
    o.command_tail += args_[i];
    if (i > first && args_[i].starts_with("--")) HintLateOption(args_[i], args_[first]);
  }
  FinishPorts();
  return std::move(result_);
}

// The two modes that serve the sysop rather than a caller; they stand first, on their own.
bool Parser::ModeOption(size_t& i) {
  Options& o = result_.options;
  const std::string& arg = args_[0];
  if (arg == "--attach" || arg.starts_with("--attach=")) {
    o.mode = Options::Mode::kAttach;
    if (arg.size() > 9) {
      o.attach_path = arg.substr(9);
    } else if (args_.size() > 1) {
      o.attach_path = args_[1];
    }
    if (o.attach_path.empty()) return Fail("--attach", "needs the console socket's PATH");
    if (args_.size() > (arg.size() > 9 ? 1u : 2u)) return Fail("--attach", "takes only PATH");
    return true;
  }
  if (arg == "--results") {
    o.mode = Options::Mode::kResults;
    for (i = 1; i < args_.size(); ++i) {
      if (args_[i] == "--json") {
        o.results_json = true;
      } else if (!args_[i].starts_with("--") && o.results_folder.empty()) {
        o.results_folder = args_[i];
      } else {
        return Fail(args_[i], "not an argument of --results [FOLDER] [--json]");
      }
    }
    return true;
  }
  return false;
}

bool Parser::MachineOption(const std::string& arg) {
  Options& o = result_.options;
  const size_t eq = arg.find('=');
  const std::string_view name = std::string_view(arg).substr(0, eq);
  const bool has_value = eq != std::string::npos;
  const std::string_view value = has_value ? std::string_view(arg).substr(eq + 1) : "";

  struct Flag {
    std::string_view name;
    bool Options::*member;
  };
  static constexpr Flag kFlags[] = {{"--mono", &Options::monochrome},
                                    {"--no-share", &Options::no_share}};
  for (const Flag& flag : kFlags) {
    if (name != flag.name) continue;
    if (has_value) return Fail(arg, "takes no value");
    o.*flag.member = true;
    return true;
  }
  if (name == "--help" || name == "--version") {
    if (has_value) return Fail(arg, "takes no value");
    o.mode = name == "--help" ? Options::Mode::kHelp : Options::Mode::kVersion;
    return true;
  }
  if (name == "--attach" || name == "--results") {
    return Fail(std::string(name),
                "stands on its own: electa --attach PATH, electa --results "
                "[FOLDER] [--json]");
  }

  static constexpr std::string_view kValued[] = {
      "--com",     "--com1",        "--com2",      "--com3",   "--com4",
      "--uart",    "--screen",      "--drive",     "--clock",  "--clock-rate",
      "--console", "--screen-dump", "--drop-file", "--folder", "--log"};
  bool known = false;
  for (std::string_view v : kValued)
    known = known || name == v;
  if (!known && name.starts_with("--com")) {
    return Fail(std::string(name), "no such COM port (--com1 to --com4)");
  }
  if (!known) return Fail(std::string(name), "unknown option (see electa --help)");
  if (!has_value || value.empty()) return Fail(arg, "needs a value: " + std::string(name) + "=...");

  if (name.starts_with("--com")) return PortOptionText(arg, name, value);
  if (name == "--drop-file") return DropFileOption(arg, value);
  if (name == "--folder") return FolderOption(arg, value);
  if (name == "--uart") return UartOption(arg, value);
  if (name == "--drive") return DriveOption(arg, value);
  if (name == "--screen") {
    if (value == "tty") {
      o.screen = ScreenChoice::kTty;
    } else if (value == "none") {
      o.screen = ScreenChoice::kNone;
    } else {
      return Fail(arg, "the screen is tty or none");
    }
    return true;
  }
  if (name == "--screen-dump") {
    o.screen_dump = std::string(value);
    return true;
  }
  if (name == "--log") {
    o.log_path = std::string(value);
    return true;
  }
  if (name == "--clock") {
    if (!platform::ParseClockOption(std::string(value), today_, o.clock_start)) {
      return Fail(arg, "expected [YYYY-MM-DDT]HH:MM:SS");
    }
    return true;
  }
  if (name == "--clock-rate") {
    const std::string text(value);
    char* end = nullptr;
    const double rate = std::strtod(text.c_str(), &end);
    if (text.empty() || end != text.c_str() + text.size() || !(rate >= kSlowestClockRate) ||
        !(rate <= kFastestClockRate)) {
      return Fail(arg, "the rate is a number from 0.01 to 1000");
    }
    o.clock_rate = rate;
    return true;
  }
  // --console=PATH
  o.console_path = std::string(value);
  return true;
}

bool Parser::PortOptionText(const std::string& arg, std::string_view name, std::string_view value) {
  result_.options.ports_named = true;
  Link link;
  std::string reason;
  if (!ParseLink(value, link, reason)) return Fail(arg, reason);
  PortOption port{0, 0, link, arg};
  if (name == "--com") {
    if (every_com_) return Fail(arg, "--com= is already given");
    every_com_ = port;
    return true;
  }
  const int n = name.back() - '1';
  if (com_[n]) return Fail(arg, "COM" + std::to_string(n + 1) + " is already given");
  port.base = kComPorts[n].base;
  port.irq = kComPorts[n].irq;
  com_[n] = port;
  return true;
}

// ADDR:IRQ=LINK, the address in hex and the interrupt line in decimal.
bool Parser::UartOption(const std::string& arg, std::string_view value) {
  result_.options.ports_named = true;
  const size_t eq = value.find('=');
  const size_t colon = value.substr(0, eq).find(':');
  if (eq == std::string_view::npos || colon == std::string_view::npos) {
    return Fail(arg, "expected ADDR:IRQ=LINK, e.g. --uart=2A0:5=stdio");
  }
  uint16_t base = 0;
  int irq = 0;
  if (!ParseHex(value.substr(0, colon), base) || base < kLowestUartBase || base % 8 != 0 ||
      base > 0xFFF8) {
    return Fail(arg, "the address is hex, a multiple of 8 from 100 to FFF8");
  }
  if (!ParseNumber(value.substr(colon + 1, eq - colon - 1), 0, 15, irq)) {
    return Fail(arg, "the interrupt line is 0 to 15");
  }
  Link link;
  std::string reason;
  if (!ParseLink(value.substr(eq + 1), link, reason)) return Fail(arg, reason);
  for (int n = 0; n < 4; ++n) {
    if (kComPorts[n].base != base) continue;
    if (com_[n]) return Fail(arg, "COM" + std::to_string(n + 1) + " is already given");
    com_[n] = PortOption{base, irq, link, arg};
    return true;
  }
  for (const PortOption& other : others_) {
    if (other.base == base) return Fail(arg, "a UART at that address is already given");
  }
  others_.push_back({base, irq, link, arg});
  return true;
}

bool Parser::DriveOption(const std::string& arg, std::string_view value) {
  if (value.size() < 3 || value[1] != ':' || !std::isalpha(uint8_t(value[0]))) {
    return Fail(arg, "expected X:DIR, a drive letter and a host folder");
  }
  const char letter = char(std::toupper(uint8_t(value[0])));
  const std::string folder(value.substr(2));
  struct stat st {};
  if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    return Fail(arg, "no such folder");
  }
  for (const platform::DriveMapping& d : result_.options.drives) {
    if (d.letter == letter) return Fail(arg, std::string(1, letter) + ": is already given");
  }
  result_.options.drives.push_back({letter, folder});
  return true;
}

// A file, not a folder; the folder it lies in must be there (the file itself may come later:
// a missing one the door reports as it does line 1's).
bool Parser::DropFileOption(const std::string& arg, std::string_view value) {
  if (!result_.options.drop_file.empty()) return Fail(arg, "--drop-file is already given");
  const std::string path(value);
  struct stat st {};
  if (path.back() == '/' || (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))) {
    return Fail(arg, "names a folder, not the drop file");
  }
  const size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    return Fail(arg, "no such folder");
  }
  result_.options.drop_file = path;
  return true;
}

bool Parser::FolderOption(const std::string& arg, std::string_view value) {
  if (!result_.options.folder.empty()) return Fail(arg, "--folder is already given");
  const std::string folder(value);
  struct stat st {};
  if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return Fail(arg, "no such folder");
  result_.options.folder = folder;
  return true;
}

void Parser::FinishPorts() {
  std::vector<PortOption>& ports = result_.options.ports;
  for (int n = 0; n < 4; ++n) {
    std::optional<PortOption> port = com_[n];
    if (!port && every_com_) {
      port = every_com_;
      port->base = kComPorts[n].base;
      port->irq = kComPorts[n].irq;
    }
    if (port && port->link.kind != Link::Kind::kNone) ports.push_back(*port);
  }
  for (const PortOption& p : others_) {
    if (p.link.kind != Link::Kind::kNone) ports.push_back(p);
  }
}

}  // namespace

ParsedCommandLine ParseCommandLine(const std::vector<std::string>& args,
                                   platform::MachineTime today) {
  return Parser(args, today).Run();
}

std::string HelpText() {
  return R"(Usage: electa [MACHINE OPTIONS] [--] CONFIG-FILE [DOOR OPTIONS ...]
       electa --attach PATH
       electa --results [FOLDER] [--json]

Runs the door on an emulated PC. Machine options come first; the first other argument, or
everything after --, is the door's own command line.

Machine options:
  --com=LINK              line side of every standard COM port not named otherwise
  --comN=LINK             line side of COMn (N = 1 to 4) at its standard address and line
  --uart=ADDR:IRQ=LINK    a UART at another address (hex) and line (0-15), e.g. 2A0:5=stdio
  --screen=tty|none       where the local screen and keyboard are (default: the terminal
                          when standard input and output are one that no port uses)
  --screen-dump=FILE      at the end, write the text screen: 4000 bytes of character and
                          attribute cells
  --drive=X:DIR           DOS drive X: is the host folder DIR (repeatable)
  --drop-file=PATH        the drop file for this call, in place of the configuration's
                          line 1 and of BBSDEV_DRP (its kind from its name, as line 1's)
  --folder=DIR            the folder the door runs in: its voter list and tally, and where
                          line 1's relative paths start (default: the current folder)
  --mono                  a monochrome display adapter
  --no-share              DOS reports no file sharing
  --clock=[YYYY-MM-DDT]HH:MM:SS
                          the PC's clock starts at that date and time
  --clock-rate=R          the PC's clock runs R times as fast as the host's (0.01-1000)
  --console=PATH          also serve the local screen and keyboard on a Unix-domain socket
  --log=FILE              append one line per call to FILE: when, node, caller, line side,
                          how the call ended and the minutes it took
  -h, --help              show this help and end
  -V, --version           show the version and end

LINK:
  stdio                   the caller is on standard input and output
  fd:N                    descriptor N, a socket or pty the board passes
  tcp:HOST:PORT           connect to the board's socket server
  listen:[HOST:]PORT      wait for one telnet caller (host 127.0.0.1 unless given)
  /dev/...                a serial device
  none                    no UART at that address (the default)
  suffixes: ,telnet takes telnet commands out of an inherited socket (no negotiation;
  listen: negotiates); ,utf8 converts to and from UTF-8; ,ansi-clear sends the door's
  clear screen as ANSI and converts nothing else

Other modes:
  --attach PATH           watch and type into a door's local screen over its console socket
                          (Ctrl-] detaches; the door goes on)
  --results [FOLDER] [--json]
                          the poll's standing from its data files

Exit codes: 0 the door closed in order; 1 a run-time error ended it; 2 it did not start
(a wrong option or a set-up it cannot use); 3 the emulation failed.
)";
}

}  // namespace electa::host
