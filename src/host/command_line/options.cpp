/*
 * Turns the arguments into a ParsedCommandLine and writes the --help text, both from one table of
 * option rows. The parser goes over the arguments twice: ModeOfLine first finds the mode, because
 * each row says in which modes it is allowed, then TakeOptions passes the options in order to the
 * handlers their rows point to. Handlers store values in result_, or in the port fields, which
 * FinishPorts merges once all options are known. The first failure is kept and ends the parse in
 * place of the result. In a run, what follows the options becomes the door's command tail.
 */
#include "host/command_line/options.h"

#include <sys/stat.h>

#include <cctype>
#include <charconv>
#include <cstdlib>
#include <optional>
#include <span>

#include "door/drop_file_kinds.h"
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

// Reads a 16-bit hex number, with or without 0x, and leaves `out` alone on failure. The prefix is
// cut off by hand because from_chars does not accept it.
bool ParseHex(std::string_view text, uint16_t& out) {
  if (text.starts_with("0x") || text.starts_with("0X")) text.remove_prefix(2);
  unsigned value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
  // The whole text must be used up: "2A0h" stops at the h and fails. A number too big for unsigned
  // shows in `ec`, one that merely exceeds 16 bits in the last test.
  if (text.empty() || ec != std::errc() || end != text.data() + text.size() || value > 0xFFFF)
    return false;
  out = uint16_t(value);
  return true;
}

// Needed ahead of its definition: a row holds a pointer to a Parser member, while Parser itself
// declares the table of rows.
class Parser;

// The modes an option belongs to, as bits.
enum Modes : unsigned {
  // Each mode has a bit of its own so that a row can combine them: --log has kRunMode | kSyncMode,
  // 1 + 8 = 9, and Handle tests the current mode's bit against that.
  kRunMode = 1,
  kResultsMode = 2,
  kAttachMode = 4,
  kSyncMode = 8,
  kKeyMode = 16,
  kEveryMode = kRunMode | kResultsMode | kAttachMode | kSyncMode | kKeyMode,
};

// One row per long option. Options are matched as getopt_long matches them: the whole name,
// or a beginning of it that no other option shares; a value follows `=` or is the next
// argument.
struct OptionRow {
  std::string_view name;   // without the leading "--"
  std::string_view value;  // what --help calls the value, as "LINK"; empty: a flag
  char short_name;         // 0: none
  unsigned modes;          // where it may be given
  // `written` is the option as messages name it: "--name=value", or "--name" for a flag.
  bool (Parser::*handle)(const std::string& written, std::string_view value);
  // What --help says of it; empty: --help's own lines name it.
  std::string_view help;
  // Where one rule covers every value: what a value it refuses is told; for the option of a
  // mode of its own that takes a value, what is said when there is none.
  std::string_view needs = "";
  // The name --help prints for the value also decides the parsing, so a row given a value name
  // starts to demand a value.
  bool takes_value() const { return !value.empty(); }
};

// Good for one parse: Run moves the result out at the end. The object keeps only a reference to
// the arguments, which must outlive it.
class Parser {
 public:
  Parser(const std::vector<std::string>& args, platform::MachineTime today)
      : args_(args), today_(today) {}

  Result<ParsedCommandLine> Run();
  static std::span<const OptionRow> Rows();

 private:
  // A member of the class so that its rows can name the private handlers.
  static const OptionRow kRows[];

