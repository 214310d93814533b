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

class Parser;

// One row per long option. Options are matched as getopt_long matches them: the whole name,
// or a beginning of it that no other option shares; a value follows `=` or is the next
// argument.
struct OptionRow {
  std::string_view name;  // without the leading "--"
  bool takes_value;
  // `written` is the option as messages name it: "--name=value", or "--name" for a flag.
  bool (Parser::*handle)(const std::string& written, std::string_view value);
};

class Parser {
 public:
  Parser(const std::vector<std::string>& args, platform::MachineTime today)
      : args_(args), today_(today) {}

  Result<ParsedCommandLine> Run();
  static std::vector<std::string_view> Names();

 private:
  static const OptionRow kRows[];

  // Keeps the first failure, which the parse ends with.
  bool Fail(const std::string& option, const std::string& reason) {
    if (failure_.ok()) failure_ = Error{option + ": " + reason};
    return false;
  }
  Result<ParsedCommandLine> Finished() {
    if (!failure_.ok()) return failure_.error();
    return std::move(result_);
  }
  // A machine option after the configuration name reaches the door as one of its own, and
  // the door ignores it: the sysop is told where it belongs.
  void HintLateOption(const std::string& option, const std::string& config) {
    result_.hints.push_back(option + " comes after the configuration name " + config +
                            ", so the door takes it as one of its own options; " +
                            "put it first: electa " + option + " " + config);
  }
  // The row `name` (without "--") stands for: the whole name, or a beginning that no other
  // option shares. Fails otherwise; Find() also fails the parse with it.
  static Result<const OptionRow*> Match(std::string_view name);
  const OptionRow* Find(std::string_view name);
  // The name in "--name" or "--name=value".
  static std::string_view NameOf(const std::string& arg);
  // Takes the option `arg`, at args_[i] (and its value, from the next argument if need be).
  bool LongOption(const std::string& arg, size_t& i);
  bool ModeOption(size_t& i);

  bool Flag(const std::string& written, std::string_view value);
  bool HelpOrVersion(const std::string& written, std::string_view value);
  bool StandsAlone(const std::string& written, std::string_view value);
  bool PortOptionText(const std::string& written, std::string_view value);
  bool UartOption(const std::string& written, std::string_view value);
  bool ScreenOption(const std::string& written, std::string_view value);
  bool TextOption(const std::string& written, std::string_view value);
  bool DriveOption(const std::string& written, std::string_view value);
  bool DropFileOption(const std::string& written, std::string_view value);
  bool FolderOption(const std::string& written, std::string_view value);
  bool BulletinOption(const std::string& written, std::string_view value);
  bool ClockOption(const std::string& written, std::string_view value);
  bool ClockRateOption(const std::string& written, std::string_view value);
  void FinishPorts();

  const std::vector<std::string>& args_;
  platform::MachineTime today_;
  ParsedCommandLine result_;
  Status failure_;
  const OptionRow* row_ = nullptr;  // the option being handled
  std::optional<PortOption> com_[4];
  std::optional<PortOption> every_com_;  // --com=
  std::vector<PortOption> others_;
};

const OptionRow Parser::kRows[] = {
    {"com", true, &Parser::PortOptionText},
    {"com1", true, &Parser::PortOptionText},
    {"com2", true, &Parser::PortOptionText},
    {"com3", true, &Parser::PortOptionText},
    {"com4", true, &Parser::PortOptionText},
    {"uart", true, &Parser::UartOption},
    {"screen", true, &Parser::ScreenOption},
    {"screen-dump", true, &Parser::TextOption},
    {"drive", true, &Parser::DriveOption},
    {"drop-file", true, &Parser::DropFileOption},
    {"folder", true, &Parser::FolderOption},
    {"logon", false, &Parser::Flag},
    {"mono", false, &Parser::Flag},
    {"no-share", false, &Parser::Flag},
    {"clock", true, &Parser::ClockOption},
    {"clock-rate", true, &Parser::ClockRateOption},
    {"console", true, &Parser::TextOption},
    {"log", true, &Parser::TextOption},
    {"poll", true, &Parser::TextOption},
    {"bulletin", true, &Parser::BulletinOption},
    {"help", false, &Parser::HelpOrVersion},
    {"version", false, &Parser::HelpOrVersion},
    {"attach", true, &Parser::StandsAlone},
    {"results", false, &Parser::StandsAlone},
    {"network", true, &Parser::TextOption},
    {"network-sync", false, &Parser::StandsAlone},
    {"network-key", true, &Parser::StandsAlone},
};

std::vector<std::string_view> Parser::Names() {
  std::vector<std::string_view> names;
  for (const OptionRow& row : kRows)
    names.push_back(row.name);
  return names;
}

