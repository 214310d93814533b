/*
 * Turns the bytes for a window's ANSI writer into cells, cursor moves and attribute changes. Write
 * picks a handler by the state in the window record, and Final hands the byte that ends a sequence
 * to its action in the table. Progress is kept in that record, not in the interpreter. The result
 * handed back up the calls says whether a character was placed, since PlainWrite leaves the cursor
 * column to the caller.
 */
#include "lowlevel/screen/ansi_interpreter.h"

#include <algorithm>

#include "lowlevel/screen/ansi_attribute.h"

namespace electa::lowlevel {
namespace {

enum State : uint8_t { kNormal = 0, kAfterEscape = 1, kInParameters = 2 };

constexpr int kLastParameter = 9;
constexpr int kClearWholeWindow = 2;
constexpr int kAutoWrapMode = 7;

}  // namespace

const AnsiInterpreter::FinalByte AnsiInterpreter::kFinalBytes[] = {
    {'A', &AnsiInterpreter::CursorUp},         {'B', &AnsiInterpreter::CursorDown},
    {'C', &AnsiInterpreter::CursorRight},      {'D', &AnsiInterpreter::CursorLeft},
    {'H', &AnsiInterpreter::CursorPosition},   {'f', &AnsiInterpreter::CursorPosition},
    {'s', &AnsiInterpreter::SaveCursor},       {'u', &AnsiInterpreter::RestoreCursor},
    {'J', &AnsiInterpreter::EraseDisplay},     {'K', &AnsiInterpreter::EraseLine},
    {'h', &AnsiInterpreter::SetMode},          {'l', &AnsiInterpreter::ResetMode},
    {'m', &AnsiInterpreter::SelectAttributes},
};

bool AnsiInterpreter::Write(uint8_t byte) {
  switch (target_.record().ansi_state) {
    case kAfterEscape:
      return AfterEscape(byte);
    case kInParameters:
      return InParameters(byte);
    default:
      return Normal(byte);
  }
}

bool AnsiInterpreter::Normal(uint8_t byte) {
  WindowRecord& w = target_.record();
  if (byte != kEscape) {
    target_.PlainWrite(byte);
    return true;
  }
  w.ansi_state = kAfterEscape;
  // Cleared at ESC and not at the end of a sequence, so the actions can still read the parameters,
  // and ESC [ m finds a single 0.
  w.ansi_params.fill(0);
  w.ansi_index = 0;
  return false;
}

bool AnsiInterpreter::AfterEscape(uint8_t byte) {
  WindowRecord& w = target_.record();
  if (byte == '[') {
    w.ansi_state = kInParameters;
    return false;
  }
  // A second ESC lands here too and starts nothing: ESC ESC [ writes the ESC and then the bracket.
  w.ansi_state = kNormal;
  target_.PlainWrite(byte);
  return true;
}

bool AnsiInterpreter::InParameters(uint8_t byte) {
  WindowRecord& w = target_.record();
  if (byte == '=') return false;
  if (byte == ';') {
    // Past the tenth parameter the semicolon is dropped and later digits extend that one: 5;6
    // there reads as 56.
    if (w.ansi_index < kLastParameter) ++w.ansi_index;
    return false;
  }
  if (byte >= '0' && byte <= '9') {
    uint16_t& parameter = w.ansi_params[w.ansi_index];
    // Wraps at 16 bits: 65537 is kept as 1.
    parameter = uint16_t(parameter * 10 + (byte - '0'));
    return false;
  }
  w.ansi_state = kNormal;
  return Final(byte);
}

bool AnsiInterpreter::Final(uint8_t byte) {
  for (const FinalByte& entry : kFinalBytes) {
    if (entry.final == byte) return (this->*entry.action)(byte);
  }
  return WriteFinal(byte);
}

int AnsiInterpreter::Count() const {
  const WindowRecord& w = target_.record();
  // The last parameter counts, not the first: ESC [ 5;2 A moves by 2, ESC [ 5; A by 1.
  return OrOne(w.ansi_params[w.ansi_index]);
}

bool AnsiInterpreter::CursorUp(uint8_t) {
  WindowRecord& w = target_.record();
  // A restored cursor may lie above the window; without the test, max would pull it down to the
  // top edge. The subtraction is done in int, so row 3 less 10 is -7 before the clamp.
  if (w.cursor_row > w.top) w.cursor_row = uint8_t(std::max(w.cursor_row - Count(), int{w.top}));
  target_.CursorMoved();
  return false;
}

bool AnsiInterpreter::CursorDown(uint8_t) {
  WindowRecord& w = target_.record();
  if (w.cursor_row < w.bottom) {
    // Clamped before the cast, as a count may be larger than the 8-bit row holds.
    w.cursor_row = uint8_t(std::min(w.cursor_row + Count(), int{w.bottom}));
  }
  target_.CursorMoved();
  return false;
}

bool AnsiInterpreter::CursorRight(uint8_t) {
  WindowRecord& w = target_.record();
  if (w.cursor_col < w.right) {
    w.cursor_col = uint8_t(std::min(w.cursor_col + Count(), int{w.right}));
  }
  target_.CursorMoved();
  return false;
}

bool AnsiInterpreter::CursorLeft(uint8_t) {
  WindowRecord& w = target_.record();
  if (w.cursor_col > w.left) w.cursor_col = uint8_t(std::max(w.cursor_col - Count(), int{w.left}));
  target_.CursorMoved();
  return false;
}

bool AnsiInterpreter::CursorPosition(uint8_t) {
  const WindowRecord& w = target_.record();
  target_.Locate(OrOne(w.ansi_params[0]), OrOne(w.ansi_params[1]));
  return false;
}

bool AnsiInterpreter::SaveCursor(uint8_t) {
  WindowRecord& w = target_.record();
  w.saved_row = w.cursor_row;
  w.saved_col = w.cursor_col;
  return false;
}

bool AnsiInterpreter::RestoreCursor(uint8_t) {
  WindowRecord& w = target_.record();
  w.cursor_row = w.saved_row;
  w.cursor_col = w.saved_col;
  target_.CursorMoved();
  return false;
}

bool AnsiInterpreter::EraseDisplay(uint8_t final) {
  // Only the whole-window form is known; the others show their letter.
  if (Count() != kClearWholeWindow) return WriteFinal(final);
  target_.Clear();
  return false;
}

bool AnsiInterpreter::EraseLine(uint8_t) {
  target_.EraseToRight();
  return false;
}

bool AnsiInterpreter::SetMode(uint8_t) {
  if (Count() == kAutoWrapMode) target_.record().word_wrap = 1;
  return false;
}

bool AnsiInterpreter::ResetMode(uint8_t) {
  target_.record().word_wrap = 0;
  return false;
}

bool AnsiInterpreter::SelectAttributes(uint8_t) {
  WindowRecord& w = target_.record();
  // Parameters are passed on raw, a 0 staying 0, and in order, each changing the attribute the one
  // before it left.
  for (int i = 0; i <= w.ansi_index; ++i)
    w.attribute = ApplyAnsiAttribute(w.attribute, w.ansi_params[i]);
  return false;
}

bool AnsiInterpreter::WriteFinal(uint8_t final) {
  target_.PlainWrite(final);
  return true;
}

}  // namespace electa::lowlevel
