/*
 * Print sends text through Show to the screen and then the same bytes to the sink. Input is built
 * on Print, so its prompt, echo and rubouts reach the sink as well. Show reads the BIOS cursor
 * once, moves a local copy through Put and NextLine, and sets the BIOS cursor once at the end. A
 * wrap still owed is carried from one call to the next.
 */
#include "runtime/console.h"

#include "platform/machine.h"
#include "platform/video.h"
#include "runtime/run_time_error.h"

namespace electa::runtime {
namespace {

namespace bda = platform::bda;

constexpr uint8_t kVideoBios = 0x10;
constexpr uint8_t kKeyboardBios = 0x16;
constexpr uint8_t kSetCursor = 0x02;
constexpr uint8_t kScrollUp = 0x06;
constexpr uint8_t kTeletype = 0x0E;
constexpr uint16_t kReadKey = 0x0000;
constexpr int kTabWidth = 8;

constexpr char kBell = 7, kBackspace = 8, kTab = 9, kLineFeed = 10, kReturn = 13, kEscape = 27;

}  // namespace

Console::Console(platform::Machine& machine) : machine_(machine) {}

// The BIOS keeps the number of the last row, so 24 means 25 rows; 0 counts as not set.
int Console::rows() const {
  const uint8_t last_row = machine_.memory().Read8(bda::kRows);
  return last_row ? last_row + 1 : 25;
}

int Console::columns() const {
  const uint16_t count = machine_.memory().Read16(bda::kColumns);
  return count ? count : 80;
}

Console::Cursor Console::ReadCursor() const {
  // The row is the high byte: 0x0A05 is row 10, column 5. Both are then limited to the screen, so
  // that Put never computes a cell outside it from a stray cursor.
  const uint16_t position = machine_.memory().Read16(bda::kCursorPositions);  // page 0
  Cursor at{position >> 8, position & 0xFF};
  if (at.row >= rows()) at.row = rows() - 1;
  if (at.column >= columns()) at.column = columns() - 1;
  return at;
}

int Console::row() const {
  return ReadCursor().row;
}

int Console::column() const {
  return ReadCursor().column;
}

void Console::MoveCursor(Cursor at) {
  platform::Registers regs;
  regs.SetAh(kSetCursor);
  regs.SetBh(0);
  regs.SetDh(uint8_t(at.row));
  regs.SetDl(uint8_t(at.column));
  machine_.Int(kVideoBios, regs);
}

void Console::ScrollUp(uint8_t lines) {
  platform::Registers regs;
  regs.ax = platform::Registers::Word(kScrollUp, lines);
  regs.SetBh(attribute_);
  regs.cx = 0;
  regs.dx = platform::Registers::Word(uint8_t(rows() - 1), uint8_t(columns() - 1));
  machine_.Int(kVideoBios, regs);
}

// On the last row the text moves up instead and the row number stays.
void Console::NextLine(Cursor& at) {
  at.column = 0;
  if (at.row < rows() - 1) {
    ++at.row;
  } else {
    ScrollUp(1);
  }
}

void Console::Put(Cursor& at, uint8_t byte) {
  if (wrap_pending_) {
    NextLine(at);
    wrap_pending_ = false;
  }
  // Each cell is a character byte and an attribute byte, so in 80 columns row 1, column 0 lies 160
  // bytes into the page.
  const uint32_t cell = (uint32_t(machine_.video().segment()) << 4) +
                        machine_.memory().Read16(bda::kPageStart) +
                        uint32_t(at.row * columns() + at.column) * 2;
  machine_.memory().Write8(cell, byte);
  machine_.memory().Write8(cell + 1, attribute_);
  if (at.column == columns() - 1) {
    // The column stays on the last one, where a cursor can stand; the flag alone tells that the
    // cell is already filled.
    wrap_pending_ = true;
  } else {
    ++at.column;
  }
}

void Console::Show(std::string_view bytes) {
  Cursor at = ReadCursor();
  // A wrap owed from the last print holds only if nobody moved the cursor since.
  if (wrap_pending_ && (at.row != wrap_at_.row || at.column != wrap_at_.column))
    wrap_pending_ = false;
  for (const char c : bytes) {
    switch (c) {
      case kReturn:
        at.column = 0;
        wrap_pending_ = false;
        break;
      case kLineFeed:
        // The owed wrap is dropped first, or the next character would go down a second line.
        wrap_pending_ = false;
        NextLine(at);
        break;
      case kBackspace:
        // The cursor stands after the last character written, which a pending wrap keeps
        // in the last column; at the start of a line it goes back to the line above.
        if (wrap_pending_) {
          wrap_pending_ = false;
        } else if (at.column > 0) {
          --at.column;
        } else if (at.row > 0) {
          --at.row;
          at.column = columns() - 1;
        }
        break;
      case kTab:
        // At least one blank is written, so a tab at column 8 goes on to 16. The wrap test stops
        // it at the screen's edge; otherwise the blanks would run on into the next line.
        do {
          Put(at, ' ');
        } while (at.column % kTabWidth != 0 && !wrap_pending_);
        break;
      case kBell: {
        // The BIOS teletype sounds the beep and moves nothing.
        platform::Registers regs;
        regs.ax = platform::Registers::Word(kTeletype, uint8_t(kBell));
        machine_.Int(kVideoBios, regs);
        break;
      }
      default:
        Put(at, uint8_t(c));
    }
  }
  MoveCursor(at);
  wrap_at_ = at;
}

void Console::CopyToSink(std::string_view bytes) {
  if (platform::ConsoleSink* sink = machine_.wiring().console) sink->ConsoleText(bytes);
}

void Console::Cls() {
  ScrollUp(0);
  wrap_pending_ = false;
  MoveCursor({0, 0});
}

void Console::Color(int foreground, int background) {
  if (foreground < 0 || foreground > 31 || background < kKeepBackground || background > 15)
    throw RunTimeError(error_number::kIllegalFunctionCall);
  // Only the three paper bits are kept; blinking comes from the foreground alone. Color(30, 1)
  // gives 0x80 | 0x10 | 0x0E = 0x9E.
  const uint8_t paper =
      background == kKeepBackground ? uint8_t(attribute_ & 0x70) : uint8_t((background & 7) << 4);
  attribute_ = uint8_t((foreground >= 16 ? 0x80 : 0) | paper | (foreground & 15));
}

void Console::Print(std::string_view text, bool newline) {
  std::string bytes(text);
  if (newline) bytes += "\r\n";
  Show(bytes);
  CopyToSink(bytes);
}

std::string Console::Input(std::string_view prompt) {
  std::string question(prompt);
  question += "? ";
  Print(question, false);
  std::string typed;
  for (;;) {
    platform::Registers regs;
    regs.ax = kReadKey;
    machine_.Int(kKeyboardBios, regs);
    const char key = char(regs.Al());
    if (key == kReturn) break;
    if (key == kBackspace || key == kEscape) {
      // Esc takes back the whole line, one character at a time, as the screen shows it.
      const size_t keep = key == kEscape ? 0 : (typed.empty() ? 0 : typed.size() - 1);
      // With "abc" typed, Backspace keeps 2 characters and Esc keeps 0; with nothing typed neither
      // prints anything.
      while (typed.size() > keep) {
        typed.pop_back();
        // BS only moves the cursor, so a blank must overwrite the character before stepping back
        // again.
        Print("\b \b", false);
      }
      continue;
    }
    // Function keys (code 0) and other control keys are not part of an answer.
    if (uint8_t(key) < 32 || typed.size() >= kMaxInput) continue;
    typed += key;
    Print(std::string_view(&key, 1), false);
  }
  Print("", true);
  return typed;
}

}  // namespace electa::runtime