Result<const OptionRow*> Parser::Match(std::string_view name) {
  std::vector<const OptionRow*> matches;
  for (const OptionRow& row : kRows) {
    if (row.name == name) return &row;
    if (!name.empty() && row.name.starts_with(name)) matches.push_back(&row);
  }
  if (matches.size() == 1) return matches.front();
  if (matches.size() > 1) {
    std::string names;
    for (const OptionRow* row : matches)
      names += (names.empty() ? "--" : ", --") + std::string(row->name);
    return Error{"ambiguous option (" + names + ")"};
  }
  if (name.starts_with("com")) return Error{"no such COM port (--com1 to --com4)"};
  return Error{"unknown option (see electa --help)"};
}

const OptionRow* Parser::Find(std::string_view name) {
  const Result<const OptionRow*> row = Match(name);
  if (!row.ok()) {
    Fail("--" + std::string(name), row.message());
    return nullptr;
  }
  return *row;
}

std::string_view Parser::NameOf(const std::string& arg) {
  const size_t eq = arg.find('=');
  return std::string_view(arg).substr(2, eq == std::string::npos ? eq : eq - 2);
}

bool Parser::LongOption(const std::string& arg, size_t& i) {
  const size_t eq = arg.find('=');
  const std::string_view name = NameOf(arg);
  row_ = Find(name);
  if (!row_) return false;
  const std::string full = "--" + std::string(row_->name);
  if (!row_->takes_value) {
    if (eq != std::string::npos) return Fail(arg, "takes no value");
    return (this->*row_->handle)(full, "");
  }
  if (eq == std::string::npos && i + 1 == args_.size()) {
    return Fail(full, "needs a value: " + full + "=...");
  }
  const std::string value = eq != std::string::npos ? arg.substr(eq + 1) : args_[++i];
  const std::string written =
      eq != std::string::npos && name == row_->name ? arg : full + "=" + value;
  if (value.empty()) return Fail(written, "needs a value: " + full + "=...");
  return (this->*row_->handle)(written, value);
}

Result<ParsedCommandLine> Parser::Run() {
  Options& o = result_.options;
  size_t i = 0;
  if (!args_.empty() && ModeOption(i)) return Finished();
  if (!failure_.ok()) return Finished();
  for (; i < args_.size(); ++i) {
    const std::string& arg = ShortAlias(args_[i]);
    if (arg == "--") {
      ++i;
      break;
    }
    if (!arg.starts_with("-") || arg == "-") break;
    if (!arg.starts_with("--")) {
      Fail(arg, "unknown option (see electa --help)");
      return Finished();
    }
    if (!LongOption(arg, i)) return Finished();
    if (o.mode != Options::Mode::kRun) return Finished();
  }
  for (size_t first = i; i < args_.size(); ++i) {
    if (i > first) o.command_tail += ' ';
    o.command_tail += args_[i];
    if (i > first && args_[i].starts_with("--")) HintLateOption(args_[i], args_[first]);
  }
  FinishPorts();
  if (o.logon && !o.drop_file.empty()) {
    Fail("--logon", "makes the call's drop file itself, so --drop-file cannot be given with it");
  } else if (o.logon && (o.ports.empty() || o.ports.front().base != kComPorts[0].base)) {
    Fail("--logon", "the caller logs on at COM1: give its line side (--com=LINK or --com1=LINK)");
  }
  return Finished();
}

