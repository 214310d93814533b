// The local screen in the sysop's terminal: the emulated text screen drawn with curses.
// Code page 437 glyphs appear as Unicode, the PC's attributes as colours (16 foregrounds
// when the terminal has them, else 8 and bold for the bright ones; 8 backgrounds; blink),
// and the hardware cursor where the CRT controller puts it. Only the cells that changed
// since the last drawing are sent.
//
// The keyboard is read separately (TtyKeys): curses only draws.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "host/fd_state.h"
#include "host/status.h"
#include "platform/video.h"
#include "platform/wiring.h"

namespace electa::host {

class TtyConsole : public platform::Display {
 public:
  TtyConsole();
  ~TtyConsole() override;
  TtyConsole(const TtyConsole&) = delete;
  TtyConsole& operator=(const TtyConsole&) = delete;

  // Takes over the terminal on standard input and output; fails when it cannot (an unknown
  // terminal type).
  Status Start();
  void Present(const platform::ScreenImage& image) override;
  void Beep();
  // Gives the terminal back for a while (a shell), and takes it again, redrawn.
  void Suspend();
  void Resume();
  // Puts the terminal back. What the screen last showed is printed after it, so it stays
  // readable where the terminal had switched to a screen of its own.
  void End();

  bool active() const { return started_ && !suspended_; }

 private:
  struct Curses;

  void Draw(bool everything);
  void DrawCell(int row, int col, uint8_t ch, uint8_t attribute);

  std::unique_ptr<Curses> curses_;
  // The terminal's modes as found, for a signal handler that must put them back itself.
  std::unique_ptr<SavedFdState> saved_terminal_;
  // What a signal handler writes to leave the screen, and to enter it again after a stop.
  std::string leave_text_, resume_text_;
  bool started_ = false;
  bool suspended_ = false;

  // What the program showed last, and what the terminal shows.
  std::array<uint8_t, platform::Video::kScreenBytes> cells_{};
  int cursor_row_ = 0, cursor_col_ = 0;
  bool cursor_visible_ = true;
  bool monochrome_ = false;
  bool have_image_ = false;

  std::array<uint16_t, 2000> drawn_{};
  bool drawn_valid_ = false;
  bool drawn_monochrome_ = false;
  int drawn_cursor_row_ = -1, drawn_cursor_col_ = -1;
  int drawn_cursor_visible_ = -1;
};

}  // namespace electa::host
