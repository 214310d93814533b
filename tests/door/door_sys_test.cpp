// DOOR.SYS read through DoorStartup from files built here, and written back line for line:
// the 31 lines the door knows, the lines of the 52-line form kept, LF-only files, short
// files and values too large for their fields.
#include "door/door_sys.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "door_run.h"
#include "lowlevel/serial/serial_driver.h"

namespace electa::door {
namespace {

using terminal::CallerRecord;
using testing::DoorRun;
using testing::JoinLines;
using testing::Spaces;
using testing::With;

// Feeds DOOR.SYS files to DoorStartup, compares the caller's fields with the lines, then compares
// the bytes the write-back leaves on disk. DoorSysLines is the input, and DoorSysWritten is the
// same file after a round trip; tests change single lines of either, where line n has index n - 1.
// DoorSysRun starts the door in its constructor, so its exit code has to be checked before the
// caller is used. WrittenBack rewrites the file and therefore comes after any change to the
// caller.
std::vector<std::string> DoorSysLines() {
  return {"COM1:",
          "2400",
          "8",
          "3",
          "N",
          "Y",
          "N",
          "Y",
          "N",
          "JOHN SMITH",
          "SPRINGFIELD, IL",
          "555-123-4567",
          "555-765-4321",
          "SECRET",
          "110",
          "42",
          "12/19/26",
          "2700",
          "45",
          "GR",
          "24",
          "Y",
          "1,2,3",
          "2",
          "12/31/27",
          "77",
          "Z",
          "5",
          "9",
          "123456",
          "2048000"};
}

// The file as the write-back makes it from DoorSysLines() at 12:00 with nothing changed.
std::vector<std::string> DoorSysWritten() {
  // Numbers come back with a blank on both sides. Texts from fixed-width fields come back padded:
  // 24 characters for the city, 13 for each phone, 12 for the password, 20 for the last date, 10
  // for the expiration and 5 for the protocol. The name, the Y and N flags and GR have no padding.
  return {"COM1:",
          " 2400 ",
          " 8 ",
          " 3 ",
          "N",
          "Y",
          "N",
          "Y",
          "N",
          "JOHN SMITH",
          "SPRINGFIELD, IL" + Spaces(9),
          "555-123-4567 ",
          "555-765-4321 ",
          "SECRET" + Spaces(6),
          " 110 ",
          " 42 ",
          "12/19/26" + Spaces(12),
          " 2700 ",
          " 45 ",
          "GR",
          " 24 ",
          "Y",
          "1,2,3",  // the list goes back whole
          " 2 ",
          "12/31/27  ",
          " 77 ",
          "Z    ",
          " 5 ",
          " 9 ",
          " 123456 ",
          " 2048000 "};
}

// Adds a line on COM2 to the PC and starts the door at once. The DoorRun base is built first, so
// pc exists when com2 is taken from it, and both lines are in place before StartOn builds the
// machine.
struct DoorSysRun : DoorRun {
  explicit DoorSysRun(const std::string& bytes, const std::string& on_disk = "DOOR.SYS")
      : com2(pc.Line(0x2F8, 3)) {
    // The code is stored for the test to check, since a fatal gtest assertion cannot be used in a
    // constructor. The configuration names DOOR.SYS whatever on_disk says, which lets a test give
    // the file another case.
    exit_code = StartOn("DOOR.SYS", on_disk, bytes);
  }
  testing::FakeLine& com2;
  int exit_code;
};

TEST(DoorSysTest, ReadsEveryLineIntoItsField) {
  DoorSysRun run(JoinLines(DoorSysLines()));
  ASSERT_EQ(run.exit_code, DoorRun::kReturned) << run.console_text();
  const CallerRecord& c = run.caller();
  EXPECT_EQ(c.CommPort, 1);
  EXPECT_EQ(c.PortSpeed, 2400);
  // The divisor is 115200 / 2400 = 48.
  EXPECT_EQ(run.com1.settings, (platform::LineSettings{48, 8, 'N', 1}));
  EXPECT_EQ(c.DataBits, 8);
  EXPECT_EQ(c.Node, 3);
  EXPECT_EQ(c.DisplayOn, -1);
  EXPECT_EQ(c.PrinterOn, 0);
  EXPECT_EQ(c.PageBellOn, -1);
  EXPECT_EQ(c.CallerAlarmOn, 0);
  EXPECT_EQ(c.UserName, "JOHN SMITH");
  EXPECT_EQ(c.FirstName, "JOHN");
  EXPECT_EQ(c.LastName, "SMITH");
  EXPECT_EQ(c.City.text(), "SPRINGFIELD, IL" + Spaces(9));
  EXPECT_EQ(c.HomePhone.text(), "555-123-4567 ");
  EXPECT_EQ(c.DataPhone.text(), "555-765-4321 ");
  EXPECT_EQ(c.Password.text(), "SECRET" + Spaces(6));
  EXPECT_EQ(c.SecurityLevel, 110);
  EXPECT_EQ(c.TimesOn, 42);
  EXPECT_EQ(c.LastDateOn.text(), "12/19/26" + Spaces(12));
  EXPECT_EQ(c.LogoffTime, 12 * 60 + 45);
  EXPECT_EQ(c.MinutesLeft, 45);
  EXPECT_EQ(c.AnsiMode, 1);
  EXPECT_EQ(c.PageLength, 24);
  EXPECT_EQ(c.ExpertFlag.text(), "Y");
  // Only the text before the first comma of "1,2,3" reaches the field, padded to 50 characters.
  // The write-back still returns the whole list.
  EXPECT_EQ(c.Conferences.text(), "1" + Spaces(49));
  EXPECT_EQ(c.ConferenceNumber, 2);
  EXPECT_EQ(c.DoorSysExpiration.text(), "12/31/27  ");
  EXPECT_EQ(c.UserRecordNumber, 77);
  EXPECT_EQ(c.DefaultProtocol.text(), "Z    ");
  EXPECT_EQ(c.Uploads, 5);
  EXPECT_EQ(c.Downloads, 9);
  EXPECT_EQ(c.DownloadBytes, 123456);
  EXPECT_EQ(c.ByteLimit, 2048000);
  EXPECT_EQ(c.StartTime, "12:00");
  EXPECT_EQ(run.door->output.CurrentForeground, 7);
}

TEST(DoorSysTest, LineRules) {
  const struct {
    const char* what;
    std::vector<std::string> lines;
    // Runs after a successful start and looks only at what the changed lines affect.
    std::function<void(DoorSysRun&)> check;
  } kCases[] = {
      {"COM0: is local, Y on line 5 changes nothing",
       With(With(DoorSysLines(), 1, "COM0:"), 5, "Y"),
       [](DoorSysRun& r) {
         EXPECT_EQ(r.caller().PortSpeed, 1);
         EXPECT_EQ(r.caller().CommPort, 0);
         EXPECT_EQ(r.PortState(), lowlevel::comm_error::kNotOpen);
       }},
      {"a locked port", With(With(DoorSysLines(), 1, "COM2:"), 5, "Y"),
       [](DoorSysRun& r) {
         EXPECT_EQ(r.caller().PortSpeed, 19200);
         EXPECT_EQ(r.caller().CommPort, 2);
         EXPECT_EQ(r.com2.settings.divisor, 6);
       }},
      {"NG is plain", With(DoorSysLines(), 20, "NG"),
       [](DoorSysRun& r) {
         EXPECT_EQ(r.caller().AnsiMode, 0);
         EXPECT_EQ(r.caller().DataBits, 8);
       }},
      {"7E is plain; the data bits come from line 3", With(DoorSysLines(), 20, "7E"),
       [](DoorSysRun& r) {
         EXPECT_EQ(r.caller().AnsiMode, 0);
         EXPECT_EQ(r.caller().DataBits, 8);
       }},
      {"seven data bits", With(DoorSysLines(), 3, "7"),
       [](DoorSysRun& r) {
         // Seven data bits bring even parity with them, where eight have none. The divisor stays
         // 48.
         EXPECT_EQ(r.com1.settings, (platform::LineSettings{48, 7, 'E', 1}));
       }},
      {"one-word name", With(DoorSysLines(), 10, "SYSOP"),
       [](DoorSysRun& r) {
         // Without a blank to split at, the one word serves as both first and last name.
         EXPECT_EQ(r.caller().FirstName, "SYSOP");
         EXPECT_EQ(r.caller().LastName, "SYSOP");
       }},
      {"three-word name", With(DoorSysLines(), 10, "JOHN VAN DOE"),
       [](DoorSysRun& r) {
         // The split is at the first blank, and all the rest is the last name.
         EXPECT_EQ(r.caller().FirstName, "JOHN");
         EXPECT_EQ(r.caller().LastName, "VAN DOE");
       }},
      {"a quoted name keeps its comma", With(DoorSysLines(), 10, "  \"SMITH, JOHN\" "),
       [](DoorSysRun& r) { EXPECT_EQ(r.caller().UserName, "SMITH, JOHN"); }},
      {"text after a number", With(DoorSysLines(), 2, "9600 BPS"),
       [](DoorSysRun& r) { EXPECT_EQ(r.caller().PortSpeed, 9600); }},
      {"values too large for their kind are held",
       With(With(With(With(DoorSysLines(), 15, "99999999999"), 16, "70000"), 28, "-40000"), 30,
            std::string(400, '9')),
       [](DoorSysRun& r) {
         // Each value stops at the limit of its field: 32 bits for the level, 16 bits for the
         // counts, so 70000 gives 32767 and -40000 gives -32768. The 400 nines exceed a double and
         // give its largest finite value, not infinity.
         EXPECT_EQ(r.caller().SecurityLevel, INT32_MAX);
         EXPECT_EQ(r.caller().TimesOn, 32767);
         EXPECT_EQ(r.caller().Uploads, -32768);
         EXPECT_EQ(r.caller().DownloadBytes, DBL_MAX);
       }},
      {"unlimited time", With(DoorSysLines(), 19, "32767"),
       [](DoorSysRun& r) {
         // The minutes are held at 1439, one short of a day. The log-off time wraps at midnight:
         // 720 + 1439 = 2159, less 1440 is 719.
         EXPECT_EQ(r.caller().LogoffTime, 719);
         EXPECT_EQ(r.caller().MinutesLeft, 1439);
       }},
      {"a whole day", With(DoorSysLines(), 19, "1440"),
       [](DoorSysRun& r) { EXPECT_EQ(r.caller().MinutesLeft, 1439); }},
      {"no time", With(DoorSysLines(), 19, "-5"),
       [](DoorSysRun& r) { EXPECT_EQ(r.caller().MinutesLeft, 0); }},
      {"10,000-character name", With(DoorSysLines(), 10, std::string(10000, 'N')),
       [](DoorSysRun& r) {
         EXPECT_EQ(r.caller().UserName, std::string(10000, 'N'));
         EXPECT_EQ(r.caller().LastName, std::string(10000, 'N'));
       }},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    // A new run for each case, with its own folder and PC, so no port or file carries over.
    DoorSysRun run(JoinLines(c.lines));
    ASSERT_EQ(run.exit_code, DoorRun::kReturned) << run.console_text();
    c.check(run);
  }
}

TEST(DoorSysTest, AShortFileReadsItsMissingLinesAsEmpty) {
  DoorSysRun run("COM0:\r\n0\r\n8\r\n1\r\nN\r\nY\r\nN\r\nY\r\nN\r\nJOHN SMITH");
  ASSERT_EQ(run.exit_code, DoorRun::kReturned) << run.console_text();
  EXPECT_EQ(run.caller().UserName, "JOHN SMITH");
  EXPECT_EQ(run.caller().City.text(), Spaces(24));
  EXPECT_EQ(run.caller().SecurityLevel, 0);
  EXPECT_EQ(run.caller().MinutesLeft, 60);  // line 19 is missing
}

TEST(DoorSysTest, ABoardThatLeavesOutLine5IsReadInItsOwnShape) {
  std::vector<std::string> lines = DoorSysLines();
  lines.erase(lines.begin() + 4);  // the rate lock
  DoorSysRun run(JoinLines(lines));
  ASSERT_EQ(run.exit_code, DoorRun::kReturned) << run.console_text();
  const CallerRecord& c = run.caller();
  EXPECT_EQ(c.UserName, "JOHN SMITH");
  EXPECT_EQ(c.City.text(), "SPRINGFIELD, IL" + Spaces(9));
  EXPECT_EQ(c.PortSpeed, 2400);
  EXPECT_EQ(c.DisplayOn, -1);
  EXPECT_EQ(c.PrinterOn, 0);
  EXPECT_EQ(c.PageBellOn, -1);
  EXPECT_EQ(c.CallerAlarmOn, 0);
  EXPECT_EQ(c.MinutesLeft, 45);
  EXPECT_EQ(c.ByteLimit, 2048000);
  // The shorter shape is accepted without a notice.
  EXPECT_EQ(run.pc.notices.lines, std::vector<std::string>{});
  std::vector<std::string> written = DoorSysWritten();
  // The write-back must not put the absent line in either, or the board would find its later lines
  // one place down.
  written.erase(written.begin() + 4);
  EXPECT_EQ(run.WrittenBack(), JoinLines(written));
}

TEST(DoorSysTest, ValuesHoldingACommaGoBackWhole) {
  std::vector<std::string> lines = DoorSysLines();
  lines[9] = "SMITH, JOHN";
  lines[26] = "\"ZMODEM, 8K\"";
  lines[29] = "1,024";
  DoorSysRun run(JoinLines(lines));
  ASSERT_EQ(run.exit_code, DoorRun::kReturned) << run.console_text();
  std::vector<std::string> written = DoorSysWritten();
  // These three replace the usual written forms: the quotes stay, the protocol is not padded to 5
  // characters, and 1,024 gets no blanks around it.
  written[9] = lines[9];
  written[26] = lines[26];
  written[29] = lines[29];
  EXPECT_EQ(run.WrittenBack(), JoinLines(written));
}

TEST(DoorSysTest, WritesThe31LinesWithTheirPaddingAndNumberForms) {
  DoorSysRun run(JoinLines(DoorSysLines()));
  ASSERT_EQ(run.exit_code, DoorRun::kReturned);
  EXPECT_EQ(run.WrittenBack(), JoinLines(DoorSysWritten()));
}

TEST(DoorSysTest, WritesWhatTheSysopChanged) {
  DoorSysRun run(JoinLines(DoorSysLines()));
  ASSERT_EQ(run.exit_code, DoorRun::kReturned);
  CallerRecord& c = run.caller();
  // The four flags are each turned to the opposite of what the file held, so a flag written from
  // the old line or to the wrong one would show.
  c.DisplayOn = 0;
  c.PrinterOn = -1;
  c.PageBellOn = 0;
  c.CallerAlarmOn = -1;
  c.City = "BERLIN";
  c.AnsiMode = 0;
  // A fraction is kept in the written number, as " 77.5 ".
  c.UserRecordNumber = 77.5f;
  // Too large for 32 bits; it must come out in plain digits, without an exponent.
  c.DownloadBytes = 12345678901.0;
  std::vector<std::string> expected = DoorSysWritten();
  expected[5] = "N";
  expected[6] = "Y";
  expected[7] = "N";
  expected[8] = "Y";
  expected[10] = "BERLIN" + Spaces(18);
  expected[19] = "NG";
  expected[25] = " 77.5 ";
  expected[29] = " 12345678901 ";
  EXPECT_EQ(run.WrittenBack(), JoinLines(expected));
}

TEST(DoorSysTest, Line20Graphics) {
  const struct {
    // Any nonzero ansi_mode gives GR, whatever the data bits, and -1 and 2 count as well as 1.
    // With zero, 7 data bits give 7E and other counts give NG.
    float ansi_mode, data_bits;
    const char* text;
  } kCases[] = {
      {1, 8, "GR"}, {1, 7, "GR"}, {2, 8, "GR"}, {-1, 7, "GR"},
      {0, 7, "7E"}, {0, 8, "NG"}, {0, 0, "NG"}, {0, 5, "NG"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(DoorSysGraphics(c.ansi_mode, c.data_bits), c.text)
        << c.ansi_mode << " " << c.data_bits;
  }
}

TEST(DoorSysTest, TheLongFormKeepsLines32To52AndLineEndsAreKept) {
  std::vector<std::string> board_lines;
  // Makes 21 lines, each with its own number, so that a lost, doubled or moved line shows in the
  // comparison.
  for (int n = 32; n <= 52; ++n)
    board_lines.push_back("BOARD LINE " + std::to_string(n));
  std::vector<std::string> long_form = DoorSysLines();
  long_form.insert(long_form.end(), board_lines.begin(), board_lines.end());
  std::vector<std::string> written = DoorSysWritten();
  written.insert(written.end(), board_lines.begin(), board_lines.end());

  // The list holds C strings; declaring end as std::string makes the comparison with "\n" below
  // one of text, not of pointers.
  for (const std::string end : {"\r\n", "\n"}) {
    SCOPED_TRACE(end == "\n" ? "LF" : "CR LF");
    DoorSysRun run(JoinLines(long_form, end));
    ASSERT_EQ(run.exit_code, DoorRun::kReturned);
    EXPECT_EQ(run.caller().UserName, "JOHN SMITH");
    EXPECT_EQ(run.caller().ByteLimit, 2048000);
    // The extra lines return unchanged behind the 31 rewritten ones, and an LF file gains no
    // carriage returns.
    EXPECT_EQ(run.WrittenBack(), JoinLines(written, end));
  }
}

TEST(DoorSysTest, ADropFileInAnotherCaseIsReadAndWrittenUnderItsOwnName) {
  DoorSysRun run(JoinLines(DoorSysLines()), "door.sys");
  ASSERT_EQ(run.exit_code, DoorRun::kReturned) << run.console_text();
  EXPECT_EQ(run.caller().UserName, "JOHN SMITH");
  EXPECT_EQ(run.WrittenBack(), JoinLines(DoorSysWritten()));
  // Just two entries: the write-back went into door.sys and made no second file called DOOR.SYS.
  // Entries sorts by character code, so the capital E comes before the small d.
  EXPECT_EQ(run.Entries(), (std::vector<std::string>{"ELECTA.CFG", "door.sys"}));
}

}  // namespace
}  // namespace electa::door
