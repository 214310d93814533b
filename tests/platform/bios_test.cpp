// The BIOS: its data area at power-on, the default hardware routines, the timer tick, and
// the video, system, keyboard and time-of-day services, each through its INT.
#include "platform/bios.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "harness/fakes.h"
#include "platform/keyboard.h"
#include "platform/video.h"

namespace electa::platform {
namespace {

using testing::TestPc;

// The registers go in as a local copy and the same object comes back, so a test reads results and
// the carry and zero flags from the return value. Registers not named here keep their default
// values.
Registers Call(Machine& machine, uint8_t n, uint16_t ax, uint16_t bx = 0, uint16_t cx = 0,
               uint16_t dx = 0) {
  Registers regs;
  regs.ax = ax, regs.bx = bx, regs.cx = cx, regs.dx = dx;
  machine.Int(n, regs);
  return regs;
}

// Build has to run before the other helpers, since they reach the machine through pc_. Tests that
// compare several configurations make a local TestPc for each case instead, so no state carries
// over from one case to the next.
class BiosTest : public ::testing::Test {
 protected:
  Machine& Build(MachineConfig config = {}) { return pc_.Build(std::move(config)); }
  Machine& machine() { return *pc_.machine; }
  Registers VideoCall(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
    return Call(machine(), 0x10, ax, bx, cx, dx);
  }
  // A page takes 4096 bytes and a cell two, character first. Row 24, column 79 of page 0 is (1920
  // + 79) * 2 = 3998 bytes in, at B8F9Eh; page 1 begins at B9000h. The base is the colour segment,
  // so this does not fit a monochrome machine. Nothing is range-checked: column 80 is column 0 of
  // the next row.
  uint32_t CellAt(int page, int row, int col) const {
    return 0xB8000 + uint32_t(page) * 4096 + uint32_t(row * 80 + col) * 2;
  }
  uint16_t Cell(int row, int col, int page = 0) {
    return machine().memory().Read16(CellAt(page, row, col));
  }
  void SetCell(int row, int col, uint16_t cell, int page = 0) {
    machine().memory().Write16(CellAt(page, row, col), cell);
  }
  // Every cell different: the character names the column, the attribute the row.
  static uint16_t Pattern(int row, int col) { return uint16_t(((row + 1) << 8) | (0x30 + col)); }
  // Characters run from 30h to 7Fh and attributes from 01h to 19h, so no pattern cell can be
  // mistaken for a blank, whose character is 20h. Row 1, column 5 holds 0235h.
  void FillPattern(int page = 0) {
    for (int row = 0; row < 25; ++row) {
      for (int col = 0; col < 80; ++col)
        SetCell(row, col, Pattern(row, col), page);
    }
  }
  // Joins a register pair whose high byte has the lower index: 01h and 9Ah give 019Ah, cell 410.
  // It asks the adapter directly and not through the ports, so the test does no port access of its
  // own here.
  uint16_t CrtcWord(uint8_t high_index) {
    return uint16_t((machine().video().crtc(high_index) << 8) |
                    machine().video().crtc(uint8_t(high_index + 1)));
  }
  // Hooks a vector with a routine that counts its calls.
  int& CountCalls(uint8_t vector, std::function<void()> also = {}) {
    // Each counter has its own allocation because the routine keeps a pointer to it and the caller
    // a reference. Both stay good when a later call makes the vector grow, which would not hold
    // for plain ints stored in it.
    counters_.push_back(std::make_unique<int>(0));
    int* count = counters_.back().get();
    // The new routine replaces the old one and does not call it. When the vector belongs to a
    // hardware line, the extra action must therefore send the end of interrupt itself.
    machine().SetVector(vector, machine().InstallRoutine([count, also](Registers&) {
      ++*count;
      if (also) also();
    }));
    return *count;
  }

