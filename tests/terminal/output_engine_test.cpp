// The output engine: the @ code walk on both screens, colours, PrintText's steps, sending to
// the caller with its carrier check and its wait for room, and the lost carrier.
#include "terminal/output_engine.h"

#include <gtest/gtest.h>

#include <string>

#include "harness/caller_terminal.h"
#include "terminal/door_fixture.h"

namespace electa::terminal {
namespace {

using testing::CallerTerminal;
using testing::DoorFixture;
using testing::ScreenLine;

// Drives the output engine on an emulated PC and compares the bytes the caller receives with the
// characters and attributes on the local screen. Coded text is walked once for both sides, but
// colour sequences go only to an ANSI caller, and PrintText adds centring, bell and line breaks
// around that walk. The sending tests hold the fake line back to force waits for room in the
// transmit ring. The carrier tests drop DCD and expect the door to turn local, print its message
// and leave through platform::ProgramEnd.
std::string Esc(const std::string& rest) {
  return "\x1b" + rest;
}

struct CodeCase {
  const char* name;
  std::string text;
  std::string ansi_caller_gets;
  // One value serves both checks, because VisibleText has to drop exactly what the screen does not
  // show.
  std::string shown;  // on the local screen, and VisibleText's result
};

TEST(CodedTextTest, WalksTheCodeTable) {
  // After @X the first digit is the background and the second the foreground, so 1F is white on
  // blue. A missing or non-hex digit counts as 0, which is why "@X@@AB" uses up both @ signs as
  // digits. "@Xb" is taken as a local code before it can be a colour, so "@Xb0" shows just the 0.
  // Where no later @ closes a macro, the @ takes the next character with it: "A@BC" shows "AC".
  const CodeCase cases[] = {
      {"colour code", "@X0EAB", Esc("[1;33;40m") + "AB", "AB"},
      {"white on blue", "@X1FAB", Esc("[1;37;44m") + "AB", "AB"},
      {"lower-case hex digits", "@XafZ", Esc("[1;37;20m") + "Z", "Z"},
      {"non-hex digits are 0", "@XZZAB", Esc("[0;30;40m") + "AB", "AB"},
      {"digits missing at the end", "AB@X", "AB" + Esc("[0;30;40m"), "AB"},
      {"one digit at the end", "AB@XE", "AB" + Esc("[0;30;24m"), "AB"},
      {"colour wins over @@", "@X@@AB", Esc("[0;30;40m") + "AB", "AB"},
      {"@Xb wins over a colour", "@Xb0", "0", "0"},
      {"local-only codes send nothing", "A@XiB@XnC", "ABC", "ABC"},
      {"@@ shows nothing", "A@@B", "AB", "AB"},
      {"lone @ drops the next character", "A@BC", "AC", "AC"},
      {"lone @ at the end", "AB@", "AB", "AB"},
      {"lower-case x is no code", "@xyz", "yz", "yz"},
      {"macro", "@USER@ here", "JOHN SMITH here", "JOHN SMITH here"},
      {"unknown macro is empty", "@user@!", "!", "!"},
      {"a macro ends at the next @", "@NOSUCH@X0E", "X0E", "X0E"},
  };
  for (const CodeCase& c : cases) {
    SCOPED_TRACE(c.name);
    DoorFixture f;
    f.OpenRemote();
    EmitCodedText(f.door, c.text);
    EXPECT_EQ(f.TakeReceived(), c.ansi_caller_gets);
    EXPECT_EQ(f.Row(1), ScreenLine(c.shown));
    EXPECT_EQ(VisibleText(f.door, c.text), c.shown);
  }
}

// Without ANSI the colour codes are still carried out locally and recorded; only the sequences to
// the caller are left out.
TEST(CodedTextTest, PlainCallerGetsOnlyTheCharactersAndTheLocalScreenTheColour) {
  DoorFixture f;
  f.OpenRemote(/*ansi=*/false);
  EmitCodedText(f.door, "@X0EAB@X07C");
  EXPECT_EQ(f.TakeReceived(), "ABC");
  EXPECT_EQ(f.Row(1), ScreenLine("ABC"));
  EXPECT_EQ(f.Attributes(1).substr(0, 3), "\x0E\x0E\x07");
  EXPECT_EQ(f.door.output.CurrentForeground, 7);
}

TEST(CodedTextTest, LocalOnlyCodesLeaveTheRecordedColoursAlone) {
  DoorFixture f;
  f.OpenRemote();
  // Yellow on blue; then blinking, inverse, and normal again.
  EmitCodedText(f.door, "@X1EA@XbB@XiC@XnD");
  EXPECT_EQ(f.TakeReceived(), Esc("[1;33;44m") + "ABCD");
  // Blinking adds 0x80 to 0x1E and gives 0x9E. Inverse gives 0xE1, the recorded 0x1E with its
  // halves swapped; swapping the blinking 0x9E would have given 0xE9. So each code starts from the
  // recorded colours, not from the attribute before it.
  EXPECT_EQ(f.Attributes(1).substr(0, 4), "\x1E\x9E\xE1\x1E");
  EXPECT_EQ(f.door.output.CurrentForeground, 14);
  EXPECT_EQ(f.door.output.CurrentBackground, 1);
}

TEST(CodedTextTest, TheCallersTerminalShowsTheColours) {
  DoorFixture f;
  f.OpenRemote();
  std::string text = "@X0EHi@X07 there";
  PrintText(f.door, text, 0, 1, 7);
  CallerTerminal terminal;
  terminal.Feed(f.TakeReceived());
  EXPECT_EQ(terminal.Row(1), "Hi there");
  EXPECT_TRUE(terminal.Bold(1, 1));
  EXPECT_EQ(terminal.Foreground(1, 2), 3);  // yellow: bold brown
  // Column 4 is the t of "there"; the blank in column 3 already follows the @X07 code.
  EXPECT_FALSE(terminal.Bold(1, 4));
  EXPECT_EQ(terminal.Foreground(1, 4), 7);
  EXPECT_EQ(terminal.Background(1, 4), 0);
  // CursorPos() counts from 0, unlike Row(), so row 1 is the second line.
  EXPECT_EQ(terminal.CursorPos().row, 1);  // after the line break
  EXPECT_EQ(terminal.CursorPos().col, 0);
}

TEST(AnsiColorSequenceTest, MapsPcColoursToAnsiNumbers) {
  struct Case {
    float foreground, background;
    std::string sequence;
  };
  // PC and ANSI numbers swap red with blue and brown with cyan: 4 becomes 1 and 6 becomes 3. A
  // foreground from 8 up is sent as bold with 8 taken off, so 14 is bold 6 and comes out as 1;33.
  // Backgrounds 0 to 7 land on 40 to 47, while 9 is not mapped and comes out as 9 + 10 = 19.
  const Case cases[] = {
      {14, 0, Esc("[1;33;40m")}, {7, 1, Esc("[0;37;44m")},  {15, 1, Esc("[1;37;44m")},
      {0, 0, Esc("[0;30;40m")},  {4, 2, Esc("[0;31;42m")},  {9, 6, Esc("[1;34;43m")},
      {3, 5, Esc("[0;36;45m")},  {10, 9, Esc("[1;32;19m")},  // a background above 7 passes
      {23, 0, Esc("[1;15;40m")},  // so does a blinking foreground, less 8
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AnsiColorSequence(c.foreground, c.background), c.sequence)
        << c.foreground << " on " << c.background;
  }
}

TEST(SetColorTest, KeepColorSendsAndChangesNothing) {
  DoorFixture f;
  f.OpenRemote();
  std::string sequence = "as passed";
  SetColor(f.door, sequence, 14, 1);
  // The first call may have rewritten the string, so it is set again before the call under test.
  sequence = "as passed";
  SetColor(f.door, sequence, kKeepColor, 0);
  EXPECT_EQ(sequence, "as passed");
  EXPECT_EQ(f.door.output.CurrentForeground, 14);
  EXPECT_EQ(f.door.output.CurrentBackground, 1);

  std::string text = "AB";
  PrintText(f.door, text, 0, 0, kKeepColor);
  // The exact match also shows that SetColor above only recorded its colours: a sequence it had
  // sent itself would stand before the AB.
  EXPECT_EQ(f.TakeReceived(), "AB");
  EXPECT_EQ(f.Attributes(1).substr(0, 2), "\x1E\x1E");
}

TEST(PrintTextTest, ColourTextBellAndLineBreaksInThatOrder) {
  struct Case {
    const char* name;
    float beep_after, page_bell, line_breaks;
    std::string tail;  // after the colour sequence
    bool speaker_sounds;
    int cursor_row;
  };
  // The bell needs both a beep-after of exactly 1 and the page bell on. The count of 1.5 gives one
  // break, since the half left over is less than a whole one. The cursor ends on row 1 plus the
  // breaks made.
  const Case cases[] = {
      {"plain", 0, -1, 1, "Hello\r\n", false, 2},
      {"bell with the page bell on", 1, -1, 1, "Hello\a\r\n", true, 2},
      {"bell with the page bell off", 1, 0, 0, "Hello\a", false, 1},
      {"beep-after other than 1", 2, -1, 0, "Hello", false, 1},
      {"two line breaks", 0, 0, 2, "Hello\r\n\r\n", false, 3},
      {"a fraction of a line break counts down", 0, 0, 1.5, "Hello\r\n", false, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DoorFixture f;
    f.OpenRemote();
    f.door.caller.PageBellOn = c.page_bell;
    std::string text = "Hello";
    PrintText(f.door, text, c.beep_after, c.line_breaks, 14);
    EXPECT_EQ(f.TakeReceived(), Esc("[1;33;40m") + c.tail);
    EXPECT_EQ(!f.pc.speaker.tones.empty(), c.speaker_sounds);
    EXPECT_EQ(f.Row(1), ScreenLine("Hello"));
    EXPECT_EQ(f.Cursor().first, c.cursor_row);
    EXPECT_EQ(f.Attribute(1, 1), 0x0E);
  }
}

// The indentation is the pending column less the cursor column: 30 - 1 = 29 and 30 - 10 = 20. A
// cursor at or past column 30 gets none, so from column 35 the text starts at 35. The request is
// cleared after one use.
TEST(PrintTextTest, PendingCentringIsStoredBackIntoTheVariable) {
  struct Case {
    int cursor_column;
    int spaces;
  };
  for (const Case& c : {Case{1, 29}, Case{10, 20}, Case{30, 0}, Case{35, 0}}) {
    SCOPED_TRACE(c.cursor_column);
    DoorFixture f;
    f.Locate(1, c.cursor_column);
    f.door.output.PendingCentreColumn = 30;
    std::string text = "Hello";
    PrintText(f.door, text, 0, 1, 7);
    EXPECT_EQ(text, std::string(size_t(c.spaces), ' ') + "Hello");
    EXPECT_EQ(f.door.output.PendingCentreColumn, 0);
    EXPECT_EQ(f.Row(1), ScreenLine("Hello", c.cursor_column + c.spaces));
  }
}

// The second print finds no pending request, but the variable already holds its 29 blanks, so both
// lines start in column 30 and the indentation is not doubled.
TEST(PrintTextTest, ACentredVariableKeepsItsIndentationWhenPrintedAgain) {
  DoorFixture f;
  f.OpenRemote();
  f.door.output.PendingCentreColumn = 30;
  std::string text = "Hello";
  PrintText(f.door, text, 0, 1, 7);
  PrintText(f.door, text, 0, 1, 7);
  EXPECT_EQ(f.Row(1), ScreenLine("Hello", 30));
  EXPECT_EQ(f.Row(2), ScreenLine("Hello", 30));
  CallerTerminal terminal;
  terminal.Feed(f.TakeReceived());
  EXPECT_EQ(terminal.Row(1), std::string(29, ' ') + "Hello");
  EXPECT_EQ(terminal.Row(2), std::string(29, ' ') + "Hello");
}

// A text of `n` bytes that shows where each byte belongs.
std::string Pattern(size_t n) {
  std::string text;
  for (size_t i = 0; i < n; ++i)
    text.push_back(char('A' + i % 26));
  return text;
}

// The line takes only so many bytes each time the door waits.
void SlowLine(DoorFixture& f, size_t bytes_per_wait) {
  f.caller.accept_limit = 0;
  // Room appears only when the door really waits, so a sender that never waits gets nothing
  // through. The byte count is captured by value because the hook outlives this call; the fixture
  // has to outlive the hook. DoorEvents uses the same hook, so the two cannot be combined.
  f.pc.waiter.on_wait = [&f, bytes_per_wait] { f.caller.accept_limit += bytes_per_wait; };
  // A door that waits for ever fails the test instead of hanging it.
  f.pc.waiter.give_up_at = f.pc.clock.Now() + 3600'000'000LL;
}

// The line takes nothing and the driver's ring is filled to the last byte; returns the
// bytes sent.
std::string FillTransmitRing(DoorFixture& f) {
  f.caller.accept_limit = 0;
  std::string sent(size_t(kTransmitLimit), 'x');
  SendRemote(f.door, sent);
  // Bytes may already have left the ring for the port, so the first send can leave it short of the
  // limit. The second send adds just the difference; a longer one would wait on a line that takes
  // nothing.
  const std::string top_up(size_t(kTransmitLimit - f.Pending()), 'y');
  SendRemote(f.door, top_up);
  EXPECT_EQ(f.Pending(), kTransmitLimit);
  return sent + top_up;
}

TEST(SendRemoteTest, ATextLongerThanTheTransmitLimitArrivesWholeAndInOrder) {
  DoorFixture f;
  f.OpenRemote();
  SlowLine(f, 700);
  const std::string text = Pattern(10'000);
  SendRemote(f.door, text);
  // Lifts the limit so that TakeReceived() can drain what is still in the ring.
  f.caller.accept_limit = SIZE_MAX;
  EXPECT_EQ(f.TakeReceived(), text);
}

TEST(SendRemoteTest, PlainCharactersWaitForRoomRatherThanGetLost) {
  DoorFixture f;
  f.OpenRemote(/*ansi=*/false);
  const std::string backlog = FillTransmitRing(f);
  // The slow line starts only after the ring is full, so the very first character has to wait for
  // room.
  SlowLine(f, 100);
  EmitCodedText(f.door, "ABC");
  f.caller.accept_limit = SIZE_MAX;
  f.TakeReceived();
  EXPECT_EQ(f.caller.received, backlog + "ABC");
}

TEST(SendRemoteTest, ACallerWhoHangsUpWhileTheLineIsHeldEndsTheWait) {
  DoorFixture f;
  f.OpenRemote();
  FillTransmitRing(f);
  f.pc.waiter.give_up_at = f.pc.clock.Now() + 3600'000'000LL;
  // DCD falls only once SendRemote is already waiting, so the carrier has to be checked inside the
  // wait and not just before it.
  f.pc.waiter.on_wait = [&f] { f.caller.inputs.dcd = false; };
  EXPECT_THROW(SendRemote(f.door, "more"), platform::ProgramEnd);
  EXPECT_TRUE(f.door.local());
  EXPECT_NE(f.Row(2).find("Carrier Dropped..."), std::string::npos);
}

// Being local is decided by the caller record, not by the port: even with COM1 open nothing is
// sent, the carrier counts as present, and the bell still sounds on the PC's speaker.
TEST(LocalCallTest, NothingGoesToThePort) {
  DoorFixture f;
  f.OpenRemote();
  f.MakeLocal();  // as after a lost carrier: the port is still open
  f.door.caller.PageBellOn = -1;
  std::string text = "@X0EHello @USER@";
  PrintText(f.door, text, 1, 2, 7);
  SendRemote(f.door, "direct");
  NewLines(f.door, 1);
  EXPECT_EQ(f.caller.received, "");
  EXPECT_EQ(CarrierPresent(f.door), 1);
  EXPECT_EQ(f.Row(1), ScreenLine("Hello JOHN SMITH"));
  EXPECT_EQ(f.Attribute(1, 1), 0x0E);
  EXPECT_FALSE(f.pc.speaker.tones.empty());
}

TEST(CarrierTest, CarrierPresentIsCarrierDetect) {
  struct Case {
    const char* name;
    bool remote, open_port, dcd;
    float present;
  };
  const Case cases[] = {
      {"local", false, false, false, 1},
      {"carrier", true, true, true, 1},
      {"no carrier", true, true, false, 0},
      {"the driver call fails", true, false, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DoorFixture f;
    f.caller.inputs.dcd = c.dcd;
    if (c.open_port) f.OpenRemote();
    // Marks the call as remote without opening the port, so the driver reports an error; that
    // counts as no carrier although DCD is on.
    if (c.remote && !c.open_port) {
      f.door.caller.PortSpeed = 2400;
      f.door.caller.CommPort = 1;
    }
    f.machine.Pump();
    EXPECT_EQ(CarrierPresent(f.door), c.present);
  }
}

TEST(CarrierTest, ALostCarrierClosesTheDoorAfterTheText) {
  DoorFixture f;
  f.OpenRemote();
  bool closed_as_local = false;
  // The door has to be local before the closing hook runs, so that output from the hook does not
  // go to the dead line.
  f.door.closing = [&closed_as_local](Door& door) { closed_as_local = door.local(); };
  f.caller.inputs.dcd = false;
  f.machine.Pump();
  // The text has no colour code, so "Hi" reaches the local screen before the lost carrier ends the
  // door.
  EXPECT_THROW(EmitCodedText(f.door, "Hi"), platform::ProgramEnd);
  EXPECT_TRUE(closed_as_local);
  EXPECT_EQ(f.Row(1), ScreenLine("Hi"));
  EXPECT_EQ(f.Row(2), ScreenLine("Carrier Dropped..."));
  EXPECT_EQ(f.Attribute(2, 1), 0x0C);
}

TEST(CarrierTest, SendRemoteChecksTheCarrierBeforeSending) {
  DoorFixture f;
  f.OpenRemote();
  f.caller.inputs.dcd = false;
  f.machine.Pump();
  std::string text = "Hi";
  // PrintText sends its colour sequence first, and that send meets the missing carrier, so here
  // the text does not even reach the local screen and row 1 stays blank.
  EXPECT_THROW(PrintText(f.door, text, 0, 1, 14), platform::ProgramEnd);
  EXPECT_EQ(f.TakeReceived(), "");
  EXPECT_EQ(f.Row(1), ScreenLine(""));
  EXPECT_EQ(f.Row(2), ScreenLine("Carrier Dropped..."));
}

}  // namespace
}  // namespace electa::terminal
