// The escape-sequence interpreter of a window's ANSI writer: a byte-level state machine over
// the window record's AnsiState, AnsiParams and AnsiIndex, so a sequence may be split over
// several prints. Control bytes (CR, LF, BS, TAB, FF, BEL) never reach it: the window acts on
// them first, in or out of a sequence.
//
//   state 0  ESC -> 1; any other byte is written plainly
//   state 1  "[" -> 2; any other byte -> 0 and is written plainly (the ESC is dropped)
//   state 2  "=" ignored; ";" next parameter (at most ten); digits build the parameter;
//            any other byte is the final byte, acted on by the table below, then -> 0
//
//   A B C D  cursor up, down, right, left n, stopping at the window's edge (n: 0 reads as 1)
//   H f      cursor to row;column, 1-based screen coordinates clamped into the window
//   s u      save the cursor; put it back, unclamped
//   J        n = 2: clear the window and home the cursor; otherwise the letter J is written
//   K        blank from the cursor to the right edge; the cursor stays
//   h l      n = 7: word wrap on; word wrap off
//   m        each parameter collected changes the attribute (ansi_attribute.h)
//   other    the final byte itself is written
#pragma once

#include <cstdint>

#include "lowlevel/channel_block.h"

namespace electa::lowlevel {

// The byte that starts an escape sequence.
constexpr uint8_t kEscape = 27;

// What a sequence acts on: one window's record, cells and cursor.
class AnsiTarget {
 public:
  virtual ~AnsiTarget() = default;
  virtual WindowRecord& record() = 0;
  // Stores the character with the window's attribute at the cursor and advances the store
  // position; the cursor column is the caller's to move.
  virtual void PlainWrite(uint8_t character) = 0;
  // 1-based screen coordinates, clamped into the window; the hardware cursor follows.
  virtual void Locate(int row, int column) = 0;
  // The record's cursor was moved: the hardware cursor and the store position follow.
  virtual void CursorMoved() = 0;
  // Blanks the window's rectangle and homes the cursor.
  virtual void Clear() = 0;
  // Blanks from the cursor to the window's right edge on the cursor row.
  virtual void EraseToRight() = 0;
};

class AnsiInterpreter {
 public:
  explicit AnsiInterpreter(AnsiTarget& target) : target_(target) {}

  // One byte for the ANSI writer; true when it placed a character.
  bool Write(uint8_t byte);

 private:
  bool Normal(uint8_t byte);
  bool AfterEscape(uint8_t byte);
  bool InParameters(uint8_t byte);
  bool Final(uint8_t byte);

  bool CursorUp(uint8_t final);
  bool CursorDown(uint8_t final);
  bool CursorRight(uint8_t final);
  bool CursorLeft(uint8_t final);
  bool CursorPosition(uint8_t final);
  bool SaveCursor(uint8_t final);
  bool RestoreCursor(uint8_t final);
  bool EraseDisplay(uint8_t final);
  bool EraseLine(uint8_t final);
  bool SetMode(uint8_t final);
  bool ResetMode(uint8_t final);
  bool SelectAttributes(uint8_t final);
  bool WriteFinal(uint8_t final);

  // The parameter being collected, 0 read as 1: the count of a move, the mode of J and h.
  int Count() const;
  static int OrOne(uint16_t parameter) { return parameter == 0 ? 1 : parameter; }

  using Action = bool (AnsiInterpreter::*)(uint8_t final);
  struct FinalByte {
    uint8_t final;
    Action action;
  };
  static const FinalByte kFinalBytes[];

  AnsiTarget& target_;
};

}  // namespace electa::lowlevel
