/*
 * Runs command lines, mostly written as one string, through ParseCommandLine and compares what
 * comes out with tables. An accepted line is flattened by Describe into a short text the table can
 * spell out; for a refused one the exact message is compared. Where a message takes its wording
 * from the rows for line sides, suffixes and option values, the expectation is built from those
 * rows too, so that rewording a row needs no change here. Further tests walk the numeric limits
 * and the modes, and hold the help text and the manual page against the option names.
 */
#include "host/command_line/options.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>

#include "door/drop_file_kinds.h"
#include "harness/case_name.h"

namespace electa::host {
namespace {

// Gives the date to a --clock that has only a time: --clock=23:59:30 becomes 2026-12-20T23:59:30.
// Being fixed, it keeps the expected texts the same on whatever day the tests run.
const platform::MachineTime kToday = platform::FromCivil(2026, 12, 20, 9, 30, 0);

// Splits at blanks and knows no quotes, so a table line cannot hold an empty argument or one with
// a blank in it. Several blanks count as one, and the empty line gives no arguments at all.
std::vector<std::string> Split(const std::string& line) {
  std::vector<std::string> args;
  std::istringstream in(line);
  for (std::string word; in >> word;)
    args.push_back(word);
  return args;
}

// The options as one line of text, so a table can say what a command line means.
std::string Describe(const Options& o) {
  // Options left at their default print nothing, so an expected text also asserts that the line
  // set none of the others printed here. The order is that of this function and not of the command
  // line, so "--clock-r 2 --clock 10:00:00" still prints the clock first. The mode, network_file
  // and poll_file are not printed; tests that need them look at them directly.
  std::string out;
  char buffer[64];
  // The base is in hex and the interrupt line in decimal, as --uart takes them: 3F8:4=stdio.
  // StreamKey leaves the suffixes out, so /dev/ttyS0,utf8 and /dev/ttyS0 print alike.
  for (const PortOption& p : o.ports) {
    std::snprintf(buffer, sizeof buffer, "%X:%d=", p.base, p.irq);
    out += buffer + p.link.StreamKey() + " ";
  }
  if (o.screen != ScreenChoice::kAuto) out += o.screen == ScreenChoice::kTty ? "tty " : "noscreen ";
  if (!o.screen_dump.empty()) out += "dump=" + o.screen_dump + " ";
  for (const auto& d : o.drives)
    out += std::string(1, d.letter) + ":" + d.host_folder + " ";
  if (o.monochrome) out += "mono ";
  if (o.no_share) out += "noshare ";
  // A negative clock_start means that no --clock was given; zero is already a time and would be
  // printed.
  if (o.clock_start >= 0) {
    const platform::CivilTime c = platform::ToCivil(o.clock_start);
    std::snprintf(buffer, sizeof buffer, "clock=%04d-%02d-%02dT%02d:%02d:%02d ", c.year, c.month,
                  c.day, c.hour, c.minute, c.second);
    out += buffer;
  }
  // A rate of exactly 1.0 is the default, so a line that asks for 1 reads the same as one that
  // gives no rate.
  if (o.clock_rate != 1.0) {
    // %g drops needless zeros, which gives rate=60 and rate=0.5 as the table has them.
    std::snprintf(buffer, sizeof buffer, "rate=%g ", o.clock_rate);
    out += buffer;
  }
  if (!o.console_path.empty()) out += "console=" + o.console_path + " ";
  if (!o.drop_file.empty()) out += "drop=" + o.drop_file + " ";
  if (!o.folder.empty()) out += "folder=" + o.folder + " ";
  if (!o.log_path.empty()) out += "log=" + o.log_path + " ";
  if (o.logon) out += "logon ";
  // The brackets are there even for an empty tail, so a line without arguments has the visible
  // meaning [].
  return out + "[" + o.command_tail + "]";
}

struct GoodLine {
  const char* args;
  const char* meaning;
};
// gtest finds this by argument-dependent lookup, so it must stay in the namespace of GoodLine.
// Without it a failing case would be printed as the raw bytes of the struct.
void PrintTo(const GoodLine& c, std::ostream* os) {
  *os << c.args;
}

class GoodCommandLine : public ::testing::TestWithParam<GoodLine> {};

// The mode is checked apart from the text because Describe does not print it; a line that slipped
// into --results or another mode would otherwise go unnoticed.
TEST_P(GoodCommandLine, Means) {
  const Result<ParsedCommandLine> parsed = ParseCommandLine(Split(GetParam().args), kToday);
  ASSERT_TRUE(parsed.ok()) << GetParam().args << ": " << parsed.message();
  EXPECT_EQ(parsed->options.mode, Options::Mode::kRun);
  EXPECT_EQ(Describe(parsed->options), GetParam().meaning) << GetParam().args;
}

INSTANTIATE_TEST_SUITE_P(
    Table, GoodCommandLine,
    ::testing::Values(
        GoodLine{"", "[]"}, GoodLine{"ELECTA.CFG", "[ELECTA.CFG]"},
        // The tail: the first argument that is no option and everything after it, joined
        // by single blanks, options of the door's own included.
        GoodLine{"ELECTA.CFG  LOCAL --mono", "[ELECTA.CFG LOCAL --mono]"},
        GoodLine{"--mono -- --weird.cfg LOCAL", "mono [--weird.cfg LOCAL]"},
        GoodLine{"-- ELECTA.CFG", "[ELECTA.CFG]"},
        // --com= fills every standard port that is not named otherwise, whatever the order.
        GoodLine{"--com=stdio X", "3F8:4=stdio 2F8:3=stdio 3E8:4=stdio 2E8:3=stdio [X]"},
        GoodLine{"--com2=fd:5 --com=stdio X", "3F8:4=stdio 2F8:3=fd:5 3E8:4=stdio 2E8:3=stdio [X]"},
        GoodLine{"--com=stdio --com1=none --com3=none X", "2F8:3=stdio 2E8:3=stdio [X]"},
        GoodLine{"--com4=fd:3 --com1=stdio X", "3F8:4=stdio 2E8:3=fd:3 [X]"},
        GoodLine{"--com=none X", "[X]"},
        // Other UARTs: hex address, decimal line; at a standard address it names that port.
        GoodLine{"--uart=2A0:5=stdio X", "2A0:5=stdio [X]"},
        GoodLine{"--uart=0x2a8:15=fd:4 X", "2A8:15=fd:4 [X]"},
        GoodLine{"--uart=3F8:7=fd:3 --com=stdio X",
                 "3F8:7=fd:3 2F8:3=stdio 3E8:4=stdio 2E8:3=stdio [X]"},
        // Recognised now, refused when the run opens them.
        GoodLine{"--com1=tcp:bbs.example:5000 --com2=listen:2323 --com3=/dev/ttyS0,utf8 X",
                 "3F8:4=tcp:bbs.example:5000 2F8:3=listen:127.0.0.1:2323 3E8:4=/dev/ttyS0 [X]"},
        GoodLine{"--com1=listen:0.0.0.0:23 --com2=fd:3,telnet,utf8 X",
                 "3F8:4=listen:0.0.0.0:23 2F8:3=fd:3 [X]"},
        GoodLine{"--screen=none --screen-dump=/tmp/s.bin X", "noscreen dump=/tmp/s.bin [X]"},
        GoodLine{"--screen=tty X", "tty [X]"},
        GoodLine{"--drive=c:/tmp --drive=D:/ --mono --no-share X", "C:/tmp D:/ mono noshare [X]"},
        GoodLine{"--clock=23:59:30 X", "clock=2026-12-20T23:59:30 [X]"},
        GoodLine{"--clock=1999-12-31T23:59:59 --clock-rate=60 X",
                 "clock=1999-12-31T23:59:59 rate=60 [X]"},
        GoodLine{"--clock-rate=0.5 X", "rate=0.5 [X]"},
        GoodLine{"--console=/tmp/door.sock X", "console=/tmp/door.sock [X]"},
        // The drop file may not be there yet; its folder must.
        GoodLine{"--drop-file=/tmp/DOOR.SYS --folder=/tmp X", "drop=/tmp/DOOR.SYS folder=/tmp [X]"},
        GoodLine{"--drop-file=DOOR.SYS X", "drop=DOOR.SYS [X]"},
        GoodLine{"--log=/var/log/electa.log X", "log=/var/log/electa.log [X]"},
        // As getopt_long takes them: the value as the next argument, a unique beginning of
        // the name, and nothing after the configuration name taken as the program's.
        GoodLine{"--com stdio --folder /tmp X",
                 "3F8:4=stdio 2F8:3=stdio 3E8:4=stdio 2E8:3=stdio "
                 "folder=/tmp [X]"},
        GoodLine{"--com1 fd:3 --fold=/tmp --drop /tmp/D.SYS --mo --no X",
                 "3F8:4=fd:3 mono noshare drop=/tmp/D.SYS folder=/tmp [X]"},
        GoodLine{"--clock-r 2 --clock 10:00:00 --screen-d /tmp/s X",
                 "dump=/tmp/s clock=2026-12-20T10:00:00 rate=2 [X]"},
        GoodLine{"--drive C:/tmp --log /tmp/l X", "C:/tmp log=/tmp/l [X]"},
        GoodLine{"--console --weird.sock X", "console=--weird.sock [X]"},
        GoodLine{"X --com stdio LOCAL", "[X --com stdio LOCAL]"},
        GoodLine{"X --drop-file", "[X --drop-file]"},
        GoodLine{"--com1=inetd --logon X", "3F8:4=inetd logon [X]"},
        GoodLine{"- LOCAL", "[- LOCAL]"}),
    electa::testing::CaseName{});

struct BadLine {
  const char* args;
  // A std::string where GoodLine has plain text, because part of these messages are put together
  // at run time.
  std::string message;
};

// The messages whose words come from the line sides' rows.
std::string UnknownLineSide() {
  // Collected from LinkForms, so a line side added there appears in the expected message without a
  // change to the table.
  std::vector<std::string> forms;
  for (const LinkForm& form : LinkForms())
    forms.emplace_back(form.form);
  return "unknown line side (" + ListOfNames(forms) + ")";
}
// Takes the suffix without its comma and puts one in front, as it does for each known name: zmodem
// gives "unknown suffix ,zmodem" and then the list.
std::string UnknownSuffix(const std::string& suffix) {
  std::vector<std::string> names;
  for (const LinkSuffix& row : LinkSuffixes())
    names.push_back("," + std::string(row.name));
  return "unknown suffix ," + suffix + " (" + ListOfNames(names) + ")";
}
// Joins a line side's prefix and its row's statement of what must follow, which is the whole
// reason given for values such as fd:x or tcp:host.
std::string Needs(Link::Kind kind) {
  return std::string(FormOf(kind).prefix) + " " + std::string(FormOf(kind).needs);
}
// A message starts with the option in its --name=value form. This holds even when the value was
// the next argument: "--com X" is reported as --com=X.
std::string Bad(const std::string& written, const std::string& reason) {
  return written + ": " + reason;
}
// The message of an option whose one rule its row words.
std::string Refused(const std::string& written) {
  // Cuts the name out between the two hyphens and the first equals sign. In --clock=25:00:00 the
  // sign is at position 7, and five characters from position 2 give clock, the name ValueNeeds is
  // asked for.
  const std::string name = written.substr(2, written.find('=') - 2);
  return Bad(written, std::string(ValueNeeds(name)));
}
// Needed beside the one for GoodLine, since gtest picks the printer by the parameter's type.
void PrintTo(const BadLine& c, std::ostream* os) {
  *os << c.args;
}

class BadCommandLine : public ::testing::TestWithParam<BadLine> {};

// The ASSERT comes first because a line that was accepted has no refusal to compare; the arguments
// are printed to tell which case it was.
TEST_P(BadCommandLine, IsRefusedNamingTheOption) {
  const Result<ParsedCommandLine> parsed = ParseCommandLine(Split(GetParam().args), kToday);
  ASSERT_FALSE(parsed.ok()) << GetParam().args;
  EXPECT_EQ(parsed.message(), GetParam().message) << GetParam().args;
}

// When an option is given twice the later one is refused and named. A COM port and a --uart= at
// its address count as the same thing, and drive letters are compared without case, so d: collides
// with D:. An abbreviation shared by several options is refused with all of them listed, but a
// full name is taken even if it begins another: --log is accepted although --lo is ambiguous.
// /no/such must not exist on the test machine, and /etc/passwd must be a file.
INSTANTIATE_TEST_SUITE_P(
    Table, BadCommandLine,
    ::testing::Values(
        BadLine{"--frobnicate X", "--frobnicate: unknown option (see electa --help)"},
        BadLine{"--drop-file", "--drop-file: needs a value: --drop-file=..."},
        BadLine{"--drop-file=/tmp X", "--drop-file=/tmp: names a folder, not the drop file"},
        BadLine{"--drop-file=/tmp/ X", "--drop-file=/tmp/: names a folder, not the drop file"},
        BadLine{"--drop-file=/no/such/DOOR.SYS X", "--drop-file=/no/such/DOOR.SYS: no such folder"},
        BadLine{"--drop-file=/tmp/A --drop-file=/tmp/B X",
                "--drop-file=/tmp/B: --drop-file is already given"},
        BadLine{"--folder= X", "--folder=: needs a value: --folder=..."},
        BadLine{"--folder=/no/such/folder X", "--folder=/no/such/folder: no such folder"},
        BadLine{"--folder=/etc/passwd X", "--folder=/etc/passwd: no such folder"},
        BadLine{"--com5=stdio X", "--com5: no such COM port (--com1 to --com4)"},
        BadLine{"--com", "--com: needs a value: --com=..."},
        BadLine{"--com X", Bad("--com=X", UnknownLineSide())},
        BadLine{"--com1= X", "--com1=: needs a value: --com1=..."},
        BadLine{"--com=bogus X", Bad("--com=bogus", UnknownLineSide())},
        BadLine{"--com1=fd:x X", Bad("--com1=fd:x", Needs(Link::Kind::kFd))},
        BadLine{"--com1=fd:-1 X", Bad("--com1=fd:-1", Needs(Link::Kind::kFd))},
        BadLine{"--com1=tcp:host X", Bad("--com1=tcp:host", Needs(Link::Kind::kTcp))},
        BadLine{"--com1=tcp:host:70000 X", Bad("--com1=tcp:host:70000", Needs(Link::Kind::kTcp))},
        BadLine{"--com1=listen:x X", Bad("--com1=listen:x", Needs(Link::Kind::kListen))},
        BadLine{"--com1=stdio,zmodem X", Bad("--com1=stdio,zmodem", UnknownSuffix("zmodem"))},
        BadLine{"--com1=none,utf8 X", "--com1=none,utf8: none takes no suffix"},
        BadLine{"--com1=none,cp437 X", "--com1=none,cp437: none takes no suffix"},
        BadLine{"--com1=listen:23,cp437,utf8 X",
                "--com1=listen:23,cp437,utf8: takes ,utf8 or ,cp437, not both"},
        BadLine{"--com1=stdio --com1=fd:3 X", "--com1=fd:3: COM1 is already given"},
        BadLine{"--com=stdio --com=none X", "--com=none: --com= is already given"},
        BadLine{"--uart=3F8:4=stdio --com1=fd:3 X", "--com1=fd:3: COM1 is already given"},
        BadLine{"--uart=2A0:5=stdio --uart=2A0:7=fd:3 X",
                "--uart=2A0:7=fd:3: a UART at that address is already given"},
        BadLine{"--uart=2A0=stdio X",
                "--uart=2A0=stdio: expected ADDR:IRQ=LINK, e.g. --uart=2A0:5=stdio"},
        BadLine{"--uart=2A0:5 X", "--uart=2A0:5: expected ADDR:IRQ=LINK, e.g. --uart=2A0:5=stdio"},
        BadLine{"--uart=XYZ:5=stdio X",
                "--uart=XYZ:5=stdio: the address is hex, a multiple of 8 from 100 to FFF8"},
        BadLine{"--uart=2A3:5=stdio X",
                "--uart=2A3:5=stdio: the address is hex, a multiple of 8 from 100 to FFF8"},
        BadLine{"--uart=20:5=stdio X",
                "--uart=20:5=stdio: the address is hex, a multiple of 8 from 100 to FFF8"},
        BadLine{"--uart=2A0:16=stdio X", "--uart=2A0:16=stdio: the interrupt line is 0 to 15"},
        BadLine{"--uart=2A0:0x5=stdio X", "--uart=2A0:0x5=stdio: the interrupt line is 0 to 15"},
        BadLine{"--uart=2A0:5=serial X", Bad("--uart=2A0:5=serial", UnknownLineSide())},
        BadLine{"--screen=vga X", Refused("--screen=vga")},
        BadLine{"--mono=yes X", "--mono=yes: takes no value"},
        BadLine{"--drive=C X", Refused("--drive=C")},
        BadLine{"--drive=1:/tmp X", Refused("--drive=1:/tmp")},
        BadLine{"--drive=D:/no/such/folder X", "--drive=D:/no/such/folder: no such folder"},
        BadLine{"--drive=D:/tmp --drive=d:/ X", "--drive=d:/: D: is already given"},
        BadLine{"--clock=25:00:00 X", Refused("--clock=25:00:00")},
        BadLine{"--clock=2026-02-30T10:00:00 X", Refused("--clock=2026-02-30T10:00:00")},
        BadLine{"--clock-rate=0 X", Refused("--clock-rate=0")},
        BadLine{"--clock-rate=-2 X", Refused("--clock-rate=-2")},
        BadLine{"--clock-rate=fast X", Refused("--clock-rate=fast")},
        BadLine{"--clock-rate=inf X", Refused("--clock-rate=inf")},
        // The modes of their own take their own options, in any order, and no others.
        BadLine{"--mono --results X",
                "--mono: is not an option of electa --results [FOLDER] [--json] [--poll=FILE] "
                "[--network=FILE]"},
        BadLine{"--results --com=stdio",
                "--com=stdio: is not an option of electa --results [FOLDER] [--json] "
                "[--poll=FILE] [--network=FILE]"},
        BadLine{"--json X",
                "--json: goes only with electa --results [FOLDER] [--json] [--poll=FILE] "
                "[--network=FILE]"},
        BadLine{"--log=/tmp/l --results",
                "--log=/tmp/l: is not an option of electa --results "
                "[FOLDER] [--json] [--poll=FILE] [--network=FILE]"},
        BadLine{"--mono --attach /tmp/a", "--mono: is not an option of electa --attach PATH"},
        BadLine{"--attach=/tmp/a --attach=/tmp/b", "--attach=/tmp/b: --attach is already given"},
        BadLine{"-xh", "-x: unknown option (see electa --help)"},
        // Abbreviations: a beginning that only one option has.
        BadLine{"--co=stdio X",
                "--co: ambiguous option (--com, --com1, --com2, --com3, --com4, --console)"},
        BadLine{"--screen-dumpster=x X", "--screen-dumpster: unknown option (see electa --help)"},
        BadLine{"--sc none X", "--sc: ambiguous option (--screen, --screen-dump)"},
        BadLine{"-x X", "-x: unknown option (see electa --help)"},
        BadLine{"--mon=1 X", "--mon=1: takes no value"},
        BadLine{"--lo=/tmp/l X", "--lo: ambiguous option (--logon, --log)"},
        BadLine{"--logon --com=stdio --drop-file=/tmp/D X",
                "--logon: makes the call's drop file itself, so --drop-file cannot be given with "
                "it"},
        BadLine{"--logon X",
                "--logon: the caller logs on at COM1: give its line side (--com=LINK or "
                "--com1=LINK)"},
        BadLine{"--logon --com2=inetd X",
                "--logon: the caller logs on at COM1: give its line side (--com=LINK or "
                "--com1=LINK)"},
        BadLine{"--attach", "--attach: needs the console socket's PATH"},
        BadLine{"--attach /tmp/a /tmp/b", "--attach: takes only PATH"},
        BadLine{"--results a b",
                "b: not an argument of --results [FOLDER] [--json] [--poll=FILE] "
                "[--network=FILE]"},
        BadLine{"--results --poll= a", "--poll=: needs a value: --poll=..."},
        BadLine{"--results a -- b",
                "b: not an argument of --results [FOLDER] [--json] [--poll=FILE] "
                "[--network=FILE]"},
        BadLine{"--network-sync /bbs",
                "--network-sync: needs --network: --network-sync "
                "--network=FILE [FOLDER] [--poll=FILE] [--log=FILE]"},
        BadLine{"--network-sync --network=n --json",
                "--json: is not an option of electa --network-sync --network=FILE [FOLDER] "
                "[--poll=FILE] [--log=FILE]"},
        BadLine{"--network-key", "--network-key: needs the secret key's FILE"},
        BadLine{"--network-key=k x", "--network-key: takes only FILE"},
        BadLine{"--poll=p --network-key=k",
                "--poll=p: is not an option of electa "
                "--network-key=FILE"},
        BadLine{"--poll", "--poll: needs a value: --poll=..."},
        BadLine{"--bulletin=/tmp/ X", "--bulletin=/tmp/: names a folder, not the bulletin"}),
    electa::testing::CaseName{});

// Every number a machine option takes, at the ends of its range and just past them.
TEST(CommandLineRanges, EachNumberIsTakenUpToItsLimitsAndRefusedPastThem) {
  // Each option is tried alone with a configuration name behind it, so a refusal can come only
  // from the value under test.
  struct Case {
    const char* option;
    std::string error;  // empty: accepted
  };
  const std::string kRate(ValueNeeds("clock-rate"));
  const char* const kAddress = "the address is hex, a multiple of 8 from 100 to FFF8";
  const char* const kLine = "the interrupt line is 0 to 15";
  const std::string kTcp = Needs(Link::Kind::kTcp), kListen = Needs(Link::Kind::kListen);
  const std::string kClock(ValueNeeds("clock"));
  // The cases mostly come in pairs around a limit: 0.01 passes and 0.0099 does not, FFF8 passes
  // and 10000 does not, and 1048576, which is 2^20, is the last descriptor taken. F8 is a multiple
  // of 8 and fails only for being below 100. nan needs its own case because every ordered
  // comparison with it is false, so a check written as "below the minimum or above the maximum"
  // would let it through.
  const Case cases[] = {
      {"--clock-rate=0.01", ""},
      {"--clock-rate=0.0099", kRate},
      {"--clock-rate=1000", ""},
      {"--clock-rate=1000.5", kRate},
      {"--clock-rate=100000", kRate},
      {"--clock-rate=nan", kRate},
      {"--uart=100:0=stdio", ""},
      {"--uart=F8:0=stdio", kAddress},
      {"--uart=FFF8:15=stdio", ""},
      {"--uart=10000:15=stdio", kAddress},
      {"--uart=2A0:-1=stdio", kLine},
      {"--uart=2A0:16=stdio", kLine},
      {"--com1=fd:0", ""},
      {"--com1=fd:1048576", ""},
      {"--com1=fd:1048577", Needs(Link::Kind::kFd)},
      {"--com1=tcp:host:1", ""},
      {"--com1=tcp:host:0", kTcp},
      {"--com1=tcp:host:65535", ""},
      {"--com1=tcp:host:65536", kTcp},
      {"--com1=listen:1", ""},
      {"--com1=listen:0", kListen},
      {"--com1=listen:65536", kListen},
      {"--clock=1980-01-01T00:00:00", ""},
      {"--clock=1979-12-31T23:59:59", kClock},
      {"--clock=2099-12-31T23:59:59", ""},
      {"--clock=2100-01-01T00:00:00", kClock},
      {"--clock=2026-00-10T00:00:00", kClock},
      {"--clock=2026-13-10T00:00:00", kClock},
      {"--clock=2026-12-00T00:00:00", kClock},
      {"--clock=2026-12-32T00:00:00", kClock},
      {"--clock=23:59:59", ""},
      {"--clock=24:00:00", kClock},
      {"--clock=-1:00:00", kClock},
      {"--clock=12:60:00", kClock},
      {"--clock=12:00:60", kClock},
  };
  for (const Case& c : cases) {
    // The arguments go in as a list and not through Split, since there are exactly two.
    const Result<ParsedCommandLine> parsed = ParseCommandLine({c.option, "X"}, kToday);
    // An accepted line is expected to give the empty string. One comparison thus covers both
    // outcomes, and a line refused by mistake shows its message in the failure.
    const std::string expected = c.error.empty() ? "" : std::string(c.option) + ": " + c.error;
    EXPECT_EQ(parsed.ok() ? "" : parsed.message(), expected) << c.option;
  }
}

TEST(CommandLineModes, HelpVersionAttachAndResultsAreModesOfTheirOwn) {
  struct Case {
    const char* args;
    Options::Mode mode;
  };
  // --help and --version end the parse where they stand, so "--mono --help X" and "--results
  // --help" are help and not a mix of modes; in -hV and -Vh the first letter decides. The network
  // file may come before or after --network-sync, so whether an option fits its mode can be judged
  // only once the whole line is known.
  for (const Case& c :
       {Case{"--help", Options::Mode::kHelp}, Case{"--mono --help X", Options::Mode::kHelp},
        Case{"--version", Options::Mode::kVersion},
        Case{"--attach /tmp/door.sock", Options::Mode::kAttach},
        Case{"--attach=/tmp/door.sock", Options::Mode::kAttach},
        Case{"--att /tmp/door.sock", Options::Mode::kAttach}, Case{"-h", Options::Mode::kHelp},
        Case{"--he", Options::Mode::kHelp}, Case{"-V", Options::Mode::kVersion},
        Case{"--vers", Options::Mode::kVersion}, Case{"--res --js", Options::Mode::kResults},
        Case{"--results", Options::Mode::kResults},
        Case{"--results /bbs/electa --json", Options::Mode::kResults},
        // Clustered short options, the first that ends the parse deciding.
        Case{"-hV", Options::Mode::kHelp}, Case{"-Vh", Options::Mode::kVersion},
        Case{"--results --help", Options::Mode::kHelp},
        Case{"--network-sync --network=net.cfg /bbs", Options::Mode::kNetworkSync},
        Case{"--network=net.cfg --network-sync /bbs", Options::Mode::kNetworkSync},
        Case{"--network-key=board.key", Options::Mode::kNetworkKey},
        Case{"--network-key board.key", Options::Mode::kNetworkKey}}) {
    const Result<ParsedCommandLine> parsed = ParseCommandLine(Split(c.args), kToday);
    ASSERT_TRUE(parsed.ok()) << c.args << ": " << parsed.message();
    EXPECT_EQ(parsed->options.mode, c.mode) << c.args;
  }
  // The options of --results in any order around it and its folder.
  for (const char* line : {"--results /bbs --json --poll=/p", "--json --results /bbs --poll /p",
                           "--poll=/p --results /bbs --json", "--po /p --js --res /bbs",
                           "--json --poll=/p --results -- /bbs"}) {
    // The spellings differ in order, in abbreviations, in how the value is attached and in a --
    // before the folder, and have to end in the same four fields.
    const Result<ParsedCommandLine> parsed = ParseCommandLine(Split(line), kToday);
    ASSERT_TRUE(parsed.ok()) << line << ": " << parsed.message();
    EXPECT_EQ(parsed->options.mode, Options::Mode::kResults) << line;
    EXPECT_EQ(parsed->options.results_folder, "/bbs") << line;
    EXPECT_TRUE(parsed->options.results_json) << line;
    EXPECT_EQ(parsed->options.poll_file, "/p") << line;
  }
  // The loop above has --json in each line, so this is the check that it stays off when it is not
  // given.
  EXPECT_FALSE(ParseCommandLine(Split("--results"), kToday)->options.results_json);
  // The path may be the next argument, stand after the equals sign or follow an abbreviated name;
  // each form fills the same field.
  for (const char* line : {"--attach /tmp/s", "--attach=/tmp/s", "--att /tmp/s"})
    EXPECT_EQ(ParseCommandLine(Split(line), kToday)->options.attach_path, "/tmp/s") << line;
  for (const char* line : {"--network-sync /bbs --network net.cfg --poll=p --log=l",
                           "--log=l --network net.cfg --poll=p --network-sync /bbs"}) {
    // Synchronising has no fields of its own for these: its folder goes into results_folder, as
    // with --results, and its log into log_path, as in an ordinary run.
    const Options sync = ParseCommandLine(Split(line), kToday)->options;
    EXPECT_EQ(sync.results_folder, "/bbs") << line;
    EXPECT_EQ(sync.network_file, "net.cfg") << line;
    EXPECT_EQ(sync.poll_file, "p") << line;
    EXPECT_EQ(sync.log_path, "l") << line;
  }
  // --network chooses no mode by itself. It is taken by an ordinary run here, by --results below
  // and by --network-sync above, and ends in network_file each time.
  EXPECT_EQ(ParseCommandLine(Split("--network=net.cfg X"), kToday)->options.network_file,
            "net.cfg");
  EXPECT_EQ(ParseCommandLine(Split("--results --network=n"), kToday)->options.network_file, "n");
  EXPECT_EQ(ParseCommandLine(Split("--network-key k"), kToday)->options.network_key, "k");
}

TEST(CommandLineDocuments, HelpFitsATerminalOf80Columns) {
  // getline removes the newline, so a line may have a full 80 characters. The length is counted in
  // bytes, which equals columns as long as the help text is plain ASCII.
  std::istringstream help(HelpText());
  for (std::string line; std::getline(help, line);)
    EXPECT_LE(line.size(), 80u) << line;
}

// What --help and the manual page must name: every machine option the command line takes and
// every option of the door's own.
TEST(CommandLineDocuments, HelpAndTheManualNameEveryOptionAndDoorOption) {
  // ELECTA_SOURCE_DIR must be a string literal from the build, as it is joined to the rest of the
  // path by the compiler. The page is thereby found whatever folder the test is started in.
  std::ifstream in(ELECTA_SOURCE_DIR "/doc/electa.1");
  // Reads the whole file; the empty braces stand for the end iterator. The outer braces keep the
  // line from being taken for a function declaration.
  std::string manual{std::istreambuf_iterator<char>(in), {}};
  // A page that could not be opened reads as empty. Stopping here gives one clear failure in place
  // of one for each option.
  ASSERT_FALSE(manual.empty());
  // As a reader sees it: \- a hyphen, no font changes.
  for (size_t at; (at = manual.find("\\-")) != std::string::npos;)
    manual.replace(at, 2, "-");
  // Three characters go at a time: the backslash, the f and the one letter of the font, so
  // \fBelecta\fR becomes electa. The search starts over after each removal and ends because every
  // pass leaves one fewer.
  for (size_t at; (at = manual.find("\\f")) != std::string::npos;)
    manual.erase(at, 3);
  const std::string help = HelpText();
  // Collects the words both texts must contain, from the tables the program itself uses where
  // there is one. The four COM options each become --comN, so that entry is looked for four times,
  // which changes nothing.
  std::vector<std::string> names;
  // --com1 to --com4 stand as one, --comN.
  for (std::string_view name : LongOptionNames())
    names.push_back("--" + std::string(std::isdigit(uint8_t(name.back())) ? "comN" : name));
  for (const door::DropFileKind& kind : door::DropFileKinds()) {
    // A kind without an option is skipped, because an empty name would be found at position 0 of
    // any text and check nothing.
    if (!kind.option.empty()) names.emplace_back(kind.option);
  }
  // These words are listed by hand and not drawn from a table, so a new keyword is covered only
  // once it is added here.
  for (const char* keyword : {"IRQ=", "ADDR=&H", "PS2", "LOCKED:", "NETWORK"})
    names.emplace_back(keyword);
  // EXPECT lets the loop go on, so one run names everything lacking in either text. The manual is
  // searched after its markup was taken out, or a name with \- for its hyphens would never match.
  for (const std::string& name : names) {
    EXPECT_NE(help.find(name), std::string::npos) << name << " is not in --help";
    EXPECT_NE(manual.find(name), std::string::npos) << name << " is not in the manual page";
  }
}

}  // namespace
}  // namespace electa::host
