/*
 * Checks the console's byte protocol in memory, with no socket involved. What the Append functions
 * write is read back by the Take functions, and the resulting screen, events, key or text is
 * compared with what went in. Door messages mostly pass through Apply, which keeps an unfinished
 * message in a buffer between pieces, so the same bytes can be tried in several deliveries.
 * Malformed input and the opening hello line are handed straight to the parsers, case by case.
 */
#include "host/console_socket/console_protocol.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace electa::host::console {
namespace {

// A cell is two bytes, character then attribute, which is why the loop steps by two. The cursor
// and mode keep whatever defaults Screen gives them.
Screen Blank() {
  Screen s;
  for (size_t i = 0; i < kCellBytes; i += 2) {
    s.cells[i] = ' ';
    s.cells[i + 1] = 0x07;
  }
  return s;
}

// The cell number counts along the rows, and its bytes sit at twice that: row 3, column 10 is cell
// 250, bytes 500 and 501. Text longer than its row runs on into the next one, and the caller must
// keep it from passing the last cell.
void Put(Screen& s, int row, int col, std::string_view text, uint8_t attribute = 0x1E) {
  for (size_t i = 0; i < text.size(); ++i) {
    const size_t cell = size_t(row * kColumns + col) + i;
    s.cells[cell * 2] = uint8_t(text[i]);
    s.cells[cell * 2 + 1] = attribute;
  }
}

// Applies every door message in `bytes` to `screen`, fed in pieces of `piece` bytes, as a
// socket may deliver them. Returns the events in order.
std::vector<DoorEvent> Apply(const std::string& bytes, Screen& screen, size_t piece,
                             std::string* notice = nullptr) {
  std::vector<DoorEvent> events;
  std::string buffer;
  for (size_t at = 0; at < bytes.size(); at += piece) {
    buffer += bytes.substr(at, piece);
    // One piece may complete several messages or none, so messages are taken until no whole one is
    // left. The unfinished tail stays in the buffer for the next piece.
    for (;;) {
      size_t used = 0;
      DoorEvent event{};
      std::string text;
      const Take take = TakeDoorMessage(buffer, used, screen, event, text);
      EXPECT_NE(take, Take::kFault);
      if (take != Take::kMessage) break;
      buffer.erase(0, used);
      events.push_back(event);
      if (notice && event == DoorEvent::kNotice) *notice = text;
    }
  }
  // Bytes still here would mean that the last message never became complete.
  EXPECT_EQ(buffer, "") << "bytes left over";
  return events;
}

TEST(ConsoleProtocol, ChangesBringAViewerFromTheOldScreenToTheNewInAnyDelivery) {
  const Screen before = Blank();
  struct Case {
    const char* name;
    Screen now;
  };
  std::vector<Case> cases;
  Screen one = before;
  Put(one, 0, 0, "x");
  cases.push_back({"the first cell", one});
  Screen scattered = before;
  Put(scattered, 3, 10, "VOSK:");
  Put(scattered, 3, 17, "75%");  // a gap of two unchanged cells
  Put(scattered, 12, 40, "Hello");
  Put(scattered, 24, 79, "\xDB");  // the last cell
  cases.push_back({"scattered runs", scattered});
  Screen everything = before;
  // Even offsets hold characters, and i * 7 + 1 is odd for an even i, so no character byte equals
  // the blank's 0x20. Every cell therefore really differs from the old screen.
  for (size_t i = 0; i < kCellBytes; ++i)
    everything.cells[i] = uint8_t(i * 7 + 1);
  everything.cursor_row = 24;
  everything.cursor_col = 79;
  everything.mode = kMonochrome;
  cases.push_back({"every cell, cursor and mode", everything});
  // No cell differs here, so a comparison of cells alone would send nothing and the check for
  // events below would fail.
  Screen cursor_only = before;
  cursor_only.cursor_row = 5;
  cursor_only.mode = 0;
  cases.push_back({"the cursor alone", cursor_only});

  for (const Case& c : cases) {
    std::string bytes;
    AppendChanges(bytes, before, c.now);
    // Pieces of one byte cut every message at every possible point, pieces of three cut at
    // shifting points, and the last size delivers all at once.
    for (size_t piece : {size_t(1), size_t(3), bytes.size()}) {
      // Changes only make sense on top of the screen they were computed from, so each delivery
      // starts again from the old one.
      Screen viewer = before;
      const std::vector<DoorEvent> events = Apply(bytes, viewer, piece);
      EXPECT_FALSE(events.empty()) << c.name;
      EXPECT_EQ(viewer.cells, c.now.cells) << c.name << ", pieces of " << piece;
      EXPECT_EQ(viewer.cursor_row, c.now.cursor_row) << c.name;
      EXPECT_EQ(viewer.cursor_col, c.now.cursor_col) << c.name;
      EXPECT_EQ(viewer.mode, c.now.mode) << c.name;
    }
  }
}

TEST(ConsoleProtocol, AnUnchangedScreenCostsNothingAndAFrameReplacesEverything) {
  std::string bytes;
  AppendChanges(bytes, Blank(), Blank());
  EXPECT_EQ(bytes, "") << "an idle door sends nothing";

  Screen door = Blank();
  Put(door, 1, 1, "Electa");
  door.cursor_row = 2;
  AppendFrame(bytes, door);
  AppendBell(bytes);
  AppendNotice(bytes, "F5 \xB3 not here");
  AppendEnd(bytes);
  Screen viewer;  // knows nothing yet
  std::string notice;
  const std::vector<DoorEvent> events = Apply(bytes, viewer, 5, &notice);
  EXPECT_EQ(events, (std::vector<DoorEvent>{DoorEvent::kScreen, DoorEvent::kBell,
                                            DoorEvent::kNotice, DoorEvent::kEnd}));
  EXPECT_EQ(viewer.cells, door.cells);
  EXPECT_EQ(viewer.cursor_row, 2);
  EXPECT_EQ(notice, "F5 \xB3 not here");
}

TEST(ConsoleProtocol, MessagesThatCannotBeOursAreFaults) {
  struct Case {
    const char* name;
    std::string bytes;
  };
  // 0xCF 0x07, low byte first, is cell 1999, the last of 2000, so a run of two ends one cell too
  // far. No cell data follows, so the fault has to come from the run's header and not from waiting
  // for more. The explicit lengths keep the zero byte in the string.
  const Case cases[] = {
      {"an unknown type", "Z"},
      {"a run past the last cell", std::string("D\xCF\x07\x02\x00", 5)},  // 1999, 2 cells
      {"a key where the door speaks", std::string("K\x61\x1E", 3)},
  };
  for (const Case& c : cases) {
    Screen screen;
    size_t used = 0;
    DoorEvent event{};
    std::string notice;
    EXPECT_EQ(TakeDoorMessage(c.bytes, used, screen, event, notice), Take::kFault) << c.name;
  }
  platform::PcKey key;
  size_t used = 0;
  EXPECT_EQ(TakeViewerMessage("F", used, key), Take::kFault);
  std::string keys;
  // A key takes three bytes: two of them are incomplete, and the third makes the message whole
  // with `used` at 3.
  AppendKey(keys, {0, 68});
  EXPECT_EQ(TakeViewerMessage(keys.substr(0, 2), used, key), Take::kIncomplete);
  ASSERT_EQ(TakeViewerMessage(keys, used, key), Take::kMessage);
  EXPECT_EQ(key, (platform::PcKey{0, 68}));
  EXPECT_EQ(used, 3u);
}

TEST(ConsoleProtocol, HelloLines) {
  struct Case {
    std::string received;
    Hello hello;
    std::string reason, left;
  };
  // `left` pins what stays in the buffer. A complete line goes together with its newline and the
  // bytes after it stay, while an incomplete one is untouched. The last two rows test the limit:
  // one byte more than kMaxHelloLength is foreign even without a newline, so a peer cannot keep
  // the door waiting for a line that never ends. Such input gives no reason and is left in place.
  const Case cases[] = {
      {"ELECTA-CONSOLE 1\nF...", Hello::kAccepted, "", "F..."},
      {"ELECTA-CONSOLE 1", Hello::kIncomplete, "", "ELECTA-CONSOLE 1"},
      {"ELECTA-CONSOLE REFUSED only the door's own user may attach\n", Hello::kRefused,
       "only the door's own user may attach", ""},
      {"ELECTA-CONSOLE 2\n", Hello::kForeign, "ELECTA-CONSOLE 2", ""},
      {"SSH-2.0-x\n", Hello::kForeign, "SSH-2.0-x", ""},
      {std::string(kMaxHelloLength + 1, 'x'), Hello::kForeign, "",
       std::string(kMaxHelloLength + 1, 'x')},
      {std::string(kMaxHelloLength, 'x') + "\n", Hello::kForeign, "",
       std::string(kMaxHelloLength, 'x') + "\n"},
  };
  for (const Case& c : cases) {
    std::string buffer = c.received;
    std::string reason;
    EXPECT_EQ(TakeHello(buffer, reason), c.hello) << c.received;
    EXPECT_EQ(reason, c.reason) << c.received;
    EXPECT_EQ(buffer, c.left) << c.received;
  }
}

}  // namespace
}  // namespace electa::host::console
