// PCBOARD.SYS in its 14.x and 12.x layouts, read through DoorStartup from records built here
// byte by byte, and patched back in place by the write-back.
#include "door/pcboard_sys.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "door_run.h"
#include "harness/drop_file_fixtures.h"
#include "lowlevel/serial/serial_driver.h"
#include "platform/program_end.h"

namespace electa::door {
namespace {

using namespace std::string_literals;
using terminal::CallerRecord;
using testing::DoorRun;
using testing::Spaces;

using Patches = std::vector<std::pair<size_t, std::string>>;

// Overwrites as many bytes as it is given, so a record keeps its 128 bytes as long as offset plus
// length stays inside it. Bytes running past the end would make the string grow, and an offset
// beyond the end throws.
void Put(std::string& record, size_t offset, const std::string& bytes) {
  record.replace(offset, bytes.size(), bytes);
}

// Works on its own copy and applies the patches in order, so where two overlap the later one wins.
std::string Patched(std::string record, const Patches& patches) {
  for (const auto& [offset, bytes] : patches)
    Put(record, offset, bytes);
  return record;
}

// A 14.x record with '.' in every byte the door does not read, so that a write touching
// one of them shows.
std::string Record14(const Patches& patches = {}) {
  std::string r(128, '.');
  Put(r, 0, "-10 -10 ");  // display on, printer off, page bell on, caller alarm off
  Put(r, 8, " ");
  Put(r, 11, "Y");
  // Two five-byte speeds stand side by side, at 13 and 18. Keeping them different shows which one
  // the door took.
  Put(r, 13, "19200");
  Put(r, 18, " 2400");
  // The s suffix matters for these binary fields: it keeps the zero byte, which a plain literal
  // turned into a string would lose. The low byte comes first, so 4D 00 is 0x004D, 77.
  Put(r, 23, "\x4D\x00"s);  // user record 77
  Put(r, 40, "SECRET" + Spaces(6));
  Put(r, 63, "\xE8\x03"s);  // 1000
  Put(r, 65, "\x02"s);      // conference 2
  Put(r, 78, "\x05\x00"s);  // 5 credit minutes
  // The name fills 25 bytes, 84 to 108, and the minutes follow directly at 109. A patched name has
  // to be padded to the same width, or part of the old one stays behind it.
  Put(r, 84, "JOHN SMITH" + Spaces(15));
  Put(r, 109, "\x2D\x00"s);  // 45 minutes
  Put(r, 111, "\x03"s);      // node 3
  Put(r, 125, "1");
  // The caller's patches go in last, over the defaults above.
  return Patched(r, patches);
}

std::string Record12(const Patches& patches = {}) {
  std::string r(128, '.');
  Put(r, 0, "-10 -10 ");
  // The sysop field takes two bytes in this layout and one in 14.x, so a patch here needs its
  // blank: "N " or "X ".
  Put(r, 8, "  ");
  // Four bytes directly before the name at 14, so a local call can show no more than "Loca".
  Put(r, 10, "2400");
  Put(r, 14, "JOHN SMITH" + Spaces(17));
  Put(r, 56, "Y ");
  Put(r, 70, "\x4D\x00"s);
  // A little-endian IEEE single: 0x45A8C000 is 1.318359375 * 4096 = 5400.
  Put(r, 76, "\x00\xC0\xA8\x45"s);  // 5400.0 seconds
  return Patched(r, patches);
}

// A door started on a PCBOARD.SYS with these bytes, a caller line on COM1 and COM2.
struct PcboardRun : DoorRun {
  // The second line is set up in the initializer list, before the body starts the door, so that a
  // record or option naming COM2 finds a port there.
  PcboardRun(const std::string& record, const std::string& options) : com2(pc.Line(0x2F8, 3)) {
    // The options follow the configuration's name: empty for the 14.x layout, PCB121 or PCB122 for
    // 12.x.
    exit_code = StartOn("PCBOARD.SYS", "PCBOARD.SYS", record, "ELECTA.CFG " + options);
  }
  testing::FakeLine& com2;
  int exit_code;
};

TEST(PcboardSys14Test, ReadsEveryFieldOfTheRecord) {
  PcboardRun run(Record14(), "");
  ASSERT_EQ(run.exit_code, DoorRun::kReturned) << run.console_text();
  const CallerRecord& c = run.caller();
  // This name is not in the record. It is set even when no drop file is found, as the missing-file
  // test of read_drop_file_test.cpp checks.
  EXPECT_EQ(c.SysopName, "SYSOP ONE");
  EXPECT_EQ(c.PortSpeed, 19200);
  EXPECT_EQ(c.PortName, "COM1:");
  EXPECT_EQ(c.CommPort, 1);
  EXPECT_EQ(c.UserName, "JOHN SMITH");
  EXPECT_EQ(c.FirstName, "JOHN");
  EXPECT_EQ(c.LastName, "SMITH");
  // The password keeps its padding to 12 bytes, while the name above loses its own.
  EXPECT_EQ(c.Password.text(), "SECRET      ");
  EXPECT_EQ(c.ByteLimit, 1000);
  EXPECT_EQ(c.UserRecordNumber, 77);
  EXPECT_EQ(c.AnsiMode, 1);
  EXPECT_EQ(c.DataBits, 8);
  EXPECT_EQ(c.Node, 3);
  EXPECT_EQ(c.ConferenceNumber, 2);
  EXPECT_EQ(c.DisplayOn, -1);
  EXPECT_EQ(c.PrinterOn, 0);
  EXPECT_EQ(c.PageBellOn, -1);
  EXPECT_EQ(c.CallerAlarmOn, 0);
  EXPECT_EQ(c.SysopNext, 0);
  EXPECT_EQ(c.ExitToDos, 0);
  // The run's clock stands at 12:00, minute 720, and 45 granted minutes make 765.
  EXPECT_EQ(c.LogoffTime, 12 * 60 + 45);
  EXPECT_EQ(c.MinutesLeft, 45);
  EXPECT_EQ(c.StartTime, "12:00");
  // The record's 5 credit minutes do not count here. This field starts at zero, and the write-back
  // adds it to them.
  EXPECT_EQ(c.MinutesAdded, 0);
  EXPECT_EQ(run.door->output.CurrentForeground, 7);
  // The divisor is 115200 / 19200 = 6.
  EXPECT_EQ(run.com1.settings, (platform::LineSettings{6, 8, 'N', 1}));  // 19200 8N1
}

// Each row changes one or two fields of the good record and checks what depends on them. The node
// is a binary byte, not a digit, so a blank there (0x20) reads as node 32.
TEST(PcboardSys14Test, SpeedPortGraphicsNodeAndTimeRules) {
  const struct {
    const char* what;
    Patches patches;
    std::function<void(PcboardRun&)> check;
  } kCases[] = {
      {"no DTE speed: the call's",
       {{13, "    0"}, {18, " 2400"}},
       [](PcboardRun& r) {
         EXPECT_EQ(r.caller().PortSpeed, 2400);
         EXPECT_EQ(r.com1.settings.divisor, 48);
       }},
      {"Local at 18",
       {{18, "Local"}},
       [](PcboardRun& r) {
         // "Local" at 18 outweighs the 19200 still standing at 13. The speed becomes 1 and no port
         // is opened.
         EXPECT_EQ(r.caller().PortSpeed, 1);
         EXPECT_EQ(r.PortState(), lowlevel::comm_error::kNotOpen);
       }},
      {"seven data bits",
       {{11, "7"}},
       [](PcboardRun& r) {
         // A '7' in the graphics byte says two things at once: plain text, and a line of seven
         // data bits, which is then set to even parity.
         EXPECT_EQ(r.caller().AnsiMode, 0);
         EXPECT_EQ(r.caller().DataBits, 7);
         EXPECT_EQ(r.com1.settings, (platform::LineSettings{6, 7, 'E', 1}));
       }},
      {"other graphics byte",
       {{11, "N"}},
       [](PcboardRun& r) { EXPECT_EQ(r.caller().AnsiMode, 0); }},
      {"port digit 0",
       {{125, "0"}},
       [](PcboardRun& r) {
         // The digit goes into the port's name as it stands, even where it names no port. It is
         // the speed of 1 that marks the call as local.
         EXPECT_EQ(r.caller().PortName, "COM0:");
         EXPECT_EQ(r.caller().PortSpeed, 1);
         EXPECT_EQ(r.caller().CommPort, 0);
       }},
      {"port digit blank",
       {{125, " "}},
       [](PcboardRun& r) {
         EXPECT_EQ(r.caller().PortName, "COM :");
         EXPECT_EQ(r.caller().PortSpeed, 1);
         EXPECT_EQ(r.PortState(), lowlevel::comm_error::kNotOpen);
       }},
      {"port digit 2",
       {{125, "2"}},
       [](PcboardRun& r) {
         EXPECT_EQ(r.caller().CommPort, 2);
         EXPECT_EQ(r.com2.settings.divisor, 6);
       }},
      {"node byte blank", {{111, " "}}, [](PcboardRun& r) { EXPECT_EQ(r.caller().Node, 32); }},
      {"one-word name",
       {{84, "SYSOP" + Spaces(20)}},
       [](PcboardRun& r) {
         EXPECT_EQ(r.caller().FirstName, "SYSOP");
         EXPECT_EQ(r.caller().LastName, "");
       }},
      {"sysop next", {{8, "N"}}, [](PcboardRun& r) { EXPECT_EQ(r.caller().SysopNext, -1); }},
      {"exit to DOS", {{8, "X"}}, [](PcboardRun& r) { EXPECT_EQ(r.caller().ExitToDos, -1); }},
      // A day or more cannot be a minute of the day: held at 1439 minutes.
      {"32767 minutes",
       {{109, "\xFF\x7F"s}},
       [](PcboardRun& r) {
         // The bytes FF 7F are 32767. Held at 1439, the grant gives 720 + 1439 = 2159, and less a
         // day of 1440 that is 719, one minute before the start.
         EXPECT_EQ(r.caller().LogoffTime, 719);
         EXPECT_EQ(r.caller().MinutesLeft, 1439);
       }},
      {"1440 minutes",
       {{109, "\xA0\x05"s}},
       [](PcboardRun& r) { EXPECT_EQ(r.caller().MinutesLeft, 1439); }},
      {"minus one minute",
       {{109, "\xFF\xFF"s}},
       [](PcboardRun& r) {
         // FF FF is read as a signed word, -1, and not as 65535. A negative grant counts as none,
         // so log-off is the present minute.
         EXPECT_EQ(r.caller().LogoffTime, 720);
         EXPECT_EQ(r.caller().MinutesLeft, 0);
       }},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    // A new door for each row, so no port setting or caller field carries over from the row
    // before.
    PcboardRun run(Record14(c.patches), "");
    ASSERT_EQ(run.exit_code, DoorRun::kReturned) << run.console_text();
    c.check(run);
  }
}

// This layout's record gives no port, so the last digit of the option does: PCB122 is COM2. Time
// is in seconds and counts in whole minutes: 59.9 seconds give no minute, and log-off stays at
// 720.
TEST(PcboardSys12Test, ReadsTheOlderLayoutWithThePortFromTheKind) {
  const struct {
    const char* what;
    const char* kind;
    Patches patches;
    std::function<void(PcboardRun&)> check;
  } kCases[] = {
      {"remote on COM2",
       "PCB122",
       {},
       [](PcboardRun& r) {
         const CallerRecord& c = r.caller();
         EXPECT_EQ(c.PortSpeed, 2400);
         EXPECT_EQ(c.PortName, "COM2:");
         EXPECT_EQ(c.CommPort, 2);
         EXPECT_EQ(r.com2.settings.divisor, 48);
         EXPECT_EQ(c.UserName, "JOHN SMITH");
         EXPECT_EQ(c.LastName, "SMITH");
         EXPECT_EQ(c.UserRecordNumber, 77);
         EXPECT_EQ(c.AnsiMode, 1);
         EXPECT_EQ(c.LogoffTime, 12 * 60 + 90);  // 5400 seconds
         // No node is read from this layout, so the field stays 0.
         EXPECT_EQ(c.Node, 0);
         EXPECT_EQ(c.DisplayOn, -1);
         EXPECT_EQ(c.PrinterOn, 0);
         EXPECT_EQ(c.PageBellOn, -1);
         EXPECT_EQ(c.CallerAlarmOn, 0);
         EXPECT_EQ(c.SysopNext, 0);
         EXPECT_EQ(c.ExitToDos, 0);
       }},
      {"local on COM1",
       "PCB121",
       {{10, "Loca"}},
       [](PcboardRun& r) {
         EXPECT_EQ(r.caller().PortSpeed, 1);
         EXPECT_EQ(r.caller().CommPort, 1);  // kept, but no port is opened
         EXPECT_EQ(r.PortState(), lowlevel::comm_error::kNotOpen);
       }},
      {"plain text",
       "PCB121",
       {{56, "  "}},
       [](PcboardRun& r) { EXPECT_EQ(r.caller().AnsiMode, 0); }},
      {"59.9 seconds",
       "PCB121",
       {{76, "\x9A\x99\x6F\x42"s}},
       [](PcboardRun& r) { EXPECT_EQ(r.caller().LogoffTime, 720); }},
      {"sysop next",
       "PCB121",
       {{8, "N "}},
       [](PcboardRun& r) { EXPECT_EQ(r.caller().SysopNext, -1); }},
      {"exit to DOS",
       "PCB121",
       {{8, "X "}},
       [](PcboardRun& r) { EXPECT_EQ(r.caller().ExitToDos, -1); }},
      {"one-word name",
       "PCB121",
       {{14, "SYSOP" + Spaces(22)}},
       [](PcboardRun& r) { EXPECT_EQ(r.caller().LastName, ""); }},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    PcboardRun run(Record12(c.patches), c.kind);
    ASSERT_EQ(run.exit_code, DoorRun::kReturned) << run.console_text();
    c.check(run);
  }
}

TEST(PcboardSysTest, ARecordShorterThan128BytesEndsTheDoorWithAMessage) {
  for (const char* kind : {"", "PCB121"}) {
    // The same 100 bytes serve both layouts, as the length is refused before any field matters.
    PcboardRun run(Record14().substr(0, 100), kind);
    EXPECT_EQ(run.exit_code, platform::exit_code::kStartupFailed);
    EXPECT_EQ(run.console_text(), "( PCBOARD.SYS ) is shorter than 128 bytes!\r\n");
    EXPECT_EQ(run.AttributeOf("( PCBOARD.SYS )"), 0x0C);
  }
}

TEST(PcboardSys14Test, WriteBackPatchesFlagsSysopLetterAndCreditOnly) {
  // Bytes beyond the 128 of the record must come through the write-back unchanged.
  const std::string tail = "BYTES AFTER THE RECORD";
  PcboardRun run(Record14() + tail, "");
  ASSERT_EQ(run.exit_code, DoorRun::kReturned);
  CallerRecord& c = run.caller();
  c.DisplayOn = 0;
  c.PrinterOn = -1;
  c.SysopNext = -1;
  // With both flags set the single letter can tell one of them, and exit to DOS wins: 'X', not
  // 'N'.
  c.ExitToDos = -1;
  c.MinutesAdded = 7;
  const std::string expected =
      Record14({{0, "0 -1-10 "}, {8, "X"}, {78, "\x0C\x00"s}}) + tail;  // 5 + 7 credit minutes
  // Comparing the whole file catches a write to any of the '.' bytes as well.
  EXPECT_EQ(run.WrittenBack(), expected);
}

TEST(PcboardSys12Test, WriteBackPatchesFlagsSysopLettersAndSecondsLeft) {
  const struct {
    float sysop_next, exit_to_dos;
    // These literals hold zero bytes and two of them begin with one, so their length has to be
    // given where they are turned into a string.
    const char* seconds_in;
    float minutes_added;
    std::string sysop_bytes, seconds_out;
    float minutes_left;
  } kCases[] = {
      {-1, -1, "\x00\x00\xE1\x44", 0, "X ", "\x00\x00\xE1\x44"s, 30},  // 1800 s: 30 minutes
      {-1, 0, "\x00\x00\x00\x00", 4, "N ", "\x00\x00\x70\x43"s, 4},    // used up, 4 back: 240 s
      {0, -1, "\x00\x00\xE1\x44", 0, "X ", "\x00\x00\xE1\x44"s, 30},
      {0, 0, "\x00\xC0\x28\x45", 0, "  ", "\x00\xC0\x28\x45"s, 45},  // 2700 s
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.sysop_bytes);
    // Without the explicit 4 the string would end at the first zero byte and the patch would be
    // empty.
    const std::string record = Record12({{76, std::string(c.seconds_in, 4)}});
    PcboardRun run(record, "PCB121");
    ASSERT_EQ(run.exit_code, DoorRun::kReturned);
    CallerRecord& caller = run.caller();
    caller.SysopNext = c.sysop_next;
    caller.ExitToDos = c.exit_to_dos;
    caller.MinutesAdded = c.minutes_added;
    // The bell and alarm are turned over here, the display and printer in the 14.x test, so the
    // two tests together cover all four flags.
    caller.PageBellOn = 0;
    caller.CallerAlarmOn = -1;
    EXPECT_EQ(run.WrittenBack(),
              Record12({{0, "-10 0 -1"}, {8, c.sysop_bytes}, {76, c.seconds_out}}));
    // Read after the write-back, with the added minutes counted in: 0 left and 4 added make 4,
    // written as 4 * 60 = 240 seconds.
    EXPECT_EQ(caller.MinutesLeft, c.minutes_left);
  }
}

TEST(PcboardSysTest, AFileThatLostItsRecordIsNotWrittenOver) {
  PcboardRun run(Record14(), "");
  ASSERT_EQ(run.exit_code, DoorRun::kReturned);
  // The file shrinks while the door is running, so the write-back meets five bytes where it read a
  // record.
  run.WriteFile("PCBOARD.SYS", "SHORT");
  EXPECT_EQ(run.WrittenBack(), "SHORT");
  EXPECT_NE(run.console_text().find("Could not write ( PCBOARD.SYS )!"), std::string::npos);
}

// A line file read as the record (a lower-case door.sys once was, by its name's case) is no
// call: refused with what to change, and the board's file left as it was.
TEST(PcboardSysTest, ALineFileIsRefusedAndNeverWrittenBack) {
  const std::string door_sys = testing::DoorSysFor("JOHN DOE");
  const std::string hint_start = "Its bytes are no PCBOARD.SYS record";
  // Once whole and once cut to 60 bytes, less than a record's 128, so the hint has to come with
  // the refusal of a short file too.
  for (const std::string& bytes : {door_sys, door_sys.substr(0, 60)}) {
    PcboardRun run(bytes, "");
    EXPECT_EQ(run.exit_code, platform::exit_code::kStartupFailed);
    // Stops the test here unless there is exactly one notice, as the next line indexes it.
    ASSERT_EQ(run.pc.notices.lines.size(), 1u);
    const std::string& notice = run.pc.notices.lines[0];
    EXPECT_TRUE(notice.starts_with("( PCBOARD.SYS ) is ")) << notice;
    EXPECT_NE(notice.find(hint_start), std::string::npos) << notice;
    EXPECT_NE(notice.find("DOORSYS"), std::string::npos) << "the door option that chooses";
    EXPECT_EQ(run.ReadFile("PCBOARD.SYS"), bytes);
    EXPECT_EQ(run.PortState(), lowlevel::comm_error::kNotOpen);
  }
}

}  // namespace
}  // namespace electa::door
