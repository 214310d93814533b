#include "lowlevel/screen/window_screen.h"

#include <algorithm>
#include <array>

#include "lowlevel/screen/speaker_bell.h"
#include "platform/machine.h"

namespace electa::lowlevel {
namespace {

constexpr uint8_t kBell = 7;
constexpr uint8_t kBackspace = 8;
constexpr uint8_t kTab = 9;
constexpr uint8_t kLineFeed = 10;
constexpr uint8_t kFormFeed = 12;
constexpr uint8_t kCarriageReturn = 13;

}  // namespace

WindowScreen::WindowScreen(platform::Machine& machine, WindowRecord& record)
    : machine_(machine),
      record_(record),
      video_(machine, record.screen_segment, record.retrace_port),
      ansi_(*this) {}

void WindowScreen::Print(const std::string& text) {
  const auto* at = reinterpret_cast<const uint8_t*>(text.data());
  const auto* const end = at + text.size();
  while (at < end) {
    if (const size_t run = PlacedRun(at, end)) {
      PlaceRun(at, run);
      at += run;
    } else {
      Put(*at++);
    }
  }
  // Once per call, not per character: the BIOS call costs more than the stores.
  CursorMoved();
}

// A byte the window acts on itself, or the ANSI writer's escape, does more than place its
// glyph; so does the character that reaches the right edge, which ends the line. Every other
// byte of a run only stores its cell at the store position and moves both one column on.
size_t WindowScreen::PlacedRun(const uint8_t* at, const uint8_t* end) const {
  const bool ansi = record_.writer == Writer::kAnsi;
  if ((ansi && record_.ansi_state != 0) || record_.cursor_col >= record_.right ||
      !video_.StoresFreely()) {
    return 0;
  }
  const size_t most = std::min(size_t(record_.right - record_.cursor_col), size_t(end - at));
  size_t n = 0;
  // Every byte the window acts on lies below the blank.
  while (n < most && (at[n] >= ' ' || PlacesOnly(at[n], ansi)))
    ++n;
  return n;
}

bool WindowScreen::PlacesOnly(uint8_t byte, bool ansi) {
  switch (byte) {
    case kBell:
    case kBackspace:
    case kTab:
    case kLineFeed:
    case kFormFeed:
    case kCarriageReturn:
      return false;
    case kEscape:
      return !ansi;
    default:
      return true;
  }
}

void WindowScreen::PlaceRun(const uint8_t* characters, size_t count) {
  video_.StoreRun(record_.write_offset, characters, count, record_.attribute);
  record_.write_offset = uint16_t(record_.write_offset + 2 * count);
  record_.cursor_col = uint8_t(record_.cursor_col + count);
}

void WindowScreen::Home() {
  record_.cursor_row = record_.top;
  record_.cursor_col = record_.left;
  CursorMoved();
}

// Control bytes come first, whatever the escape state: a CR or LF inside a sequence moves the
// cursor and the sequence goes on after it.
void WindowScreen::Put(uint8_t byte) {
  switch (byte) {
    case kCarriageReturn:
      CarriageReturn();
      break;
    case kLineFeed:
      LineFeed();
      break;
    case kBackspace:
      Backspace();
      break;
    case kTab:
      Tab();
      break;
    case kFormFeed:
      Clear();
      break;
    case kBell:
      Bell();
      return;
    default:
      if (WriteByWriter(byte)) AfterPlacedCharacter(byte);
      return;
  }
  UpdateWriteOffset();
}

bool WindowScreen::WriteByWriter(uint8_t byte) {
  if (record_.writer == Writer::kAnsi) return ansi_.Write(byte);
  PlainWrite(byte);
  return true;
}

void WindowScreen::CarriageReturn() {
  record_.cursor_col = record_.left;
}

void WindowScreen::LineFeed() {
  if (record_.cursor_row < record_.bottom) {
    ++record_.cursor_row;
  } else {
    ScrollWindowUp();
  }
}

// A backspace only moves: the character under it stays until something is written over it.
void WindowScreen::Backspace() {
  if (record_.cursor_col > record_.left) --record_.cursor_col;
}

// Tab stops lie every TabWidth columns counted from the window's left edge, so a window that
// does not start in column 1 lines its columns up as a screen of its own would.
void WindowScreen::Tab() {
  const int width = std::max(int{record_.tab_width}, 1);
  const int from_left = record_.cursor_col - record_.left;
  const int stop = from_left < 0 ? record_.left : record_.left + (from_left / width + 1) * width;
  if (stop > record_.right) {
    NewLine();
  } else {
    record_.cursor_col = uint8_t(stop);
  }
}

void WindowScreen::Bell() {
  SpeakerBell(machine_).Sound();
}

void WindowScreen::AfterPlacedCharacter(uint8_t character) {
  ++record_.cursor_col;
  if (record_.cursor_col <= record_.right) return;
  // A space at the edge ends the word already, so there is nothing to carry over.
  if (record_.word_wrap == 0 || character == ' ') {
    NewLine();
  } else {
    MoveWord();
  }
  UpdateWriteOffset();
}

void WindowScreen::NewLine() {
  CarriageReturn();
  LineFeed();
}

// The word that reached the right edge goes to the start of the next line: everything after
// the last space of the row, the space itself staying behind.
void WindowScreen::MoveWord() {
  const int row = record_.cursor_row;
  int space = -1;
  for (int column = record_.right; column > record_.left; --column) {
    if (video_.Read(OffsetOf(row, column)).character == ' ') {
      space = column;
      break;
    }
  }
  if (space < 0) {
    NewLine();
    return;
  }
  const int length = record_.right - space;
  std::array<Cell, 256> word;
  for (int i = 0; i < length; ++i)
    word[i] = video_.Read(OffsetOf(row, space + 1 + i));

  int source_row = row;
  int target_row = row + 1;
  bool source_kept = true;
  if (row == record_.bottom) {
    // The old cells go up with the rest of the window; in a window of one row they scroll
    // out and there is nothing left to blank. The copy taken above goes on the new row.
    ScrollWindowUp();
    source_row = row - 1;
    target_row = row;
    source_kept = record_.top != record_.bottom;
  }
  for (int i = 0; i < length; ++i) {
    video_.Store(OffsetOf(target_row, record_.left + i), word[i]);
    if (source_kept) video_.Store(OffsetOf(source_row, space + 1 + i), Blank());
  }
  record_.cursor_row = uint8_t(target_row);
  record_.cursor_col = uint8_t(record_.left + length);
  SetHardwareCursor();
}

void WindowScreen::PlainWrite(uint8_t character) {
  video_.Store(record_.write_offset, {character, record_.attribute});
  record_.write_offset = uint16_t(record_.write_offset + 2);
}

uint8_t WindowScreen::ClampIntoWindow(int coordinate, uint8_t low, uint8_t high) {
  const int8_t value = int8_t(uint8_t(coordinate - 1));
  if (value < int8_t(low)) return low;
  if (value > int8_t(high)) return high;
  return uint8_t(value);
}

void WindowScreen::Locate(int row, int column) {
  record_.cursor_row = ClampIntoWindow(row, record_.top, record_.bottom);
  record_.cursor_col = ClampIntoWindow(column, record_.left, record_.right);
  CursorMoved();
}

void WindowScreen::CursorMoved() {
  SetHardwareCursor();
  UpdateWriteOffset();
}

void WindowScreen::Clear() {
  ScrollUp(machine_, 0, record_.attribute, Rectangle());
  Home();
}

void WindowScreen::EraseToRight() {
  for (int column = record_.cursor_col; column <= record_.right; ++column) {
    video_.Store(OffsetOf(record_.cursor_row, column), Blank());
  }
}

void WindowScreen::ScrollWindowUp() {
  ScrollUp(machine_, 1, record_.attribute, Rectangle());
}

void WindowScreen::SetHardwareCursor() {
  SetCursorPosition(machine_, record_.page, record_.cursor_row, record_.cursor_col);
}

void WindowScreen::UpdateWriteOffset() {
  record_.write_offset = OffsetOf(record_.cursor_row, record_.cursor_col);
}

uint16_t WindowScreen::OffsetOf(int row, int column) const {
  return uint16_t(record_.page_offset + 2 * (row * record_.columns + column));
}

ScreenRectangle WindowScreen::Rectangle() const {
  return {record_.top, record_.left, record_.bottom, record_.right};
}

}  // namespace electa::lowlevel
