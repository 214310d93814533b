// The video adapter on its ports: CRT controller registers, the displayed page and cursor,
// and the status port's retrace bits.
#include "platform/video.h"

#include <gtest/gtest.h>

#include "harness/fakes.h"

namespace electa::platform {
namespace {

using testing::TestPc;

// Drives the emulated video adapter through port writes as a program would, then checks the
// outcome by port reads and through the adapter's own accessors and screen image. The tests that
// use the write helpers call Build first, because the helpers reach the adapter through
// pc_.machine. Tests that compare the monochrome and colour adapters build a separate PC for each
// one instead.
class VideoTest : public ::testing::Test {
 protected:
  Machine& Build(bool monochrome = false) {
    MachineConfig config;
    config.monochrome = monochrome;
    return pc_.Build(config);
  }
  // The index port selects a register and the port above it takes the value, so the index must go
  // out first. Asking the adapter for its base lets this work at 0x3B4 or 0x3D4.
  void WriteCrtc(uint8_t index, uint8_t value) {
    Video& video = pc_.machine->video();
    pc_.machine->Out(video.crtc_base(), index);
    pc_.machine->Out(uint16_t(video.crtc_base() + 1), value);
  }
  // The high byte belongs to the lower-numbered register: 2455 (0x0997) puts 0x09 at high_index
  // and 0x97 at the next one.
  void WriteCrtcWord(uint8_t high_index, uint16_t value) {
    WriteCrtc(high_index, uint8_t(value >> 8));
    WriteCrtc(uint8_t(high_index + 1), uint8_t(value));
  }

