/*
 * Turns screens, events and keys into the bytes of the console protocol and back; nothing is kept
 * between calls. The writers only add to a string, which the caller sends when it can. The readers
 * look at the start of what has arrived and answer kIncomplete until a whole message is there, so
 * the caller keeps its bytes, adds the next read and asks again. TakeHello() removes its line from
 * the buffer itself and must come first on a connection; the message readers report a length in
 * `used` and leave the removal to the caller.
 */
#include "host/console_socket/console_protocol.h"

#include <algorithm>
#include <cstring>

namespace electa::host::console {
namespace {

// A run message costs this many bytes besides its cells: joining two runs across a gap of
// unchanged cells pays when the gap's cells cost no more.
constexpr int kRunHeaderBytes = 5;
// A cell takes 2 bytes, so 5 / 2 gives 2: sending two unchanged cells costs 4 bytes, less than a
// new header of 5, while three would cost 6.
constexpr int kJoinableGap = kRunHeaderBytes / 2;

void AppendWord(std::string& out, int value) {
  out.push_back(char(value & 0xFF));
  out.push_back(char((value >> 8) & 0xFF));
}

// The casts come before the shift because char may be signed: a byte of 0xD0 would otherwise turn
// into a negative number. The caller has checked that both bytes are there.
int Word(std::string_view bytes, size_t at) {
  return uint8_t(bytes[at]) | (uint8_t(bytes[at + 1]) << 8);
}

void AppendCursorFields(std::string& out, const Screen& screen) {
  out.push_back(char(screen.cursor_row));
  out.push_back(char(screen.cursor_col));
  out.push_back(char(screen.mode));
}

void TakeCursorFields(std::string_view bytes, Screen& screen) {
  screen.cursor_row = uint8_t(bytes[0]);
  screen.cursor_col = uint8_t(bytes[1]);
  screen.mode = uint8_t(bytes[2]);
}

// Both bytes of the cell count, so a change of colour alone is sent as well.
bool CellDiffers(const Screen& a, const Screen& b, int cell) {
  return std::memcmp(&a.cells[size_t(cell) * 2], &b.cells[size_t(cell) * 2], 2) != 0;
}

}  // namespace

Screen Screen::From(const platform::ScreenImage& image) {
  Screen s;
  // Without cells the array keeps its zeroes from the initializer; the cursor and the mode are
  // still taken.
  if (image.cells) std::memcpy(s.cells.data(), image.cells, kCellBytes);
  // The cursor travels as single bytes. Clamping makes 300 into 255, where a bare cast would wrap
  // it to 44, a column on the screen.
  s.cursor_row = uint8_t(std::clamp(image.cursor_row, 0, 255));
  s.cursor_col = uint8_t(std::clamp(image.cursor_col, 0, 255));
  s.mode =
      uint8_t((image.cursor_visible ? kCursorVisible : 0) | (image.monochrome ? kMonochrome : 0));
  return s;
}

platform::ScreenImage Screen::Image() const {
  platform::ScreenImage image;
  // The image borrows this Screen's cells, so it may be used only as long as the Screen lives and
  // shows later changes to it.
  image.cells = cells.data();
  image.cursor_row = cursor_row;
  image.cursor_col = cursor_col;
  image.cursor_visible = (mode & kCursorVisible) != 0;
  image.monochrome = (mode & kMonochrome) != 0;
  return image;
}

void AppendFrame(std::string& out, const Screen& screen) {
  out.push_back(char(kFrame));
  out.append(reinterpret_cast<const char*>(screen.cells.data()), kCellBytes);
  AppendCursorFields(out, screen);
}

// The range is not checked here: `first` + `count` must stay within kCells. The reader treats a
// run past the last cell as a fault.
void AppendCellRun(std::string& out, const Screen& screen, int first, int count) {
  out.push_back(char(kCellRun));
  AppendWord(out, first);
  AppendWord(out, count);
  out.append(reinterpret_cast<const char*>(&screen.cells[size_t(first) * 2]), size_t(count) * 2);
}

void AppendCursor(std::string& out, const Screen& screen) {
  out.push_back(char(kCursor));
  AppendCursorFields(out, screen);
}

void AppendBell(std::string& out) {
  out.push_back(char(kBell));
}

void AppendNotice(std::string& out, std::string_view cp437) {
  // The length goes into one byte, so the cut must come before the size is written; otherwise the
  // reader would take the rest of the text for messages.
  cp437 = cp437.substr(0, 255);
  out.push_back(char(kNotice));
  out.push_back(char(cp437.size()));
  out.append(cp437);
}

void AppendEnd(std::string& out) {
  out.push_back(char(kEnd));
}

void AppendKey(std::string& out, platform::PcKey key) {
  out.push_back(char(kKey));
  out.push_back(char(key.ascii));
  out.push_back(char(key.scan));
}

// Applied in order to a copy of `before`, the messages give `now`. Equal screens add nothing, so
// the caller may find `out` still empty.
void AppendChanges(std::string& out, const Screen& before, const Screen& now) {
  int cell = 0;
  while (cell < kCells) {
    if (!CellDiffers(before, now, cell)) {
      ++cell;
      continue;
    }
    const int first = cell;
    int last = cell;  // the last changed cell of the run
    // The limit is measured from the last changed cell, so a run goes on growing while changes
    // follow closely. With changes in cells 10, 13 and 17, cell 13 joins (two unchanged between),
    // but 17 is 4 away from 13: the first run is 10 to 13, and 17 starts another.
    for (int next = cell + 1; next < kCells && next - last <= kJoinableGap + 1; ++next) {
      if (CellDiffers(before, now, next)) last = next;
    }
    AppendCellRun(out, now, first, last - first + 1);
    cell = last + 1;
  }
  if (before.cursor_row != now.cursor_row || before.cursor_col != now.cursor_col ||
      before.mode != now.mode) {
    AppendCursor(out, now);
  }
}

Hello TakeHello(std::string& buffer, std::string& reason) {
  const size_t end = buffer.find('\n');
  // A line without its end may still be completed by the next read, but only up to the limit; a
  // peer that sends on without a newline is given up instead of filling the buffer.
  if (end == std::string::npos && buffer.size() <= kMaxHelloLength) return Hello::kIncomplete;
  if (end == std::string::npos || end >= kMaxHelloLength) return Hello::kForeign;
  const std::string line = buffer.substr(0, end + 1);
  // Only the line goes: the peer may have sent its first messages along with it, and they must
  // stay for the message reader.
  buffer.erase(0, end + 1);
  if (line == kHello) return Hello::kAccepted;
  if (line.starts_with(kRefusalPrefix)) {
    // The last 1 is the newline. For the prefix of 23 bytes, "busy" and the newline, the line has
    // 28 bytes and 28 - 23 - 1 leaves the 4 of the reason.
    reason = line.substr(kRefusalPrefix.size(), line.size() - kRefusalPrefix.size() - 1);
    return Hello::kRefused;
  }
  reason = line.substr(0, line.size() - 1);
  return Hello::kForeign;
}

// The outputs are written only when the answer is kMessage. A partial or faulty message leaves the
// screen as it was, so the same bytes can be offered again with more behind them.
Take TakeDoorMessage(std::string_view bytes, size_t& used, Screen& screen, DoorEvent& event,
                     std::string& notice) {
  if (bytes.empty()) return Take::kIncomplete;
  const std::string_view body = bytes.substr(1);
  switch (uint8_t(bytes[0])) {
    case kFrame:
      if (body.size() < kCellBytes + 3) return Take::kIncomplete;
      std::memcpy(screen.cells.data(), body.data(), kCellBytes);
      TakeCursorFields(body.substr(kCellBytes), screen);
      used = 1 + kCellBytes + 3;
      event = DoorEvent::kScreen;
      return Take::kMessage;
    case kCellRun: {
      if (body.size() < 4) return Take::kIncomplete;
      const int first = Word(body, 0), count = Word(body, 2);
      // Checked before the payload is awaited, so a bad header fails at once. A run may end with
      // the last cell: 1999 and 1 pass, 1999 and 2 do not.
      if (first + count > kCells) return Take::kFault;
      if (body.size() < 4 + size_t(count) * 2) return Take::kIncomplete;
      std::memcpy(&screen.cells[size_t(first) * 2], body.data() + 4, size_t(count) * 2);
      used = 1 + 4 + size_t(count) * 2;
      event = DoorEvent::kScreen;
      return Take::kMessage;
    }
    case kCursor:
      if (body.size() < 3) return Take::kIncomplete;
      TakeCursorFields(body, screen);
      used = 4;
      event = DoorEvent::kScreen;
      return Take::kMessage;
    case kBell:
      used = 1;
      event = DoorEvent::kBell;
      return Take::kMessage;
    case kNotice: {
      if (body.empty()) return Take::kIncomplete;
      const size_t length = uint8_t(body[0]);
      if (body.size() < 1 + length) return Take::kIncomplete;
      notice.assign(body.substr(1, length));
      used = 2 + length;
      event = DoorEvent::kNotice;
      return Take::kMessage;
    }
    case kEnd:
      used = 1;
      event = DoorEvent::kEnd;
      return Take::kMessage;
    default:
      // The length of an unknown message is unknown too, so there is no way to skip it and find
      // the start of the next.
      return Take::kFault;
  }
}

Take TakeViewerMessage(std::string_view bytes, size_t& used, platform::PcKey& key) {
  if (bytes.empty()) return Take::kIncomplete;
  if (uint8_t(bytes[0]) != kKey) return Take::kFault;
  if (bytes.size() < 3) return Take::kIncomplete;
  key = {uint8_t(bytes[1]), uint8_t(bytes[2])};
  used = 3;
  return Take::kMessage;
}

}  // namespace electa::host::console
