#include "host/console/tty_console.h"

#include <langinfo.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// curses.h defines macros with everyday names; it stays in this file.
#include <curses.h>

#include "host/console/screen_text.h"
#include "host/cp437.h"
#include "host/signals.h"

namespace electa::host {
namespace {

constexpr int kRows = 25, kColumns = 80;

// The PC's colour numbers in curses' order: PC 1 is blue, curses 1 is red.
constexpr short kCursesColour[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                    COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

enum class ColourMode { kNone, kEight, kSixteen };

// A terminfo string capability, or empty.
std::string Capability(const char* name) {
  const char* s = tigetstr(const_cast<char*>(name));
  if (s == nullptr || s == reinterpret_cast<const char*>(-1)) return {};
  return s;
}

}  // namespace

struct TtyConsole::Curses {
  SCREEN* screen = nullptr;
  ColourMode colours = ColourMode::kNone;
  bool own_screen = false;  // the terminal switches to a screen of its own (and back)
};

TtyConsole::TtyConsole() : curses_(std::make_unique<Curses>()) {}

TtyConsole::~TtyConsole() {
  End();
}

Status TtyConsole::Start() {
  // Only the character type: numbers must keep their decimal point everywhere else.
  std::setlocale(LC_CTYPE, "");
  if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) {
    // The glyphs need UTF-8; today's terminals speak it even where no locale says so.
    std::setlocale(LC_CTYPE, "C.UTF-8");
  }
  saved_terminal_ = std::make_unique<SavedFdState>(STDIN_FILENO);
  curses_->screen = newterm(nullptr, stdout, stdin);
  if (!curses_->screen) {
    saved_terminal_.reset();
    const char* term = std::getenv("TERM");
    return Error{std::string("the terminal type ") + (term ? term : "(TERM is not set)") +
                 " is not known"};
  }
  started_ = true;
  raw();
  noecho();
  nonl();
  meta(stdscr, TRUE);
  // Typed keys are ours to read: curses must not stop drawing to look at them.
  typeahead(-1);
  intrflush(stdscr, FALSE);
  scrollok(stdscr, FALSE);
  leaveok(stdscr, FALSE);
  // A colour pair for each PC attribute's colours, numbered background times the foregrounds
  // shown plus foreground; the bright foregrounds (8 to 15) only with sixteen colours.
  int foregrounds = 0;
  if (has_colors() && start_color() == OK) {
    if (COLORS >= 16 && COLOR_PAIRS >= 128) {
      curses_->colours = ColourMode::kSixteen;
      foregrounds = 16;
    } else if (COLOR_PAIRS >= 64) {
      curses_->colours = ColourMode::kEight;
      foregrounds = 8;
    }
  }
  for (int bg = 0; bg < 8; ++bg) {
    for (int fg = 0; fg < foregrounds; ++fg) {
      const short pair = short(bg * foregrounds + fg);
      const short f = short(kCursesColour[fg & 7] + (fg & 8));
      if (pair == 0) {
        assume_default_colors(f, kCursesColour[bg]);
      } else {
        init_pair(pair, f, kCursesColour[bg]);
      }
    }
  }
  curses_->own_screen = !Capability("smcup").empty();
  // What a signal handler writes if it must end or stop the program before curses can.
  leave_text_ = "\r\n" + Capability("sgr0") + Capability("cnorm") + Capability("rmcup");
  resume_text_ = Capability("smcup");
  SetEmergencyTerminalText(leave_text_, resume_text_);
  erase();
  refresh();
  drawn_valid_ = false;
  return Status();
}

void TtyConsole::Present(const platform::ScreenImage& image) {
  if (!image.cells) return;
  std::memcpy(cells_.data(), image.cells, cells_.size());
  cursor_row_ = image.cursor_row;
  cursor_col_ = image.cursor_col;
  cursor_visible_ = image.cursor_visible;
  monochrome_ = image.monochrome;
  have_image_ = true;
  if (!active()) return;
  bool everything = false;
  if (TakeContinued()) {
    clearok(curscr, TRUE);
    drawn_cursor_visible_ = -1;
    everything = true;
  }
  if (TakeWindowResize()) {
    winsize size{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
      resizeterm(size.ws_row, size.ws_col);
    }
    clearok(curscr, TRUE);
    everything = true;
  }
  Draw(everything);
}

void TtyConsole::Draw(bool everything) {
  if (everything || !drawn_valid_ || drawn_monochrome_ != monochrome_) {
    drawn_valid_ = false;
    drawn_monochrome_ = monochrome_;
  }
  bool changed = false;
  for (int row = 0; row < kRows; ++row) {
    for (int col = 0; col < kColumns; ++col) {
      const int i = row * kColumns + col;
      const uint16_t cell = uint16_t(cells_[i * 2] | (cells_[i * 2 + 1] << 8));
      if (drawn_valid_ && drawn_[i] == cell) continue;
      drawn_[i] = cell;
      changed = true;
      if (row < LINES && col < COLS) DrawCell(row, col, cells_[i * 2], cells_[i * 2 + 1]);
    }
  }
  drawn_valid_ = true;
  const int visible = cursor_visible_ ? 1 : 0;
  if (visible != drawn_cursor_visible_) {
    curs_set(visible);
    drawn_cursor_visible_ = visible;
    changed = true;
  }
  if (changed || cursor_row_ != drawn_cursor_row_ || cursor_col_ != drawn_cursor_col_) {
    if (cursor_row_ < LINES && cursor_col_ < COLS) move(cursor_row_, cursor_col_);
    drawn_cursor_row_ = cursor_row_;
    drawn_cursor_col_ = cursor_col_;
    refresh();
  }
}

void TtyConsole::DrawCell(int row, int col, uint8_t ch, uint8_t attribute) {
  const int fg = attribute & 0x0F, bg = (attribute >> 4) & 0x07;
  const bool blink = (attribute & 0x80) != 0;
  attr_t attrs = blink ? A_BLINK : A_NORMAL;
  short pair = 0;
  const ColourMode colours = curses_->colours;
  if (monochrome_ || colours == ColourMode::kNone) {
    // A monochrome adapter knows normal, bright, underlined, reverse and hidden; a
    // terminal without colours shows a coloured background as reverse.
    const bool reverse = monochrome_ ? (bg == 7 && (fg & 7) == 0) : bg != 0;
    if (!reverse && (fg & 7) == 0 && bg == 0) ch = ' ';
    if (reverse) attrs |= A_REVERSE;
    if (fg & 8) attrs |= A_BOLD;
    if (monochrome_ && !reverse && (fg & 7) == 1) attrs |= A_UNDERLINE;
    if (colours != ColourMode::kNone) pair = 7;  // light grey on black
  } else if (colours == ColourMode::kSixteen) {
    pair = short(bg * 16 + fg);
  } else {
    pair = short(bg * 8 + (fg & 7));
    if (fg & 8) attrs |= A_BOLD;
  }
  const wchar_t glyph[2] = {wchar_t(Cp437Glyph(ch)), L'\0'};
  cchar_t cell;
  setcchar(&cell, glyph, attrs, pair, nullptr);
  mvadd_wch(row, col, &cell);
}

void TtyConsole::Beep() {
  if (active()) beep();
}

void TtyConsole::Suspend() {
  if (!active()) return;
  def_prog_mode();
  endwin();
  std::fflush(stdout);
  suspended_ = true;
  // The shell has the terminal as it was: a stop or an end now leaves it so.
  SetEmergencyTerminalText("");
}

void TtyConsole::Resume() {
  if (!started_ || !suspended_) return;
  suspended_ = false;
  SetEmergencyTerminalText(leave_text_, resume_text_);
  reset_prog_mode();
  clearok(curscr, TRUE);
  drawn_cursor_visible_ = -1;
  Draw(true);
}

void TtyConsole::End() {
  if (!started_) return;
  if (!suspended_) endwin();
  started_ = suspended_ = false;
  SetEmergencyTerminalText("");
  if (curses_->own_screen && have_image_) {
    const std::string text = ScreenAsText(cells_.data());
    std::fwrite(text.data(), 1, text.size(), stdout);
  }
  std::fflush(stdout);
  delscreen(curses_->screen);
  curses_->screen = nullptr;
  saved_terminal_.reset();
}

}  // namespace electa::host