  TestPc pc_;
};

TEST_F(VideoTest, ControllerRegistersReadBackThroughTheDataPort) {
  Machine& machine = Build();
  for (uint8_t index = crtc_register::kCursorStart; index <= crtc_register::kCursorLocationLow;
       ++index) {
    // Each register gets a different value, and all are written before any is read, so two
    // registers sharing storage would show up.
    WriteCrtc(index, uint8_t(0x40 + index));
  }
  for (uint8_t index = crtc_register::kCursorStart; index <= crtc_register::kCursorLocationLow;
       ++index) {
    machine.Out(0x3D4, index);
    EXPECT_EQ(machine.In(0x3D5), 0x40 + index) << "register " << int(index);
    EXPECT_EQ(machine.video().crtc(index), 0x40 + index);
  }
}

TEST_F(VideoTest, EachAdapterAnswersOnlyOnItsOwnPorts) {
  struct Case {
    bool monochrome;
    uint16_t own_index, other_index;
    uint16_t segment;
  };
  for (const Case& c : {Case{false, 0x3D4, 0x3B4, 0xB800}, Case{true, 0x3B4, 0x3D4, 0xB000}}) {
    SCOPED_TRACE(c.monochrome ? "monochrome" : "colour");
    TestPc pc;
    MachineConfig config;
    config.monochrome = c.monochrome;
    Machine& machine = pc.Build(config);
    EXPECT_EQ(machine.video().segment(), c.segment);
    machine.Out(c.own_index, crtc_register::kCursorLocationLow);
    machine.Out(uint16_t(c.own_index + 1), 0x5A);
    EXPECT_EQ(machine.In(uint16_t(c.own_index + 1)), 0x5A);
    EXPECT_EQ(machine.In(uint16_t(c.other_index + 1)), 0xFF) << "nothing is wired there";
  }
}

TEST_F(VideoTest, ImageShowsThePageAtTheStartAddressWithTheCursorRelativeToIt) {
  Machine& machine = Build();
  constexpr uint16_t kPage1 = 2048;  // cells
  // A cell is a character byte then an attribute byte, so cell 2048 starts 4096 bytes in, at
  // 0xB9000.
  machine.memory().Write8(0xB8000 + 2 * kPage1, 'P');
  machine.memory().Write8(0xB8000 + 2 * kPage1 + 1, 0x1E);
  WriteCrtcWord(crtc_register::kStartAddressHigh, kPage1);
  // The cursor location counts from the start of video memory, not of the page: 2455 - 2048 = 407,
  // which is row 5, column 7, both from 0.
  WriteCrtcWord(crtc_register::kCursorLocationHigh, kPage1 + 5 * 80 + 7);
  WriteCrtc(crtc_register::kCursorStart, 0x06);

  const ScreenImage image = machine.video().Image();
  EXPECT_EQ(image.cells[0], 'P');
  EXPECT_EQ(image.cells[1], 0x1E);
  EXPECT_EQ(image.cursor_row, 5);
  EXPECT_EQ(image.cursor_col, 7);
  EXPECT_TRUE(image.cursor_visible);
  EXPECT_FALSE(image.monochrome);
}

TEST_F(VideoTest, CursorIsHiddenByTheOffBitOrByLyingOffThePage) {
  struct Case {
    const char* name;
    uint8_t cursor_start;
    uint16_t start_address, location;
    bool visible;
  };
  // The page holds 80 * 25 = 2000 cells: offset 1999 is the last visible one and 2000 the first
  // below it.
  const Case cases[] = {
      {"normal underline", 0x06, 0, 24 * 80 + 79, true},
      {"off bit", 0x20, 0, 0, false},
      {"off bit with a start line", 0x26, 0, 0, false},
      {"parked below the last row", 0x06, 0, 25 * 80, false},
      {"before the displayed page", 0x06, 2048, 100, false},
      {"on a later page", 0x06, 2048, 2048 + 80, true},
  };
  Machine& machine = Build();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // All cases share one machine, so each sets every register it depends on and inherits nothing
    // from the case before.
    WriteCrtc(crtc_register::kCursorStart, c.cursor_start);
    WriteCrtcWord(crtc_register::kStartAddressHigh, c.start_address);
    WriteCrtcWord(crtc_register::kCursorLocationHigh, c.location);
    EXPECT_EQ(machine.video().cursor_visible(), c.visible);
    const ScreenImage image = machine.video().Image();
    EXPECT_EQ(image.cursor_visible, c.visible);
    EXPECT_LT(image.cursor_row, 25) << "the host always gets a cell on the screen";
  }
}

// How many reads a program needs to see `bit` read 0 and then 1, as a retrace wait does.
int ReadsToSeeEdge(Machine& machine, uint16_t port, uint8_t bit) {
  // Only reads that fail to end a loop are counted: bits 1, 0, 0, 1 give 2. A bit that never
  // changes returns 101, which fails the callers' limits instead of hanging the test.
  int reads = 0;
  while (machine.In(port) & bit) {
    if (++reads > 100) return reads;
  }
  while (!(machine.In(port) & bit)) {
    if (++reads > 100) return reads;
  }
  return reads;
}

TEST_F(VideoTest, StatusPortRetraceWaitsEndWithinAFewReads) {
  for (bool monochrome : {false, true}) {
    SCOPED_TRACE(monochrome ? "monochrome" : "colour");
    TestPc pc;
    MachineConfig config;
    config.monochrome = monochrome;
    Machine& machine = pc.Build(config);
    const uint16_t status = uint16_t(machine.video().crtc_base() + crtc_port::kStatus);
    for (int round = 0; round < 5; ++round) {
      EXPECT_LE(ReadsToSeeEdge(machine, status, crtc_status::kDisplayDisabled), 3);
      EXPECT_LE(ReadsToSeeEdge(machine, status, crtc_status::kVerticalRetrace), 8);
    }
    // The display is never enabled during a vertical retrace.
    for (int read = 0; read < 16; ++read) {
      // Both bits must come from a single read, since the status can change between two.
      const uint8_t value = machine.In(status);
      if (value & crtc_status::kVerticalRetrace) {
        EXPECT_TRUE(value & crtc_status::kDisplayDisabled);
      }
    }
  }
}

}  // namespace
}  // namespace electa::platform