  // Keeps the first failure, which the parse ends with.
  bool Fail(const std::string& option, const std::string& reason) {
    // Returns false in every case, so a handler can end with `return Fail(...)`. A later failure
    // does not replace the one already kept.
    if (failure_.ok()) failure_ = Error{option + ": " + reason};
    return false;
  }
  Result<ParsedCommandLine> Finished() {
    // A failure wins over whatever has been gathered. The result is moved out, so nothing may use
    // result_ after this.
    if (!failure_.ok()) return failure_.error();
    return std::move(result_);
  }
  // A machine option after the configuration name reaches the door as one of its own, and
  // the door ignores it: the sysop is told where it belongs.
  void HintLateOption(const std::string& option, const std::string& config) {
    // For `electa A.CFG --mono` the hint ends "put it first: electa --mono A.CFG". The argument
    // still goes to the door.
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
  // The mode an --attach or --results among the options (before the first other argument)
  // chooses; the run otherwise.
  Options::Mode ModeOfLine() const;
  // Takes the options and, in the modes of their own, the other arguments; in the run the
  // first other argument starts the door's command line, at the index returned.
  size_t TakeOptions();
  // Takes the option `arg`, at args_[i] (and its value, from the next argument if need be).
  bool LongOption(const std::string& arg, size_t& i);
  // -h, -V, or several in one (-hV): the first that ends the parse does.
  bool ShortOptions(const std::string& arg);
  bool Handle(const OptionRow& row, const std::string& written, std::string_view value);
  // An argument of --results or --attach that is no option.
  bool ModeArgument(const std::string& arg);

  // The handlers share one signature so that the table can point to them. One that serves several
  // rows reads row_ to learn which was given.
  bool Flag(const std::string& written, std::string_view value);
  bool HelpOrVersion(const std::string& written, std::string_view value);
  bool ModeOption(const std::string& written, std::string_view value);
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
  // Set by Handle just before it calls a handler and null until then, so handlers must be reached
  // through Handle.
  const OptionRow* row_ = nullptr;  // the option being handled
  // Index 0 is COM1. Kept apart from every_com_ so that an option for one port wins over --com=
  // whichever comes first on the line.
  std::optional<PortOption> com_[4];
  std::optional<PortOption> every_com_;  // --com=
  // UARTs at addresses other than the four standard ones, in the order given.
  std::vector<PortOption> others_;
};

// The modes of their own, as their usage lines write them after "electa ".
constexpr std::string_view kAttachUsage = "--attach PATH";
// The usage texts serve both the error messages and --help, so the two stay alike.
constexpr std::string_view kResultsUsage =
    "--results [FOLDER] [--json] [--poll=FILE] [--network=FILE]";
constexpr std::string_view kSyncUsage =
    "--network-sync --network=FILE [FOLDER] [--poll=FILE] [--log=FILE]";
constexpr std::string_view kKeyUsage = "--network-key=FILE";

// A mode's bit among the rows' modes, and its usage line.
unsigned ModeBit(Options::Mode mode) {
  // A mode without a case here counts as the run, help and version included. A new mode with
  // options of its own needs a case both here and in UsageOf.
  switch (mode) {
    case Options::Mode::kResults:
      return kResultsMode;
    case Options::Mode::kAttach:
      return kAttachMode;
    case Options::Mode::kNetworkSync:
      return kSyncMode;
    case Options::Mode::kNetworkKey:
      return kKeyMode;
    default:
      return kRunMode;
  }
}
std::string_view UsageOf(Options::Mode mode) {
  switch (mode) {
    case Options::Mode::kResults:
      return kResultsUsage;
    case Options::Mode::kAttach:
      return kAttachUsage;
    case Options::Mode::kNetworkSync:
      return kSyncUsage;
    case Options::Mode::kNetworkKey:
      return kKeyUsage;
    default:
      return "";
  }
}

// In the order --help lists them.
const OptionRow Parser::kRows[] = {
    {"com", "LINK", 0, kRunMode, &Parser::PortOptionText,
     "line side of every standard COM port not named otherwise"},
    {"com1", "LINK", 0, kRunMode, &Parser::PortOptionText, ""},
    {"com2", "LINK", 0, kRunMode, &Parser::PortOptionText, ""},
    {"com3", "LINK", 0, kRunMode, &Parser::PortOptionText, ""},
    {"com4", "LINK", 0, kRunMode, &Parser::PortOptionText, ""},
    {"uart", "ADDR:IRQ=LINK", 0, kRunMode, &Parser::UartOption,
     "a UART at another address (hex) and line (0-15), e.g. 2A0:5=stdio"},
    {"screen", "tty|none", 0, kRunMode, &Parser::ScreenOption,
     "where the local screen and keyboard are (default: the terminal when standard input and "
     "output are one that no port uses)",
     "the screen is tty or none"},
    {"screen-dump", "FILE", 0, kRunMode, &Parser::TextOption,
     "at the end, write the text screen: 4000 bytes of character and attribute cells"},
    {"drive", "X:DIR", 0, kRunMode, &Parser::DriveOption,
     "DOS drive X: is the host folder DIR (repeatable)",
     "expected X:DIR, a drive letter and a host folder"},
    {"drop-file", "PATH", 0, kRunMode, &Parser::DropFileOption,
     "the drop file for this call, in place of the configuration's line 1 and of BBSDEV_DRP "
     "(its kind from its name, as line 1's)"},
    {"folder", "DIR", 0, kRunMode, &Parser::FolderOption,
     "the folder the door runs in: its voter list and tally, and where line 1's relative paths "
     "start (default: the current folder)"},
    {"logon", "", 0, kRunMode, &Parser::Flag,
     "the caller logs on at the line: the door asks the name and ANSI and serves the call "
     "from a drop file of its own (no board)"},
    {"mono", "", 0, kRunMode, &Parser::Flag, "a monochrome display adapter"},
    {"no-share", "", 0, kRunMode, &Parser::Flag, "DOS reports no file sharing"},
    {"clock", "[YYYY-MM-DDT]HH:MM:SS", 0, kRunMode, &Parser::ClockOption,
     "the PC's clock starts at that date and time", "expected [YYYY-MM-DDT]HH:MM:SS"},
    {"clock-rate", "R", 0, kRunMode, &Parser::ClockRateOption,
     "the PC's clock runs R times as fast as the host's (0.01-1000)",
     "the rate is a number from 0.01 to 1000"},
    {"console", "PATH", 0, kRunMode, &Parser::TextOption,
     "also serve the local screen and keyboard on a Unix-domain socket"},
    {"log", "FILE", 0, kRunMode | kSyncMode, &Parser::TextOption,
     "append one line per call to FILE: when, node, caller, line side, how the call ended and "
     "the minutes it took; the lines for the sysop go there too, and only there once the call "
     "is under way"},
    {"poll", "FILE", 0, kRunMode | kResultsMode | kSyncMode, &Parser::TextOption,
     "ask the poll FILE holds (title, question, prompt, 2 to 9 choices, closing day, art) in "
     "place of the door's own"},
    {"bulletin", "FILE", 0, kRunMode, &Parser::BulletinOption,
     "keep the standing in FILE as an ANSI bulletin for the board, written after every vote "
     "and at start when missing"},
    {"network", "FILE", 0, kRunMode | kResultsMode | kSyncMode, &Parser::TextOption,
     "run the poll across the boards FILE names: this board's count goes to them by FTN mail, "
     "and theirs count here too"},
    {"help", "", 'h', kEveryMode, &Parser::HelpOrVersion, "show this help and end"},
    {"version", "", 'V', kEveryMode, &Parser::HelpOrVersion, "show the version and end"},
    {"attach", "PATH", 0, kAttachMode, &Parser::ModeOption, "", "needs the console socket's PATH"},
    {"results", "", 0, kResultsMode, &Parser::ModeOption, ""},
    {"json", "", 0, kResultsMode, &Parser::Flag, ""},
    {"network-sync", "", 0, kSyncMode, &Parser::ModeOption, ""},
    {"network-key", "FILE", 0, kKeyMode, &Parser::ModeOption, "", "needs the secret key's FILE"},
};

// Opens the private table to the functions outside the class, such as HelpText and ValueNeeds.
std::span<const OptionRow> Parser::Rows() {
  return kRows;
}

// Returns a pointer into the static table, or an error worded for the user, without touching the
// parse. ModeOfLine relies on that to try names without failing anything.
Result<const OptionRow*> Parser::Match(std::string_view name) {
  std::vector<const OptionRow*> matches;
  for (const OptionRow& row : kRows) {
    // A whole name wins even when longer names begin with it: "log" is taken although "logon" was
    // already collected as a match, and "com" although com1 to com4 follow.
    if (row.name == name) return &row;
    // Without the empty test a bare "--=x" would match every row, and the message would list them
    // all.
    if (!name.empty() && row.name.starts_with(name)) matches.push_back(&row);
  }
  if (matches.size() == 1) return matches.front();
  // "lo" fits two rows, so the message reads "ambiguous option (--logon, --log)", in table order.
  if (matches.size() > 1) {
    std::string names;
    for (const OptionRow* row : matches)
      names += (names.empty() ? "--" : ", --") + std::string(row->name);
    return Error{"ambiguous option (" + names + ")"};
  }
  // Reached by a name such as "com5", which is neither a row nor the beginning of one.
  if (name.starts_with("com")) return Error{"no such COM port (--com1 to --com4)"};
  return Error{"unknown option (see electa --help)"};
}

// Match, with a miss kept as the parse's failure under the name as it was typed. Null means the
// parse has failed.
const OptionRow* Parser::Find(std::string_view name) {
  const Result<const OptionRow*> row = Match(name);
  if (!row.ok()) {
    Fail("--" + std::string(name), row.message());
    return nullptr;
  }
  return *row;
}

// The argument must start with "--". For "--com=stdio" the equals sign is at 5, so 3 characters
// from index 2 give "com"; without one, npos as the length takes the rest. The view points into
// `arg`, which must outlive it.
std::string_view Parser::NameOf(const std::string& arg) {
  const size_t eq = arg.find('=');
  return std::string_view(arg).substr(2, eq == std::string::npos ? eq : eq - 2);
}

// Looks ahead without storing anything but the answer, so that `--json --results` works as well as
// the other order. The first mode option found decides, and a second one is then refused by
// Handle.
Options::Mode Parser::ModeOfLine() const {
  for (size_t i = 0; i < args_.size(); ++i) {
    const std::string& arg = args_[i];
    // Options end at the first other argument, so in `electa A.CFG --results` the last word
    // belongs to the door and the mode is the run.
    if (!arg.starts_with("-") || arg == "-" || arg == "--") break;
    if (!arg.starts_with("--")) continue;
    const Result<const OptionRow*> row = Match(NameOf(arg));
    // Unknown or ambiguous names are passed over here, since TakeOptions meets them again and
    // reports them.
    if (!row.ok()) continue;
    const std::string_view name = (*row)->name;
    if (name == "attach") return Options::Mode::kAttach;
    if (name == "results") return Options::Mode::kResults;
    if (name == "network-sync") return Options::Mode::kNetworkSync;
    if (name == "network-key") return Options::Mode::kNetworkKey;
    // Steps over a value given as the next argument, just as LongOption does. In `--log --results`
    // the second word is thus the log's file name and chooses no mode.
    if ((*row)->takes_value() && arg.find('=') == std::string::npos) ++i;
  }
  return Options::Mode::kRun;
}

// The one way to a handler: it checks that the option belongs to the mode, then records the row
// for the handler to read.
bool Parser::Handle(const OptionRow& row, const std::string& written, std::string_view value) {
  const Options::Mode mode = result_.options.mode;
  if (!(row.modes & ModeBit(mode))) {
    if (mode == Options::Mode::kRun) {
      std::string usages;
      // --attach is not among these because no row belongs to it and not to the run, apart from
      // --attach itself, which would have chosen its mode. For --json in a run only the usage of
      // --results is named.
      for (const Options::Mode other :
           {Options::Mode::kResults, Options::Mode::kNetworkSync, Options::Mode::kNetworkKey}) {
        if (row.modes & ModeBit(other))
          usages += (usages.empty() ? "electa " : ", electa ") + std::string(UsageOf(other));
      }
      return Fail(written, "goes only with " + usages);
    }
    // Also what a second mode option gets: `--results --attach x` is told that --attach is not an
    // option of electa --results.
    return Fail(written, "is not an option of electa " + std::string(UsageOf(mode)));
  }
  row_ = &row;
  return (this->*row.handle)(written, value);
}

bool Parser::LongOption(const std::string& arg, size_t& i) {
  const size_t eq = arg.find('=');
  const std::string_view name = NameOf(arg);
  const OptionRow* row = Find(name);
  if (!row) return false;
  // Messages and handlers get the full name even when the option was shortened, so --fold=DIR is
  // reported as --folder=DIR.
  const std::string full = "--" + std::string(row->name);
  if (!row->takes_value()) {
    if (eq != std::string::npos) return Fail(arg, "takes no value");
    return Handle(*row, full, "");
  }
  // The option is the last argument and has no value. An option that chooses a mode says what it
  // needs in its row's words, others in a general form.
  if (eq == std::string::npos && i + 1 == args_.size()) {
    if (row->handle == &Parser::ModeOption) return Fail(full, std::string(row->needs));
    return Fail(full, "needs a value: " + full + "=...");
  }
  // The next argument is taken as the value even when it begins with a dash. Raising `i` moves the
  // caller's index too, so that TakeOptions does not read the value again as an option.
  const std::string value = eq != std::string::npos ? arg.substr(eq + 1) : args_[++i];
  const std::string written = full + "=" + value;
  // Catches both "--log=" and an empty next argument. Handlers of rows with a value therefore
  // never see an empty one, and may call back() or use an empty field to mean "not given yet".
  if (value.empty()) return Fail(written, "needs a value: " + full + "=...");
  return Handle(*row, written, value);
}

bool Parser::ShortOptions(const std::string& arg) {
  for (const char letter : std::string_view(arg).substr(1)) {
    const OptionRow* found = nullptr;
    for (const OptionRow& row : kRows) {
      if (row.short_name != 0 && row.short_name == letter) found = &row;
    }
    if (!found) return Fail("-" + std::string(1, letter), "unknown option (see electa --help)");
    if (!Handle(*found, "-" + std::string(1, letter), "")) return false;
    const Options::Mode mode = result_.options.mode;
    // In -hV the h already ends the parse, so V is not looked at.
    if (mode == Options::Mode::kHelp || mode == Options::Mode::kVersion) return true;
  }
  return true;
}

// --attach and --network-key take one path, either with the option or as a plain argument, and a
// second is refused. The other modes share results_folder, the folder their usage lines show.
bool Parser::ModeArgument(const std::string& arg) {
  Options& o = result_.options;
  if (o.mode == Options::Mode::kAttach) {
    if (!o.attach_path.empty()) return Fail("--attach", "takes only PATH");
    o.attach_path = arg;
    return true;
  }
  if (o.mode == Options::Mode::kNetworkKey) {
    if (!o.network_key.empty()) return Fail("--network-key", "takes only FILE");
    o.network_key = arg;
    return true;
  }
  if (!o.results_folder.empty()) {
    return Fail(arg, "not an argument of " + std::string(UsageOf(o.mode)));
  }
  o.results_folder = arg;
  return true;
}

// The index returned matters only for a run that has not failed. After a failure, or once help or
// version is chosen, it is simply the end of the arguments, and Run checks for those cases before
// using it.
size_t Parser::TakeOptions() {
  Options& o = result_.options;
  const bool own_mode = o.mode != Options::Mode::kRun;
  bool options_ended = false;
  for (size_t i = 0; i < args_.size(); ++i) {
    const std::string& arg = args_[i];
    // A lone "-" counts as an ordinary argument, not as an option.
    const bool option = !options_ended && arg.starts_with("-") && arg != "-";
    if (option && arg == "--") {
      // In a run "--" itself is dropped and the door's command line starts right after it, even
      // with a word that begins with a dash. In the other modes it only stops later words from
      // being read as options.
      if (!own_mode) return i + 1;
      options_ended = true;
    } else if (!option) {
      // getopt_long's order for the modes of their own: their arguments anywhere.
      if (!own_mode) return i;
      if (!ModeArgument(arg)) return args_.size();
    } else if (!(arg.starts_with("--") ? LongOption(arg, i) : ShortOptions(arg))) {
      return args_.size();
    }
    // Help and version end the parse at once: `--help --bogus` shows the help, while `--bogus
    // --help` fails at the first word.
    if (o.mode == Options::Mode::kHelp || o.mode == Options::Mode::kVersion) return args_.size();
  }
  return args_.size();
}

// The mode must be known before TakeOptions, which depends on it for each option. What follows
// checks the rules that need the whole line: required paths, the command tail, the merged ports
// and what --logon demands.
Result<ParsedCommandLine> Parser::Run() {
  Options& o = result_.options;
  o.mode = ModeOfLine();
  size_t i = TakeOptions();
  if (!failure_.ok() || o.mode == Options::Mode::kHelp || o.mode == Options::Mode::kVersion) {
    return Finished();
  }
  if (o.mode == Options::Mode::kAttach || o.mode == Options::Mode::kNetworkKey) {
    const bool attach = o.mode == Options::Mode::kAttach;
    if ((attach ? o.attach_path : o.network_key).empty()) {
      const std::string_view name = attach ? "attach" : "network-key";
      // Match cannot fail here, as the name is that of a row in full, so its result is used
      // unchecked.
      Fail("--" + std::string(name), std::string((*Match(name))->needs));
    }
    return Finished();
  }
  if (o.mode == Options::Mode::kNetworkSync && o.network_file.empty()) {
    Fail("--network-sync", "needs --network: " + std::string(kSyncUsage));
  }
  // The failure kept just above, if there is one, goes out through here as well.
  if (o.mode != Options::Mode::kRun) return Finished();
  // Joins the remaining arguments with single spaces: "A.CFG" and "LOCAL" become "A.CFG LOCAL".
  // The tail stays empty when nothing is left.
  for (size_t first = i; i < args_.size(); ++i) {
    if (i > first) o.command_tail += ' ';
    o.command_tail += args_[i];
    // The first argument gets no hint, because after "--" the configuration name itself may begin
    // with dashes.
    if (i > first && args_[i].starts_with("--")) HintLateOption(args_[i], args_[first]);
  }
  // Must come before the --logon check, which reads the merged list of ports.
  FinishPorts();
  if (o.logon && !o.drop_file.empty()) {
    Fail("--logon", "makes the call's drop file itself, so --drop-file cannot be given with it");
  } else if (o.logon && (o.ports.empty() || o.ports.front().base != kComPorts[0].base)) {
    // Looking at the first port is enough: FinishPorts lists COM1 ahead of the others, and leaves
    // it out when its link is of kind kNone.
    Fail("--logon", "the caller logs on at COM1: give its line side (--com=LINK or --com1=LINK)");
  }
  return Finished();
}

bool Parser::Flag(const std::string&, std::string_view) {
  Options& o = result_.options;
  // Whatever is not named here falls through to no_share, so a new flag row with this handler
  // needs a branch of its own.
  const std::string_view name = row_->name;
  (name == "mono"    ? o.monochrome
   : name == "logon" ? o.logon
   : name == "json"  ? o.results_json
                     : o.no_share) = true;
  return true;
}

bool Parser::HelpOrVersion(const std::string&, std::string_view) {
  // Replaces the mode ModeOfLine chose, so `--results --help` shows the help.
  result_.options.mode = row_->name == "help" ? Options::Mode::kHelp : Options::Mode::kVersion;
  return true;
}

// The mode itself was chosen before the parse; --attach's value is its PATH, --network-key's
// the key's FILE.
bool Parser::ModeOption(const std::string& written, std::string_view value) {
  Options& o = result_.options;
  // --results and --network-sync are plain flags, with nothing left to store.
  if (!row_->takes_value()) return true;
  std::string& target = row_->name == "attach" ? o.attach_path : o.network_key;
  // The target is also filled when the path came earlier as a plain argument, as in `--attach`
  // after its PATH.
  if (!target.empty()) return Fail(written, "--" + std::string(row_->name) + " is already given");
  target = std::string(value);
  return true;
}

bool Parser::ScreenOption(const std::string& written, std::string_view value) {
  if (value == "tty") {
    result_.options.screen = ScreenChoice::kTty;
  } else if (value == "none") {
    result_.options.screen = ScreenChoice::kNone;
  } else {
    return Fail(written, std::string(row_->needs));
  }
  return true;
}

// Options whose value is a path the run opens itself.
bool Parser::TextOption(const std::string&, std::string_view value) {
  Options& o = result_.options;
  // The last branch takes any other row as --log, so a new row with this handler needs its own
  // branch. Given twice, the later value replaces the earlier, unlike --folder or --drop-file,
  // which refuse a second.
  std::string& target = row_->name == "screen-dump" ? o.screen_dump
                        : row_->name == "console"   ? o.console_path
                        : row_->name == "poll"      ? o.poll_file
                        : row_->name == "network"   ? o.network_file
                                                    : o.log_path;
  target = std::string(value);
  return true;
}

bool Parser::BulletinOption(const std::string& written, std::string_view value) {
  // back() needs a non-empty value, which LongOption has made sure of.
  if (value.back() == '/') return Fail(written, "names a folder, not the bulletin");
  result_.options.bulletin = std::string(value);
  return true;
}

bool Parser::ClockOption(const std::string& written, std::string_view value) {
  // Today's date goes along because the value may leave the date out.
  if (!platform::ParseClockOption(std::string(value), today_, result_.options.clock_start)) {
    return Fail(written, std::string(row_->needs));
  }
  return true;
}

bool Parser::ClockRateOption(const std::string& written, std::string_view value) {
  // strtod reads up to a terminating zero, which a string_view does not promise, hence the copy.
  const std::string text(value);
  char* end = nullptr;
  const double rate = std::strtod(text.c_str(), &end);
  // The limits are tested as "not within" so that "nan", which strtod accepts and which compares
  // false with everything, is refused too. "2x" fails because reading stops before the x.
  if (text.empty() || end != text.c_str() + text.size() || !(rate >= kSlowestClockRate) ||
      !(rate <= kFastestClockRate)) {
    return Fail(written, std::string(row_->needs));
  }
  result_.options.clock_rate = rate;
  return true;
}

bool Parser::PortOptionText(const std::string& arg, std::string_view value) {
  const std::string_view name = row_->name;
  // Records that a port option was given at all, which the list of ports cannot show once
  // FinishPorts has dropped a port whose link is of kind kNone.
  result_.options.ports_named = true;
  const Result<Link> link = ParseLink(value);
  if (!link.ok()) return Fail(arg, link.message());
  // Address and line start at 0 and are filled in below for one port, or by FinishPorts for
  // --com=.
  PortOption port{0, 0, *link, arg};
  if (name == "com") {
    if (every_com_) return Fail(arg, "--com= is already given");
    every_com_ = port;
    return true;
  }
  // The last digit gives the index, so "com3" becomes 2. A new row for this handler must be "com"
  // or end in 1 to 4.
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
  // Looks for the colon only before the equals sign, so that one inside LINK does not count. In
  // "2A0:5=stdio" the colon is at 3 and the equals sign at 5.
  const size_t colon = value.substr(0, eq).find(':');
  if (eq == std::string_view::npos || colon == std::string_view::npos) {
    return Fail(arg, "expected ADDR:IRQ=LINK, e.g. --uart=2A0:5=stdio");
  }
  uint16_t base = 0;
  int irq = 0;
  // A UART takes eight ports in a row, so its base is a multiple of 8: 2A0 passes and 2A4 does
  // not. From the highest base, FFF8, the eight end exactly at FFFF.
  if (!ParseHex(value.substr(0, colon), base) || base < kLowestUartBase || base % 8 != 0 ||
      base > 0xFFF8) {
    return Fail(arg, "the address is hex, a multiple of 8 from 100 to FFF8");
  }
  // In the same example this reads one character from index 4, the "5".
  if (!ParseNumber(value.substr(colon + 1, eq - colon - 1), 0, 15, irq)) {
    return Fail(arg, "the interrupt line is 0 to 15");
  }
  const Result<Link> parsed = ParseLink(value.substr(eq + 1));
  if (!parsed.ok()) return Fail(arg, parsed.message());
  const Link& link = *parsed;
  // At a standard address the UART takes that COM port's slot with its own interrupt line.
  // FinishPorts then does not put --com= there as well, and --comN for the same port is refused in
  // either order.
  for (int n = 0; n < 4; ++n) {
    if (kComPorts[n].base != base) continue;
    if (com_[n]) return Fail(arg, "COM" + std::to_string(n + 1) + " is already given");
    com_[n] = PortOption{base, irq, link, arg};
    return true;
  }
  // Only addresses must differ; the interrupt line is not compared.
  for (const PortOption& other : others_) {
    if (other.base == base) return Fail(arg, "a UART at that address is already given");
  }
  others_.push_back({base, irq, link, arg});
  return true;
}

// The shortest value is three characters, such as "D:x". The casts to uint8_t are needed because
// isalpha and toupper are undefined for negative characters.
bool Parser::DriveOption(const std::string& arg, std::string_view value) {
  if (value.size() < 3 || value[1] != ':' || !std::isalpha(uint8_t(value[0]))) {
    return Fail(arg, std::string(row_->needs));
  }
  // Stored in upper case, so that "d:" and "D:" count as the same drive when a second one is
  // looked for.
  const char letter = char(std::toupper(uint8_t(value[0])));
  const std::string folder(value.substr(2));
  struct stat st {};
  // The folder must exist while the options are read; a file of that name is refused with the same
  // words.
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
  // A failed stat is no error here, since the file may not exist yet.
  if (path.back() == '/' || (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))) {
    return Fail(arg, "names a folder, not the drop file");
  }
  const size_t slash = path.rfind('/');
  // The slash stays in the folder so that "/DOOR.SYS" gives "/" and not an empty name.
  // "/bbs/node1/DOOR.SYS" gives "/bbs/node1/", and a bare name gives the current folder.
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
  // Stored as it was given; PrepareDoorFiles makes it absolute later.
  result_.options.folder = folder;
  return true;
}