// The two modes that serve the sysop rather than a caller; they stand first, on their own.
bool Parser::ModeOption(size_t& i) {
  Options& o = result_.options;
  const std::string& arg = args_[0];
  if (!arg.starts_with("--") || arg == "--") return false;
  const Result<const OptionRow*> matched = Match(NameOf(arg));
  if (!matched.ok()) return false;
  const OptionRow* row = *matched;
  if (row->handle != &Parser::StandsAlone) return false;
  const bool has_value = arg.find('=') != std::string::npos;
  const std::string value = has_value ? arg.substr(arg.find('=') + 1) : "";
  if (row->name == "attach") {
    o.mode = Options::Mode::kAttach;
    o.attach_path = has_value ? value : args_.size() > 1 ? args_[1] : "";
    if (o.attach_path.empty()) return Fail("--attach", "needs the console socket's PATH");
    if (args_.size() > (has_value ? 1u : 2u)) return Fail("--attach", "takes only PATH");
    return true;
  }
  if (row->name == "network-key") {
    o.mode = Options::Mode::kNetworkKey;
    o.network_key = has_value ? value : args_.size() > 1 ? args_[1] : "";
    if (o.network_key.empty()) return Fail("--network-key", "needs the secret key's FILE");
    if (args_.size() > (has_value ? 1u : 2u)) return Fail("--network-key", "takes only FILE");
    return true;
  }
  const bool sync = row->name == "network-sync";
  o.mode = sync ? Options::Mode::kNetworkSync : Options::Mode::kResults;
  if (has_value) return Fail(arg, "takes no value");
  const char* usage = sync ? "--network-sync --network=FILE [FOLDER] [--poll=FILE] [--log=FILE]"
                           : "--results [FOLDER] [--json] [--poll=FILE] [--network=FILE]";
  // --poll and --network, each once, with its value after = or as the next argument.
  auto file_argument = [&](const std::string& a, const char* name, std::string& target) {
    const std::string option = std::string("--") + name;
    if (!target.empty()) return false;
    if (a.starts_with(option + "=") && a.size() > option.size() + 1) {
      target = a.substr(option.size() + 1);
      return true;
    }
    if (a == option && i + 1 < args_.size()) {
      target = args_[++i];
      return true;
    }
    return false;
  };
  for (i = 1; i < args_.size(); ++i) {
    const std::string& a = args_[i];
    if (!sync && a.size() > 2 && std::string_view("--json").starts_with(a)) {
      o.results_json = true;
    } else if (file_argument(a, "poll", o.poll_file) ||
               file_argument(a, "network", o.network_file) ||
               (sync && file_argument(a, "log", o.log_path))) {
    } else if (!a.starts_with("-") && o.results_folder.empty()) {
      o.results_folder = a;
    } else {
      return Fail(a, std::string("not an argument of ") + usage);
    }
  }
  if (sync && o.network_file.empty()) return Fail(arg, std::string("needs --network: ") + usage);
  return true;
}

bool Parser::Flag(const std::string&, std::string_view) {
  Options& o = result_.options;
  (row_->name == "mono" ? o.monochrome : row_->name == "logon" ? o.logon : o.no_share) = true;
  return true;
}

bool Parser::HelpOrVersion(const std::string&, std::string_view) {
  result_.options.mode = row_->name == "help" ? Options::Mode::kHelp : Options::Mode::kVersion;
  return true;
}

bool Parser::StandsAlone(const std::string&, std::string_view) {
  return Fail("--" + std::string(row_->name),
              "stands on its own: electa --attach PATH, electa --results [FOLDER] [--json] "
              "[--poll=FILE] [--network=FILE], electa --network-sync --network=FILE [FOLDER] "
              "[--poll=FILE] [--log=FILE], electa --network-key=FILE");
}

bool Parser::ScreenOption(const std::string& written, std::string_view value) {
  if (value == "tty") {
    result_.options.screen = ScreenChoice::kTty;
  } else if (value == "none") {
    result_.options.screen = ScreenChoice::kNone;
  } else {
    return Fail(written, "the screen is tty or none");
  }
  return true;
}

// Options whose value is a path the run opens itself.
bool Parser::TextOption(const std::string&, std::string_view value) {
  Options& o = result_.options;
  std::string& target = row_->name == "screen-dump" ? o.screen_dump
                        : row_->name == "console"   ? o.console_path
                        : row_->name == "poll"      ? o.poll_file
                        : row_->name == "network"   ? o.network_file
                                                    : o.log_path;
  target = std::string(value);
  return true;
}

bool Parser::BulletinOption(const std::string& written, std::string_view value) {
  if (value.back() == '/') return Fail(written, "names a folder, not the bulletin");
  result_.options.bulletin = std::string(value);
  return true;
}

bool Parser::ClockOption(const std::string& written, std::string_view value) {
  if (!platform::ParseClockOption(std::string(value), today_, result_.options.clock_start)) {
    return Fail(written, "expected [YYYY-MM-DDT]HH:MM:SS");
  }
  return true;
}

bool Parser::ClockRateOption(const std::string& written, std::string_view value) {
  const std::string text(value);
  char* end = nullptr;
  const double rate = std::strtod(text.c_str(), &end);
  if (text.empty() || end != text.c_str() + text.size() || !(rate >= kSlowestClockRate) ||
      !(rate <= kFastestClockRate)) {
    return Fail(written, "the rate is a number from 0.01 to 1000");
  }
  result_.options.clock_rate = rate;
  return true;
}