  TestPc pc_;
  std::vector<std::unique_ptr<int>> counters_;
};

// ---- Power-on state -------------------------------------------------------------------

TEST_F(BiosTest, DataAreaDescribesTheAdapter) {
  struct Case {
    bool monochrome;
    uint16_t equipment_video, segment, crtc_base, cursor_shape;
    uint8_t mode;
  };
  for (const Case& c :
       {Case{false, 0x20, 0xB800, 0x3D4, 0x0607, 3}, Case{true, 0x30, 0xB000, 0x3B4, 0x0B0C, 7}}) {
    SCOPED_TRACE(c.monochrome ? "monochrome" : "colour");
    TestPc pc;
    // Both serial lines are attached before Build, and the equipment word must then show 2 in the
    // three-bit field that starts at bit 9.
    pc.Line(0x3F8, 4);
    pc.Line(0x2F8, 3);
    MachineConfig config;
    config.monochrome = c.monochrome;
    Machine& m = pc.Build(config);
    const Memory& memory = m.memory();
    const uint16_t equipment = memory.Read16(bda::kEquipment);
    EXPECT_EQ(equipment & 0x30, c.equipment_video);
    EXPECT_EQ((equipment >> 9) & 7, 2) << "the machine's serial count is kept";
    EXPECT_EQ(Call(m, 0x11, 0).ax, equipment);
    EXPECT_EQ(Call(m, 0x12, 0).ax, 640);
    EXPECT_EQ(m.video().segment(), c.segment);
    EXPECT_EQ(memory.Read16(bda::kCrtcBase), c.crtc_base);
    EXPECT_EQ(memory.Read8(bda::kVideoMode), c.mode);
    EXPECT_EQ(memory.Read16(bda::kColumns), 80);
    EXPECT_EQ(memory.Read16(bda::kPageSize), 4096);
    EXPECT_EQ(memory.Read8(bda::kRows), 24);
    EXPECT_EQ(memory.Read8(bda::kActivePage), 0);
    EXPECT_EQ(memory.Read16(bda::kCursorShape), c.cursor_shape);
    // The shape word holds the start line in its high byte and the end line in its low byte, so
    // 0607h puts 6 in this register.
    EXPECT_EQ(m.video().crtc(crtc_register::kCursorStart), c.cursor_shape >> 8);
    EXPECT_TRUE(m.video().cursor_visible());
    // The screen starts blank in the normal attribute, not as zero bytes.
    const uint32_t screen = uint32_t(c.segment) << 4;
    EXPECT_EQ(memory.Read16(screen), 0x0720);
    // The last cell of the page: (25 * 80 - 1) * 2 = 3998.
    EXPECT_EQ(memory.Read16(screen + 3998), 0x0720);
  }
}

// An interrupt that nobody claimed must still be ended, or the controller would hold back
// every line of lower priority for good.
TEST_F(BiosTest, UnclaimedHardwareInterruptsAreEnded) {
  for (int line : {1, 3, 5, 6, 8, 9, 12, 15}) {
    SCOPED_TRACE("line " + std::to_string(line));
    TestPc pc;
    Machine& m = pc.Build();
    // A zero mask lets every line of that controller through; 21h belongs to the master and A1h to
    // the slave.
    m.Out(0x21, 0x00);
    m.Out(0xA1, 0x00);
    m.SetIrqLine(line, true);
    m.SetIrqLine(line, false);
    m.Pump();
    EXPECT_EQ(m.pic().master().isr(), 0);
    EXPECT_EQ(m.pic().slave().isr(), 0);
    // The lowest-priority line still gets through afterwards.
    int seen = 0;
    m.SetVector(0x0F, m.InstallRoutine([&](Registers&) {
      ++seen;
      m.Out(0x20, 0x20);
    }));
    m.SetIrqLine(7, true);
    m.Pump();
    EXPECT_EQ(seen, 1);
  }
}

TEST_F(BiosTest, LineNineIsHandedOnToTheLineTwoVector) {
  Machine& m = Build();
  m.Out(0xA1, 0x00);
  int& calls = CountCalls(0x0A, [&] { m.Out(0x20, 0x20); });
  m.SetIrqLine(9, true);
  m.Pump();
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(m.pic().master().isr(), 0);
  EXPECT_EQ(m.pic().slave().isr(), 0);
}

// ---- Timer tick and time of day -------------------------------------------------------

TEST_F(BiosTest, TickCountStartsFromTheTimeOfDayAndCountsEachTick) {
  pc_.clock.Set(FromCivil(2026, 12, 20, 12, 0, 0));
  Machine& m = Build();
  // 43200 s at 1193182/65536 Hz.
  EXPECT_EQ(m.memory().Read32(bda::kTickCount), 786521u);

  // The flag starts true and can only turn false, so a single tick outside service is remembered.
  // It would also stay true if the hook never ran, which is why the call count is checked too.
  bool timer_in_service_during_1ch = true;
  int& calls = CountCalls(
      0x1C, [&] { timer_in_service_during_1ch &= (m.pic().master().isr() & 0x01) != 0; });
  // One second is 18.2 tick periods, so 18 ticks are due and the fraction is still pending.
  pc_.clock.AdvanceSeconds(1.0);
  m.Pump();
  EXPECT_EQ(m.ticks_delivered(), 18u);
  EXPECT_EQ(calls, 18);
  EXPECT_TRUE(timer_in_service_during_1ch) << "INT 1Ch runs before the end of interrupt";
  EXPECT_EQ(m.pic().master().isr(), 0);
  const Registers r = Call(m, 0x1A, 0x0000);
  EXPECT_EQ((uint32_t(r.cx) << 16) | r.dx, 786521u + 18);
  EXPECT_EQ(r.Al(), 0);
}

TEST_F(BiosTest, TickCountRollsOverAtMidnightAndTheFlagIsClearedByTheRead) {
  // The offset is in microseconds, giving 23:59:59.95. Converted directly that is about tick
  // 1573041.8, beyond the 1573040 ticks (1800B0h) of a BIOS day, so the starting count has to be
  // capped.
  pc_.clock.Set(FromCivil(2026, 12, 20, 23, 59, 59) + 950'000);
  Machine& m = Build();
  EXPECT_EQ(m.memory().Read32(bda::kTickCount), BiosTimer::kTicksPerDay - 1)
      << "the day's last fraction of a second is held on the BIOS's last tick";

  // 0.12 s is about 2.2 tick periods: the first tick takes the count from the last of the day to
  // 0, the second to 1.
  pc_.clock.AdvanceSeconds(0.12);  // two ticks
  m.Pump();
  Registers r = Call(m, 0x1A, 0x0000);
  EXPECT_EQ((uint32_t(r.cx) << 16) | r.dx, 1u);
  EXPECT_EQ(r.Al(), 1) << "midnight passed";
  EXPECT_EQ(Call(m, 0x1A, 0x0000).Al(), 0) << "the read cleared the flag";

  // Setting the count also clears the flag.
  m.memory().Write8(bda::kMidnightFlag, 1);
  // Function 1 takes the count in CX:DX, here 00123456h. The flag was set by hand just before, so
  // a later AL of 0 can only come from this call.
  Call(m, 0x1A, 0x0100, 0, 0x0012, 0x3456);
  r = Call(m, 0x1A, 0x0000);
  EXPECT_EQ(r.cx, 0x0012);
  EXPECT_EQ(r.dx, 0x3456);
  EXPECT_EQ(r.Al(), 0);
}

// The ticks that came due while the program waited reach the count the same whoever serves
// them: the BIOS's own routines, a program's INT 1Ch, or a program's INT 08h that passes each
// tick on to the BIOS; across midnight too. A program's routine sees every one of them.
TEST_F(BiosTest, TicksOwedFromAWaitCountAlikeWhoeverServesThem) {
  enum class Server { kBios, kUserTick, kTimerChain };
  // What one run leaves behind, for comparison with the others. The field seen stays 0 for the
  // BIOS-only run, which hooks nothing.
  struct Outcome {
    uint64_t delivered;
    uint32_t count;
    uint8_t midnight;
    int seen;
  };
  // Each run builds its own machine at the same clock time, so differences in the outcome come
  // from who serves the ticks.
  auto run = [](Server server) {
    TestPc pc;
    // 23:59:58.5, a second and a half before midnight, so the waits below carry the count across
    // it.
    pc.clock.Set(FromCivil(2026, 12, 20, 23, 59, 58) + 500'000);
    Machine& m = pc.Build();
    const uint32_t start = m.memory().Read32(bda::kTickCount);
    int seen = 0;
    if (server == Server::kUserTick) {
      m.SetVector(0x1C, m.InstallRoutine([&](Registers&) { ++seen; }));
    } else if (server == Server::kTimerChain) {
      const FarPtr bios = m.GetVector(0x08);
      // The old vector is captured by value because it is local to this branch and gone by the
      // time a tick arrives. The counter and the machine live until the run returns, so references
      // do for them.
      m.SetVector(0x08, m.InstallRoutine([&, bios](Registers& r) {
        ++seen;
        // The BIOS routine does the counting and ends the interrupt; the hook must pass on each
        // tick exactly once and send no end of interrupt of its own.
        m.CallRoutine(bios, r);
      }));
    }
    const uint64_t ticks = m.ticks_delivered(), waits = m.host_waits();
    // The loop is bounded by host waits and not by polls, because a wait comes only after a number
    // of idle polls.
    while (m.host_waits() < waits + 3)
      m.IdlePoll();
    const uint64_t delivered = m.ticks_delivered() - ticks;
    // Subtracting one day's ticks is right only if the run crosses midnight exactly once. The
    // delivered figure is a difference, so ticks from before the start reading do not enter it.
    EXPECT_EQ(m.memory().Read32(bda::kTickCount), start + delivered - BiosTimer::kTicksPerDay)
        << "every tick counted, midnight once";
    return Outcome{delivered, m.memory().Read32(bda::kTickCount),
                   m.memory().Read8(bda::kMidnightFlag), seen};
  };
  const Outcome bios = run(Server::kBios);
  EXPECT_GE(bios.delivered, 2u * 18) << "two whole seconds and the half before them";
  EXPECT_EQ(bios.midnight, 1);
  for (const Server server : {Server::kUserTick, Server::kTimerChain}) {
    const Outcome other = run(server);
    EXPECT_EQ(other.delivered, bios.delivered) << int(server);
    EXPECT_EQ(other.count, bios.count) << int(server);
    EXPECT_EQ(other.midnight, 1) << int(server);
    EXPECT_EQ(uint64_t(other.seen), other.delivered) << "each tick, one by one: " << int(server);
  }
}

// ---- INT 10h --------------------------------------------------------------------------

struct ScrollCase {
  const char* name;
  uint8_t function;  // 06h up, 07h down
  uint8_t lines;
  // Zero-based corners, both included in the rectangle.
  int top, left, bottom, right;
};

TEST_F(BiosTest, ScrollMovesOnlyTheRectangleAndFillsWithTheAttribute) {
  const ScrollCase cases[] = {
      {"up one line", 0x06, 1, 3, 10, 8, 20},
      {"up three lines", 0x06, 3, 0, 0, 9, 79},
      {"down two lines", 0x07, 2, 5, 40, 12, 79},
      {"up, the count 0 clears", 0x06, 0, 2, 2, 6, 6},
      {"down, more lines than rows clears", 0x07, 30, 20, 0, 24, 79},
      {"single cell", 0x06, 1, 24, 79, 24, 79},
      {"whole screen", 0x06, 1, 0, 0, 24, 79},
  };
  Build();
  constexpr uint8_t kFill = 0x4E;
  for (const ScrollCase& c : cases) {
    SCOPED_TRACE(c.name);
    FillPattern();
    // The fill attribute travels in BH, the top left corner in CX and the bottom right in DX, each
    // with the row in the high byte.
    VideoCall(Registers::Word(c.function, c.lines), kFill << 8,
              Registers::Word(uint8_t(c.top), uint8_t(c.left)),
              Registers::Word(uint8_t(c.bottom), uint8_t(c.right)));
    const int height = c.bottom - c.top + 1;
    // A count of 0 or one above the height clears the whole rectangle. Thirty lines down in rows
    // 20 to 24 becomes 5, so no row finds a source inside the rectangle.
    const int n = c.lines == 0 || c.lines > height ? height : c.lines;
    int wrong = 0;
    for (int row = 0; row < 25; ++row) {
      for (int col = 0; col < 80; ++col) {
        uint16_t expected = Pattern(row, col);
        if (row >= c.top && row <= c.bottom && col >= c.left && col <= c.right) {
          // Works backwards from each target cell to the one it was copied from. Two lines down in
          // rows 5 to 12: row 7 takes row 5, while rows 5 and 6 would need rows 3 and 4, outside
          // the rectangle, and get the fill.
          const int source = c.function == 0x06 ? row + n : row - n;
          expected = source >= c.top && source <= c.bottom ? Pattern(source, col)
                                                           : uint16_t((kFill << 8) | ' ');
        }
        // Mismatches are all counted but just the first five are printed, so a broken scroll does
        // not flood the log with up to 2000 lines.
        if (Cell(row, col) != expected && wrong++ < 5) {
          ADD_FAILURE() << "cell " << row << "," << col << ": " << std::hex << Cell(row, col)
                        << " instead of " << expected;
        }
      }
    }
    EXPECT_EQ(wrong, 0);
  }
}

TEST_F(BiosTest, ScrollActsOnTheActivePageAndHoldsTheCornerToTheScreen) {
  Build();
  FillPattern(0);
  FillPattern(1);
  VideoCall(0x0501);                          // page 1 shown
  // The call names no page, so the page shown decides which memory is cleared. Corner FFh,FFh has
  // to be cut to row 24, column 79; taken as it stands it would run on into page 2.
  VideoCall(0x0600, 0x1700, 0x0000, 0xFFFF);  // clear, corner beyond the screen
  EXPECT_EQ(Cell(0, 0, 1), 0x1720);
  EXPECT_EQ(Cell(24, 79, 1), 0x1720);
  EXPECT_EQ(Cell(0, 0, 2), 0x0720) << "nothing past the page";
  EXPECT_EQ(Cell(12, 40, 0), Pattern(12, 40)) << "page 0 untouched";
}

TEST_F(BiosTest, SetCursorPositionReachesTheDataAreaAndOnTheActivePageTheController) {
  Machine& m = Build();
  VideoCall(0x0200, 0x0000, 0, Registers::Word(5, 10));
  EXPECT_EQ(m.memory().Read16(bda::kCursorPositions), 0x050A);
  // The controller counts cells from the start of video memory, not rows and columns: 410 here.
  EXPECT_EQ(CrtcWord(crtc_register::kCursorLocationHigh), 5 * 80 + 10);
  EXPECT_EQ(m.video().cursor_row(), 5);
  EXPECT_EQ(m.video().cursor_col(), 10);

  // Another page keeps its own cursor without moving the one shown.
  VideoCall(0x0200, 0x0200, 0, Registers::Word(20, 3));
  // The data area keeps one word per page, row in the high byte, so page 2 lies 4 bytes in and
  // 1403h means row 20, column 3.
  EXPECT_EQ(m.memory().Read16(bda::kCursorPositions + 4), 0x1403);
  EXPECT_EQ(CrtcWord(crtc_register::kCursorLocationHigh), 5 * 80 + 10);

  Registers r = VideoCall(0x0300, 0x0200);
  EXPECT_EQ(r.dx, 0x1403);
  EXPECT_EQ(r.cx, 0x0607);

  // Showing that page moves the start address and the cursor to it.
  m.memory().Write8(CellAt(2, 0, 0), 'Q');
  VideoCall(0x0502);
  EXPECT_EQ(m.memory().Read8(bda::kActivePage), 2);
  EXPECT_EQ(m.memory().Read16(bda::kPageStart), 2 * 4096);
  // The data area gives the page start in bytes, 8192, while the controller takes it in two-byte
  // cells, 4096.
  EXPECT_EQ(m.video().start_address(), 2 * 2048);
  EXPECT_EQ(m.video().Image().cells[0], 'Q');
  EXPECT_EQ(m.video().cursor_row(), 20);
  EXPECT_EQ(m.video().cursor_col(), 3);
  r = VideoCall(0x0F00);
  EXPECT_EQ(r.Bh(), 2);
}

// The controller's ports as the BIOS drives them, noted on the way to the adapter.
struct CrtcPorts : PortDevice {
  // Claims the index port and the data port after it. The machine is handed a pointer to this
  // object, so it must stay alive for as long as those ports are used.
  CrtcPorts(Machine& m, uint16_t base) : machine(m) { machine.MapPorts(base, 2, this); }
  uint8_t In(uint16_t) override { return 0xFF; }
  void Out(uint16_t port, uint8_t value) override {
    // The interrupt state is sampled at the moment of the write; after the INT has returned it
    // could no longer be seen.
    outs.push_back({port, value, machine.interrupts_enabled()});
  }
  struct Write {
    uint16_t port;
    uint8_t value;
    bool interrupts_enabled;
    bool operator==(const Write&) const = default;
  };
  Machine& machine;
  std::vector<Write> outs;
};

TEST_F(BiosTest, CursorReachesTheControllerNamedInTheDataArea) {
  Machine& m = Build();
  // On the adapter's own controller the index register is left at the last register set,
  // as after the OUTs.
  VideoCall(0x0200, 0, 0, Registers::Word(3, 4));
  EXPECT_EQ(m.In(0x3D4), crtc_register::kCursorLocationLow);
  // Cell 244 fits in one byte, so the low register holds the whole position, F4h.
  EXPECT_EQ(m.In(0x3D5), uint8_t(3 * 80 + 4));

  // A program that moved the controller's base in the data area has the BIOS write there,
  // with interrupts off as INT 10h runs; the adapter's own registers stay as they were.
  CrtcPorts ports(m, 0x3C0);
  m.memory().Write16(bda::kCrtcBase, 0x3C0);
  VideoCall(0x0200, 0, 0, Registers::Word(0, 2));
  using W = CrtcPorts::Write;
  // The comparison covers order as well as values: index before data, and the high register before
  // the low one. Cell 2 gives 00h and 02h.
  EXPECT_EQ(
      ports.outs,
      (std::vector<W>{
          {0x3C0, 0x0E, false}, {0x3C1, 0x00, false}, {0x3C0, 0x0F, false}, {0x3C1, 0x02, false}}));
  // Still cell 244 from the first call, so the second one did not reach the adapter.
  EXPECT_EQ(CrtcWord(crtc_register::kCursorLocationHigh), 3 * 80 + 4);
}

TEST_F(BiosTest, CursorShapeWithBitFiveHidesTheCursor) {
  Machine& m = Build();
  VideoCall(0x0100, 0, 0x2000);
  EXPECT_EQ(m.memory().Read16(bda::kCursorShape), 0x2000);
  EXPECT_EQ(m.video().crtc(crtc_register::kCursorStart), 0x20);
  EXPECT_FALSE(m.video().cursor_visible());
  EXPECT_FALSE(m.video().Image().cursor_visible);
  EXPECT_EQ(VideoCall(0x0300).cx, 0x2000);

  VideoCall(0x0100, 0, 0x0607);
  EXPECT_EQ(m.video().crtc(crtc_register::kCursorStart), 0x06);
  EXPECT_EQ(m.video().crtc(crtc_register::kCursorEnd), 0x07);
  EXPECT_TRUE(m.video().cursor_visible());

  // Parking the cursor below the last row hides it as well.
  VideoCall(0x0200, 0, 0, Registers::Word(25, 0));
  // Row 25, column 0 is cell 2000, the first one after the 25 rows on screen.
  EXPECT_FALSE(m.video().cursor_visible());
}

TEST_F(BiosTest, CharacterWritesRunOnFromTheCursorWhichStays) {
  Build();
  VideoCall(0x0200, 0, 0, Registers::Word(2, 78));
  // Three characters from column 78 fill the last two columns and continue in column 0 of the next
  // row.
  VideoCall(0x0958, 0x001E, 3);  // 'X' in 1Eh, three times
  EXPECT_EQ(Cell(2, 78), 0x1E58);
  EXPECT_EQ(Cell(2, 79), 0x1E58);
  EXPECT_EQ(Cell(3, 0), 0x1E58);
  EXPECT_EQ(Cell(3, 1), 0x0720);
  EXPECT_EQ(VideoCall(0x0300).dx, Registers::Word(2, 78));

  // BL carries 70h, but function 0Ah writes characters only, so the cells keep 1Eh from the call
  // before.
  VideoCall(0x0A59, 0x0070, 2);  // 'Y', attribute kept
  EXPECT_EQ(Cell(2, 78), 0x1E59);
  EXPECT_EQ(Cell(2, 79), 0x1E59);
  EXPECT_EQ(VideoCall(0x0800).ax, 0x1E59);
}

TEST_F(BiosTest, TeletypeHandlesControlsWrapsAndScrollsTheWholeScreen) {
  Machine& m = Build();
  // The cast to an unsigned byte keeps a character of 80h or more from being sign-extended over
  // the function number in AH.
  auto type = [&](const std::string& text) {
    for (char ch : text)
      VideoCall(uint16_t(0x0E00 | uint8_t(ch)));
  };
  // C lands at row 1, column 0 and moves the cursor to column 1. The first backspace returns it to
  // column 0 and the second has no effect; neither erases the C.
  type("AB\r\nC\b\b");
  EXPECT_EQ(Cell(0, 0) & 0xFF, 'A');
  EXPECT_EQ(Cell(0, 1) & 0xFF, 'B');
  EXPECT_EQ(Cell(1, 0), 0x0700 | 'C') << "the cell's attribute is kept";
  EXPECT_EQ(VideoCall(0x0300).dx, Registers::Word(1, 0)) << "backspace stops at the left edge";
  EXPECT_EQ(m.video().cursor_row(), 1);

  type("\a");
  // Timer divisor 0533h is 1331, which gives 896 Hz; the closing 0 is the tone being switched off.
  EXPECT_EQ(pc_.speaker.tones, (std::vector<uint32_t>{1193182 / 0x0533, 0}));
  EXPECT_EQ(VideoCall(0x0300).dx, Registers::Word(1, 0)) << "the bell does not move the cursor";

  // A character in the last column of the last row wraps and scrolls everything up.
  FillPattern();
  // Attribute 31h occurs nowhere in the pattern, whose last row has 19h. Finding it across the new
  // row shows that the fill came from column 0, where the cursor wraps to, and not from column 79,
  // where Z was typed.
  SetCell(24, 0, 0x3120);
  VideoCall(0x0200, 0, 0, Registers::Word(24, 79));
  type("Z");
  EXPECT_EQ(Cell(0, 5), Pattern(1, 5));
  EXPECT_EQ(Cell(23, 79) & 0xFF, 'Z');
  EXPECT_EQ(Cell(24, 0), 0x3120) << "the new line takes the attribute under the cursor";
  EXPECT_EQ(Cell(24, 79), 0x3120);
  EXPECT_EQ(VideoCall(0x0300).dx, Registers::Word(24, 0));
}

TEST_F(BiosTest, SetModeClearsAndHomesUnlessAskedToKeepMemory) {
  Machine& m = Build();
  FillPattern();
  VideoCall(0x0200, 0, 0, Registers::Word(7, 7));
  // Cursor position and shape are both disturbed first, so the checks after the mode set show that
  // it resets them and not merely that they were never changed.
  VideoCall(0x0100, 0, 0x2000);
  VideoCall(0x0003);
  EXPECT_EQ(Cell(12, 40), 0x0720);
  EXPECT_EQ(VideoCall(0x0300).dx, 0);
  EXPECT_TRUE(m.video().cursor_visible());
  const Registers r = VideoCall(0x0F00);
  EXPECT_EQ(r.Al(), 3);
  EXPECT_EQ(r.Ah(), 80);
  EXPECT_EQ(r.Bh(), 0);

  FillPattern();
  // Bit 7 of the mode number asks for the screen memory to be kept: 83h is mode 3 without the
  // clear.
  VideoCall(0x0083);
  EXPECT_EQ(Cell(12, 40), Pattern(12, 40));
}

TEST_F(BiosTest, EgaInformationAndDisplayCombinationAnswerAsAVga) {
  for (bool monochrome : {false, true}) {
    SCOPED_TRACE(monochrome ? "monochrome" : "colour");
    TestPc pc;
    MachineConfig config;
    config.monochrome = monochrome;
    Machine& m = pc.Build(config);
    // BH goes in as FFh so that an answer of 0 or 1 must have been written by the BIOS. An adapter
    // without this service would leave BL at 10h.
    Registers r = Call(m, 0x10, 0x1200, 0xFF10);
    EXPECT_NE(r.Bl(), 0x10) << "an EGA or better is there";
    EXPECT_EQ(r.Bl(), 3) << "256K";
    EXPECT_EQ(r.Bh(), monochrome ? 1 : 0);
    r = Call(m, 0x10, 0x1A00, 0xFFFF);
    EXPECT_EQ(r.Al(), 0x1A);
    EXPECT_EQ(r.Bl(), monochrome ? 0x07 : 0x08);
    EXPECT_EQ(r.Bh(), 0);
    EXPECT_EQ(Call(m, 0x10, 0x1200, 0x0034).Bl(), 0x34) << "other subfunctions are not there";
  }
}

// ---- INT 15h --------------------------------------------------------------------------

TEST_F(BiosTest, SystemConfigurationReportsTheConfiguredModel) {
  struct Case {
    const char* name;
    uint8_t model, submodel;
  };
  const MachineConfig defaults;
  for (const Case& c : {Case{"default", defaults.model, defaults.submodel},
                        Case{"PS/2 model 50", 0xFC, 0x04}, Case{"PS/2 model 30", 0xFA, 0x00}}) {
    SCOPED_TRACE(c.name);
    TestPc pc;
    MachineConfig config;
    config.model = c.model;
    config.submodel = c.submodel;
    Machine& m = pc.Build(config);
    Registers r = Call(m, 0x15, 0xC000);
    // Without success ES:BX points at no table, so the reads below would mean nothing and the test
    // stops here.
    ASSERT_FALSE(r.carry);
    EXPECT_EQ(r.Ah(), 0);
    const uint32_t table = FarPtr{r.es, r.bx}.Linear();
    // The table opens with a word giving the number of bytes that follow; model and submodel come
    // right after it.
    EXPECT_EQ(m.memory().Read16(table), 8);
    EXPECT_EQ(m.memory().Read8(table + 2), c.model);
    EXPECT_EQ(m.memory().Read8(table + 3), c.submodel);
    // The model byte also has a fixed place at F000:FFFE, and both places must agree.
    EXPECT_EQ(m.memory().Read8(0xFFFFE), c.model);
  }
  // The default is an AT, which the door must not take for a PS/2.
  EXPECT_EQ(defaults.model, 0xFC);
  // Model FCh is shared by the AT and some PS/2 machines, as the model 50 case above shows with
  // submodel 04h, so only the submodel tells them apart.
  EXPECT_TRUE(defaults.submodel != 0x04 && defaults.submodel != 0x05 && defaults.submodel != 0x09);
}

TEST_F(BiosTest, OtherSystemFunctionsAreRefused) {
  Machine& m = Build();
  for (uint16_t ax : {0x4F00, 0x8600, 0x8800, 0xC100}) {
    const Registers r = Call(m, 0x15, ax);
    EXPECT_TRUE(r.carry) << std::hex << ax;
    // 86h is the code for an unsupported function. For AX 8600h it equals the function number
    // already in AH, so there the carry flag is what tells.
    EXPECT_EQ(r.Ah(), 0x86);
  }
}

// ---- INT 16h --------------------------------------------------------------------------

TEST_F(BiosTest, CheckReportsAKeyWithoutTakingItAndReadTakesIt) {
  Machine& m = Build();
  Registers r = Call(m, 0x16, 0x0100);
  EXPECT_TRUE(r.zero);

  pc_.keys.Press('a', 0x1E);
  // A key without a character has 0 in AL and is known by its scan code in AH alone, so it reads
  // as 3B00h.
  pc_.keys.Press(0, 0x3B);  // F1
  r = Call(m, 0x16, 0x0100);
  EXPECT_FALSE(r.zero);
  EXPECT_EQ(r.ax, 0x1E61);
  EXPECT_EQ(Call(m, 0x16, 0x0100).ax, 0x1E61) << "still there";
  EXPECT_EQ(Call(m, 0x16, 0x0000).ax, 0x1E61);
  EXPECT_EQ(Call(m, 0x16, 0x1000).ax, 0x3B00);
  EXPECT_TRUE(Call(m, 0x16, 0x1100).zero);
}

TEST_F(BiosTest, PollingAnEmptyKeyboardIdlesTheMachine) {
  Machine& m = Build();
  // Nothing but the keyboard check is called here, so the polls themselves must be what makes the
  // machine wait.
  for (int i = 0; i < 4 * Machine::IdleRule::kIdlePollsBeforeWait; ++i)
    Call(m, 0x16, 0x0100);
  EXPECT_GE(pc_.waiter.waits, 3) << "the machine waited for the host instead of spinning";
}

TEST_F(BiosTest, WaitingForAKeyLetsTheClockTick) {
  Machine& m = Build();
  // Function 0 does not return until a key is there, so the key has to arrive from inside the
  // wait. Without this callback the call below would never end.
  pc_.waiter.on_wait = [&] {
    if (pc_.waiter.waits == 3) pc_.keys.Press('\r', 0x1C);
  };
  int& ticks = CountCalls(0x1C);
  const Registers r = Call(m, 0x16, 0x0000);
  EXPECT_EQ(r.ax, 0x1C0D);
  EXPECT_GT(ticks, 18) << "timer interrupts were taken while the BIOS waited";
}

TEST_F(BiosTest, OriginalFunctionsHideEnhancedKeysThatTheEnhancedOnesReport) {
  Machine& m = Build();
  // F11, then the grey Up arrow, then 'x'.
  for (int round = 0; round < 2; ++round) {
    pc_.keys.Press(0, 0x85);
    pc_.keys.Press(0xE0, 0x48);
    pc_.keys.Press('x', 0x2D);
  }
  // Even a check removes the F11 in front, since the original functions have to get past it to
  // reach a key they can report.
  EXPECT_EQ(Call(m, 0x16, 0x0100).ax, 0x4800) << "F11 dropped, the prefix read as 0";
  EXPECT_EQ(Call(m, 0x16, 0x0000).ax, 0x4800);
  EXPECT_EQ(Call(m, 0x16, 0x0000).ax, 0x2D78);
  EXPECT_EQ(Call(m, 0x16, 0x1000).ax, 0x8500);
  EXPECT_EQ(Call(m, 0x16, 0x1100).ax, 0x48E0);
  EXPECT_EQ(Call(m, 0x16, 0x1000).ax, 0x48E0);
  // A typed character E0h (no scan code) is a character, not a prefix.
  pc_.keys.Press(0xE0, 0);
  // Takes the x left over from the second round, so that E0h is next in line.
  Call(m, 0x16, 0x0000);
  EXPECT_EQ(Call(m, 0x16, 0x0000).ax, 0x00E0);
}

TEST_F(BiosTest, BufferHoldsFifteenKeysInTheDataArea) {
  Machine& m = Build();
  pc_.keys.Type("abcdefghijklmnopqrst");  // 20 keys
  m.Pump();
  EXPECT_EQ(m.keyboard().pending(), Keyboard::kBufferKeys);
  // Fifteen of the twenty keys fit. The reads below free places, and the remaining five must
  // follow in order.
  EXPECT_EQ(pc_.keys.keys.size(), 5u) << "the rest wait at the host";
  std::string read;
  for (int i = 0; i < 20; ++i)
    read.push_back(char(Call(m, 0x16, 0x0000).Al()));
  EXPECT_EQ(read, "abcdefghijklmnopqrst");

  // A program that empties the buffer by setting the head to the tail.
  pc_.keys.Type("xyz");
  m.Pump();
  // The words at 41Ah and 41Ch are the buffer's head and tail, and equal values mean empty. The
  // keyboard must go by these words and keep no count of its own.
  m.memory().Write16(0x41A, m.memory().Read16(0x41C));
  EXPECT_EQ(m.keyboard().pending(), 0u);
  EXPECT_TRUE(Call(m, 0x16, 0x0100).zero);

  // Storing a keystroke: the fifteenth fits, the sixteenth does not.
  for (int i = 0; i < 15; ++i)
    EXPECT_EQ(Call(m, 0x16, 0x0500, 0, 0x1E61).Al(), 0);
  // The full buffer is reported with 1 in AL. Since head equal to tail means empty, a ring of
  // sixteen words can hold only fifteen keys.
  EXPECT_EQ(Call(m, 0x16, 0x0500, 0, 0x1E61).Al(), 1);
}

TEST_F(BiosTest, ShiftFlagsComeFromTheDataArea) {
  Machine& m = Build();
  m.memory().Write8(bda::kKeyboardFlags, 0x43);
  m.memory().Write8(0x418, 0x05);
  EXPECT_EQ(Call(m, 0x16, 0x0200).Al(), 0x43);
  // The extended call returns the first flag byte in AL, as function 2 does, and takes AH from the
  // second one at 418h; the value 05h comes through unchanged.
  EXPECT_EQ(Call(m, 0x16, 0x1200).ax, 0x0543);
}

}  // namespace
}  // namespace electa::platform
