// The system console: the plain screen output and line input of the runtime (clear, colour,
// print, input with a question mark) that start-up uses for its messages and the local
// log-on for its two questions, before the door's own windows take the screen.
//
// Its cursor is the BIOS cursor of page 0, so it goes on where anything else that used the
// BIOS left it. Characters go straight into text video memory with the current attribute;
// the cursor moves and the screen scrolls through the video BIOS (INT 10h 02h and 06h). CR,
// LF (down a line, to its start), BEL, BS and TAB (to the next multiple of 8) are acted on;
// every other byte is shown as its glyph. A line that fills the last column wraps when the
// next character comes, so a full line followed by a line end leaves no blank line.
//
// Everything it prints also goes, byte for byte, to the wiring's ConsoleSink when one is
// wired: a door without a local screen shows its start-up messages there.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace electa::platform {
class Machine;
}

namespace electa::runtime {

class Console {
 public:
  static constexpr int kKeepBackground = -1;
  static constexpr size_t kMaxInput = 255;

  explicit Console(platform::Machine& machine);

  // Clears the whole screen in the current colours; the cursor goes to the top left.
  void Cls();
  // Foreground 0-15, or 16-31 for the same blinking; background 0-7 (8-15 as 0-7). Anything
  // else is error 5.
  void Color(int foreground, int background = kKeepBackground);
  // The text, then a line end (CR LF) when `newline`.
  void Print(std::string_view text, bool newline = true);
  // Prints the prompt and "? ", reads a line from the keyboard with echo until Enter, then
  // ends the line. Backspace takes back the last character, Esc the whole line; function
  // keys and other control keys are ignored. The whole typed line is the answer, commas and
  // quotes included.
  std::string Input(std::string_view prompt);

  uint8_t attribute() const { return attribute_; }
  // The cursor, counted from 0.
  int row() const;
  int column() const;

 private:
  struct Cursor {
    int row = 0, column = 0;
  };
  Cursor ReadCursor() const;
  void MoveCursor(Cursor at);
  void Put(Cursor& at, uint8_t byte);
  void NextLine(Cursor& at);
  // The whole screen up by `lines`, blank lines in the current colours; 0 blanks it all.
  void ScrollUp(uint8_t lines);
  int rows() const;
  int columns() const;
  // Prints without copying to the sink.
  void Show(std::string_view bytes);
  void CopyToSink(std::string_view bytes);

  platform::Machine& machine_;
  uint8_t attribute_ = 0x07;
  // Set when the last column was written; a wrap is then owed at `wrap_at`, unless the
  // cursor has been moved since.
  bool wrap_pending_ = false;
  Cursor wrap_at_;
};

}  // namespace electa::runtime