bool Parser::PortOptionText(const std::string& arg, std::string_view value) {
  const std::string_view name = row_->name;
  result_.options.ports_named = true;
  const Result<Link> link = ParseLink(value);
  if (!link.ok()) return Fail(arg, link.message());
  PortOption port{0, 0, *link, arg};
  if (name == "com") {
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
  const Result<Link> parsed = ParseLink(value.substr(eq + 1));
  if (!parsed.ok()) return Fail(arg, parsed.message());
  const Link& link = *parsed;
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

Result<ParsedCommandLine> ParseCommandLine(const std::vector<std::string>& args,
                                           platform::MachineTime today) {
  return Parser(args, today).Run();
}

std::vector<std::string_view> LongOptionNames() {
  return Parser::Names();
}

std::string HelpText() {
  return R"(Usage: electa [MACHINE OPTIONS] [--] CONFIG-FILE [DOOR OPTIONS ...]
       electa --attach PATH
       electa --results [FOLDER] [--json] [--poll=FILE] [--network=FILE]
       electa --network-sync --network=FILE [FOLDER] [--poll=FILE] [--log=FILE]
       electa --network-key=FILE

Runs the door on an emulated PC. Machine options come first; the first other argument, or
everything after --, is the door's own command line. A value follows = or comes as the next
argument (--com=stdio, --com stdio); an option may be shortened while no other option
begins the same way (--fold=DIR).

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
  --logon                 the caller logs on at the line: the door asks the name and ANSI
                          and serves the call from a drop file of its own (no board)
  --mono                  a monochrome display adapter
  --no-share              DOS reports no file sharing
  --clock=[YYYY-MM-DDT]HH:MM:SS
                          the PC's clock starts at that date and time
  --clock-rate=R          the PC's clock runs R times as fast as the host's (0.01-1000)
  --console=PATH          also serve the local screen and keyboard on a Unix-domain socket
  --log=FILE              append one line per call to FILE: when, node, caller, line side,
                          how the call ended and the minutes it took; the lines for the
                          sysop go there too, and only there once the call is under way
  --poll=FILE             ask the poll FILE holds (title, question, prompt, 2 to 9
                          choices, closing day, art) in place of the door's own
  --bulletin=FILE         keep the standing in FILE as an ANSI bulletin for the board,
                          written after every vote and at start when missing
  --network=FILE          run the poll across the boards FILE names: this
                          board's count goes to them by FTN mail, and theirs
                          count here too
  -h, --help              show this help and end
  -V, --version           show the version and end

LINK:
  stdio                   the caller is on standard input and output
  fd:N                    descriptor N, a socket or pty the board passes
  tcp:HOST:PORT           connect to the board's socket server
  listen:[HOST:]PORT      wait for one telnet caller (host 127.0.0.1 unless given)
  inetd                   the telnet caller's socket on standard input and output, as inetd
                          or a systemd socket with Accept=yes hands it over
  /dev/...                a serial device
  none                    no UART at that address (the default)
  suffixes: ,telnet takes telnet commands out of an inherited socket (no negotiation;
  listen: and inetd negotiate); ,utf8 converts to and from UTF-8; ,ansi-clear sends the door's
  clear screen as ANSI and converts nothing else

Door options (after CONFIG-FILE, in any case):
  LOCAL                   no caller: the sysop types a name at the keyboard
  PCB121, PCB122          the drop file is an older PCBOARD.SYS layout
  DOORSYS, DOOR32, RBBS, WILDCAT, BBSDEV
                          the drop file is DOOR.SYS, DOOR32.SYS, DORINFO, CALLINFO.BBS or
                          BBSDEV.DRP
  IRQ=n ADDR=&Hxxx        the port is at another interrupt line and address (both together)
  PS2                     the PS/2 port table
  LOCKED:19200            the rate the port is locked at
  NETWORK                 file sharing is in use

Other modes:
  --attach PATH           watch and type into a door's local screen over its console socket
                          (Ctrl-] detaches; the door goes on)
  --results [FOLDER] [--json] [--poll=FILE]
                          the poll's standing from its data files (of the poll FILE holds)
                          with --network: the network's and each board's
  --network-sync --network=FILE [FOLDER] [--poll=FILE] [--log=FILE]
                          read the other boards' counts from the inbound and
                          queue this board's anew (for an event or a timer)
  --network-key=FILE      make a key pair: the secret key in FILE (mode
                          0600), the public key printed for peer lines

Examples:
  electa --com=stdio --folder=/bbs/doors/electa --drop-file=/bbs/node1/DOOR.SYS \
      /bbs/doors/electa/ELECTA.CFG
  electa /bbs/doors/electa/ELECTA.CFG LOCAL

Exit status: 0 the door closed in order; 1 a run-time error or a data file it cannot use;
2 a wrong option or a set-up the door cannot use; 3 the emulation failed; 128+N a signal.
The manual page electa(1) says more.
)";
}

}  // namespace electa::host