// Builds the final list: COM1 to COM4 first, then the other UARTs in the order given. With --com=
// naming a line and --com2= a link of kind kNone, the list holds COM1, COM3 and COM4.
void Parser::FinishPorts() {
  std::vector<PortOption>& ports = result_.options.ports;
  for (int n = 0; n < 4; ++n) {
    std::optional<PortOption> port = com_[n];
    if (!port && every_com_) {
      // A copy of --com= with this port's own standard address and interrupt line. It keeps the
      // link and the text of the option as written.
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

// `today` supplies the date for a --clock value that has none. The parser exists only for this one
// call.
Result<ParsedCommandLine> ParseCommandLine(const std::vector<std::string>& args,
                                           platform::MachineTime today) {
  return Parser(args, today).Run();
}

// Gives other code the same words the parser uses for a refused value. `name` must be whole and
// without dashes; an unknown name, or a row with no such text, gives an empty view.
std::string_view ValueNeeds(std::string_view name) {
  for (const OptionRow& row : Parser::Rows()) {
    if (row.name == name) return row.needs;
  }
  return {};
}

// In table order and without dashes, including the options --help does not list in rows of their
// own. The views point into the static table and stay valid.
std::vector<std::string_view> LongOptionNames() {
  std::vector<std::string_view> names;
  for (const OptionRow& row : Parser::Rows())
    names.push_back(row.name);
  return names;
}

namespace {

// --help's two columns: the names from column 3, their words from column 27, wrapped within
// kHelpWidth; a name too wide for its column has its words on the next line.
constexpr size_t kHelpWidth = 80;
constexpr size_t kWordsColumn = 26;

// Expects `out` to stand at `column` already, and ends with a line break. Later lines are indented
// to the same column.
void AppendWrapped(std::string& out, std::string_view words, size_t column) {
  size_t at = column;
  bool first = true;
  for (size_t start = 0; start < words.size();) {
    size_t end = words.find(' ', start);
    if (end == std::string_view::npos) end = words.size();
    const std::string_view word = words.substr(start, end - start);
    // The 1 is the space before the word. At position 75 a word of 4 letters just fills the 80
    // columns, and one of 5 goes to the next line. The first word of a line is not moved, so an
    // overlong one runs past the edge.
    if (!first && at + 1 + word.size() > kHelpWidth) {
      out += "\n" + std::string(column, ' ');
      at = column;
      first = true;
    }
    if (!first) {
      out += ' ';
      ++at;
    }
    out += word;
    at += word.size();
    first = false;
    // Skips the space. After the last word this lies past the end, which stops the loop.
    start = end + 1;
  }
  out += '\n';
}

void AppendEntry(std::string& out, std::string_view name, std::string_view words) {
  out += "  " + std::string(name);
  const size_t at = 2 + name.size();
  // Keeps at least two spaces between name and words: a name of 22 characters ends at 24 and still
  // fits, one of 23 sends the words to the next line.
  if (at + 2 > kWordsColumn) {
    out += "\n" + std::string(kWordsColumn, ' ');
  } else {
    out += std::string(kWordsColumn - at, ' ');
  }
  AppendWrapped(out, words, kWordsColumn);
}

}  // namespace

// Machine options, links and drop-file kinds are read from their tables, so a new entry there
// shows up here by itself. The rest is written out by hand.
std::string HelpText() {
  std::string out = "Usage: electa [MACHINE OPTIONS] [--] CONFIG-FILE [DOOR OPTIONS ...]\n";
  for (const std::string_view usage : {kAttachUsage, kResultsUsage, kSyncUsage, kKeyUsage})
    out += "       electa " + std::string(usage) + "\n";
  out += "\n";
  AppendWrapped(out,
                "Runs the door on an emulated PC. Machine options come first; the first other "
                "argument, or everything after --, is the door's own command line. A value "
                "follows = or comes as the next argument (--com=stdio, --com stdio); an option "
                "may be shortened while no other option begins the same way (--fold=DIR).",
                0);
  out += "\nMachine options:\n";
  for (const OptionRow& row : Parser::Rows()) {
    // Rows without help text are covered elsewhere: com1 to com4 by the --comN entry, and the
    // modes and --json by the usage lines.
    if (row.help.empty()) continue;
    std::string name = "--" + std::string(row.name);
    // One entry for --comN stands in for four nearly equal ones, right after --com.
    if (row.name == "com") {
      AppendEntry(out, name + "=" + std::string(row.value), row.help);
      AppendEntry(out, "--comN=LINK",
                  "line side of COMn (N = 1 to 4) at its standard address and line");
      continue;
    }
    if (row.takes_value()) name += "=" + std::string(row.value);
    if (row.short_name) name = "-" + std::string(1, row.short_name) + ", " + name;
    AppendEntry(out, name, row.help);
  }
  out += "\nLINK:\n";
  for (const LinkForm& form : LinkForms())
    AppendEntry(out, form.form, form.help);
  for (const LinkSuffix& suffix : LinkSuffixes())
    AppendEntry(out, "," + std::string(suffix.name), suffix.help);
  out += "\nDoor options (after CONFIG-FILE, in any case):\n";
  for (const door::DropFileKind& kind : door::DropFileKinds()) {
    // Kinds that have no option word of their own are left out.
    if (!kind.option.empty()) AppendEntry(out, kind.option, kind.help);
  }
  // These door options are plain text here and come from no table, so a change in what the door
  // accepts has to be repeated by hand.
  AppendEntry(out, "IRQ=n ADDR=&Hxxx",
              "the port is at another interrupt line and address (both together)");
  AppendEntry(out, "PS2", "the PS/2 port table");
  AppendEntry(out, "LOCKED:19200", "the rate the port is locked at");
  AppendEntry(out, "NETWORK", "file sharing is in use");
  out += "\nOther modes:\n";
  AppendEntry(out, kAttachUsage,
              "watch and type into a door's local screen over its console socket (Ctrl-] "
              "detaches; the door goes on)");
  AppendEntry(out, kResultsUsage,
              "the poll's standing from its data files (of the poll FILE holds); with "
              "--network: the network's and each board's");
  AppendEntry(out, kSyncUsage,
              "read the other boards' counts from the inbound and queue this board's anew (for "
              "an event or a timer)");
  AppendEntry(out, kKeyUsage,
              "make a key pair: the secret key in FILE (mode 0600), the public key printed for "
              "peer lines");
  // A raw string, so the backslash in the example is printed as it stands. Its leading line break
  // makes the blank line before the heading.
  out += R"(
Examples:
  electa --com=stdio --folder=/bbs/doors/electa \
      --drop-file=/bbs/node1/DOOR.SYS /bbs/doors/electa/ELECTA.CFG
  electa /bbs/doors/electa/ELECTA.CFG LOCAL

)";
  AppendWrapped(out,
                "Exit status: 0 the door closed in order; 1 a run-time error or a data file it "
                "cannot use; 2 a wrong option or a set-up the door cannot use; 3 the emulation "
                "failed; 128+N a signal. The manual page electa(1) says more.",
                0);
  return out;
}

}  // namespace electa::host
