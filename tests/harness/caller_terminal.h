// What the caller sees: the bytes the caller received, fed to a real terminal emulator
// (libvterm, 80 x 25, bytes taken as they come, or as UTF-8 for a caller on a UTF-8
// terminal).
#pragma once

#include <vterm.h>

#include <string>

namespace electa::testing {

class CallerTerminal {
 public:
  enum class Text { kBytes, kUtf8 };
  explicit CallerTerminal(Text text = Text::kBytes) : vt_(vterm_new(kRows, kColumns)) {
    vterm_set_utf8(vt_, text == Text::kUtf8);
    screen_ = vterm_obtain_screen(vt_);
    vterm_screen_reset(screen_, 1);
  }
  ~CallerTerminal() { vterm_free(vt_); }
  CallerTerminal(const CallerTerminal&) = delete;
  CallerTerminal& operator=(const CallerTerminal&) = delete;

  void Feed(const std::string& bytes) { vterm_input_write(vt_, bytes.data(), bytes.size()); }

  // A row's characters, 1-based, trailing blanks cut.
  std::string Row(int row) const {
    std::string text;
    for (int column = 1; column <= kColumns; ++column) {
      const uint32_t c = Cell(row, column).chars[0];
      text.push_back(c == 0 ? ' ' : char(c));
    }
    return text.substr(0, text.find_last_not_of(' ') + 1);
  }

  VTermScreenCell Cell(int row, int column) const {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell);
    return cell;
  }
  // The palette index of the cell's foreground or background (0-7 for SGR 30-37, 40-47),
  // or -1 for the terminal's default colour.
  int Foreground(int row, int column) const { return Index(Cell(row, column).fg, true); }
  int Background(int row, int column) const { return Index(Cell(row, column).bg, false); }
  bool Bold(int row, int column) const { return Cell(row, column).attrs.bold; }

  VTermPos CursorPos() const {
    VTermPos pos{};
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
    return pos;
  }

  static constexpr int kRows = 25;
  static constexpr int kColumns = 80;

 private:
  static int Index(const VTermColor& color, bool foreground) {
    if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&color) : VTERM_COLOR_IS_DEFAULT_BG(&color)) {
      return -1;
    }
    return VTERM_COLOR_IS_INDEXED(&color) ? color.indexed.idx : -2;
  }

  VTerm* vt_;
  VTermScreen* screen_;
};

}  // namespace electa::testing
