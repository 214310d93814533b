// The title art: its texts as data (sizes, characters, how the colour form draws), then as a
// caller's 80x25 terminal shows them (libvterm, each text followed by CR LF, as PrintArtLine
// sends it), and the colour form once more on the local screen's caller window.
#include "poll/title_art.h"

#include <gtest/gtest.h>
#include <vterm.h>

#include <cctype>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "harness/fakes.h"
#include "lowlevel/library.h"
#include "lowlevel/screen/window_library.h"
#include "platform/machine.h"

namespace electa::testing {
namespace {

using poll::ColourArt;
using poll::PlainArt;

constexpr int kArtRows = 17;
constexpr int kArtColumns = 77;
constexpr int kScreenRows = 25;
constexpr int kScreenColumns = 80;
constexpr size_t kColourTexts = 30;
// Texts 2, 4, ... 26 (counted from 0) carry on rows 2 to 14.
constexpr size_t kFirstContinuation = 2;
constexpr size_t kLastContinuation = 26;
const std::string kOpening = "\x1B[40m\x1B[39m\x1B[0;1;33m";
const std::string kCaption = "ELECTA.EXE  Version 1.0";

// ANSI colour numbers, as a terminal reports them.
constexpr int kDefaultColour = -1;
constexpr int kRed = 1;
constexpr int kYellow = 3;
constexpr int kBlue = 4;
constexpr int kWhite = 7;

// Blank, asterisk, backslash, the three shades, the full and half blocks, the small square.
bool IsPictureCharacter(uint8_t c) {
  static const std::string kPicture = " *\\\xB0\xB1\xB2\xDB\xDC\xDD\xDE\xDF\xFE";
  return kPicture.find(char(c)) != std::string::npos;
}

// Letters, digits, full stop, colon and hyphen: the caption's own characters.
bool IsCaptionCharacter(uint8_t c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
         c == ':' || c == '-';
}

// ---------------------------------------------------------------- the texts as data

struct Sequence {
  size_t at = 0;            // index of the ESC in its text
  std::vector<int> params;  // as written; empty when none is
  char final = 0;
};

struct ParsedText {
  std::vector<Sequence> sequences;
  std::string printed;  // the characters outside the sequences
};

// Splits a text into ESC "[" sequences and printed characters; a malformed sequence fails.
ParsedText Parse(const std::string& text) {
  ParsedText parsed;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\x1B') {
      parsed.printed += text[i];
      continue;
    }
    Sequence s;
    s.at = i;
    if (i + 1 >= text.size() || text[i + 1] != '[') {
      ADD_FAILURE() << "ESC without [ at " << i << " of " << ::testing::PrintToString(text);
      return parsed;
    }
    size_t j = i + 2;
    std::string number;
    for (; j < text.size() && (std::isdigit(uint8_t(text[j])) || text[j] == ';'); ++j) {
      if (text[j] == ';') {
        s.params.push_back(number.empty() ? 0 : std::stoi(number));
        number.clear();
      } else {
        number += text[j];
      }
    }
    if (!number.empty() || !s.params.empty())
      s.params.push_back(number.empty() ? 0 : std::stoi(number));
    if (j >= text.size()) {
      ADD_FAILURE() << "unfinished sequence at " << i << " of " << ::testing::PrintToString(text);
      return parsed;
    }
    s.final = text[j];
    parsed.sequences.push_back(s);
    i = j;
  }
  return parsed;
}

bool IsContinuation(size_t index) {
  return index >= kFirstContinuation && index <= kLastContinuation && index % 2 == 0;
}

TEST(TitleArtTexts, ColourFormIsThirtyTextsOfAtMost77BytesFromAKnownColour) {
  const auto& art = ColourArt();
  ASSERT_EQ(art.size(), kColourTexts);
  for (size_t i = 0; i < art.size(); ++i)
    EXPECT_LE(art[i].size(), 77u) << "text " << i;
  EXPECT_EQ(art[0].substr(0, kOpening.size()), kOpening);
}

TEST(TitleArtTexts, PlainFormIsSeventeenRowsOf73Then77Characters) {
  const auto& art = PlainArt();
  ASSERT_EQ(art.size(), size_t(kArtRows));
  for (size_t row = 1; row <= art.size(); ++row)
    EXPECT_EQ(art[row - 1].size(), row <= 9 ? 73u : 77u) << "row " << row;
}

// Each of rows 2 to 14 is finished by a second text that goes back up and across: ESC "[A"
// then ESC "[nC" with n from 29 to 56, and no other text moves up.
TEST(TitleArtTexts, RowsTwoToFourteenAreFinishedByAContinuation) {
  const auto& art = ColourArt();
  ASSERT_EQ(art.size(), kColourTexts);
  for (size_t i = 0; i < art.size(); ++i) {
    SCOPED_TRACE("text " + std::to_string(i));
    const ParsedText parsed = Parse(art[i]);
    for (size_t k = 0; k < parsed.sequences.size(); ++k) {
      const Sequence& s = parsed.sequences[k];
      if (s.final == 'A') {
        EXPECT_TRUE(IsContinuation(i) && k == 0 && s.at == 0);
      }
    }
    if (!IsContinuation(i)) continue;
    ASSERT_GE(parsed.sequences.size(), 2u);
    EXPECT_EQ(art[i].substr(0, 3), "\x1B[A");
    const Sequence& across = parsed.sequences[1];
    EXPECT_EQ(across.at, 3u);
    EXPECT_EQ(across.final, 'C');
    ASSERT_EQ(across.params.size(), 1u);
    EXPECT_GE(across.params[0], 29);
    EXPECT_LE(across.params[0], 56);
  }
  // The caption of row 14 breaks after its third letter, which ends column 55.
  EXPECT_EQ(art[25].substr(art[25].size() - 3), "ELE");
  EXPECT_EQ(art[26], "\x1B[A\x1B[55CCTA.EXE  Version 1.0");
}

// Beyond the opening, only cursor up to start a continuation, cursor right, and the art's
// palette: reset, bold, red, yellow, blue and white, on black or blue. The local screen's
// interpreter reads all of these as a terminal does (it ignores 39 and reads 2, 4, 7 and 8 in
// its own way).
TEST(TitleArtTexts, ColourFormUsesOnlySequencesBothScreensReadAlike) {
  const std::set<int> kPalette = {0, 1, 31, 33, 34, 37, 40, 44};
  const auto& art = ColourArt();
  for (size_t i = 0; i < art.size(); ++i) {
    SCOPED_TRACE("text " + std::to_string(i));
    const size_t skip = i == 0 ? kOpening.size() : 0;
    for (const Sequence& s : Parse(art[i]).sequences) {
      if (s.at < skip) continue;
      const bool starts_continuation = IsContinuation(i) && s.at == 3;
      switch (s.final) {
        case 'A':
          EXPECT_TRUE(s.params.empty());
          break;
        case 'C':
          ASSERT_EQ(s.params.size(), 1u);
          if (!starts_continuation) {
            EXPECT_GE(s.params[0], 7) << "a blank stretch that short is written as blanks";
            EXPECT_LE(s.params[0], 52);
          }
          break;
        case 'm':
          EXPECT_FALSE(s.params.empty());
          for (int p : s.params)
            EXPECT_TRUE(kPalette.count(p)) << "attribute " << p;
          break;
        default:
          ADD_FAILURE() << "sequence ending in " << s.final;
      }
    }
  }
}

TEST(TitleArtTexts, BothFormsPrintOnlyTheArtsCharacters) {
  struct Form {
    const char* name;
    const std::vector<std::string>& texts;
    bool sequences_allowed;
  };
  for (const Form& form : {Form{"colour", ColourArt(), true}, Form{"plain", PlainArt(), false}}) {
    for (size_t i = 0; i < form.texts.size(); ++i) {
      const std::string printed =
          form.sequences_allowed ? Parse(form.texts[i]).printed : form.texts[i];
      for (char c : printed)
        EXPECT_TRUE(IsPictureCharacter(uint8_t(c)) || IsCaptionCharacter(uint8_t(c)))
            << form.name << " text " << i << " holds byte " << int(uint8_t(c));
    }
  }
}

TEST(TitleArtTexts, RulesAreSeventyEightHalfBlocks) {
  EXPECT_EQ(poll::UpperRule(), std::string(78, '\xDF'));
  EXPECT_EQ(poll::LowerRule(), std::string(78, '\xDC'));
}

// ---------------------------------------------------------------- on a caller's terminal

// The glyphs of the art's code page 437 bytes above 127.
constexpr std::pair<uint8_t, char32_t> kGlyphs[] = {
    {176, U'\u2591'}, {177, U'\u2592'}, {178, U'\u2593'}, {219, U'\u2588'}, {220, U'\u2584'},
    {221, U'\u258C'}, {222, U'\u2590'}, {223, U'\u2580'}, {254, U'\u25A0'},
};

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += char(c);
  } else if (c < 0x800) {
    out += char(0xC0 | (c >> 6));
    out += char(0x80 | (c & 0x3F));
  } else {
    out += char(0xE0 | (c >> 12));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  }
}

struct TerminalCell {
  uint8_t character = ' ';  // code page 437
  int fg = kDefaultColour;  // ANSI colour number, or kDefaultColour
  int bg = kDefaultColour;
  bool bold = false;

  // Something shows here: a character, or a background other than black.
  bool Painted() const { return character != ' ' || (bg != kDefaultColour && bg != 0); }
};

// An 80x25 UTF-8 terminal, fed what the caller receives in code page 437.
class CallerTerminal {
 public:
  CallerTerminal() : vt_(vterm_new(kScreenRows, kScreenColumns)) {
    vterm_set_utf8(vt_, 1);
    screen_ = vterm_obtain_screen(vt_);
    vterm_screen_reset(screen_, 1);
  }
  ~CallerTerminal() { vterm_free(vt_); }
  CallerTerminal(const CallerTerminal&) = delete;
  CallerTerminal& operator=(const CallerTerminal&) = delete;

  void Receive(const std::string& cp437) {
    std::string utf8;
    for (char byte : cp437) {
      const uint8_t b = uint8_t(byte);
      if (b < 0x80) {
        utf8 += byte;
        continue;
      }
      char32_t glyph = U'\uFFFD';
      for (const auto& [cp, unicode] : kGlyphs)
        if (cp == b) glyph = unicode;
      if (glyph == U'\uFFFD') ADD_FAILURE() << "no glyph for byte " << int(b);
      AppendUtf8(utf8, glyph);
    }
    vterm_input_write(vt_, utf8.data(), utf8.size());
  }

  void Show(const std::vector<std::string>& texts) {
    for (const std::string& text : texts)
      Receive(text + "\r\n");
  }

  // Row and column from 1.
  TerminalCell At(int row, int column) const {
    VTermScreenCell cell;
    vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell);
    TerminalCell out;
    const uint32_t c = cell.chars[0];
    if (c != 0 && c != ' ') {
      out.character = '?';
      if (c < 0x80) out.character = uint8_t(c);
      for (const auto& [cp, unicode] : kGlyphs)
        if (unicode == c) out.character = cp;
    }
    out.fg = ColourNumber(cell.fg, VTERM_COLOR_IS_DEFAULT_FG(&cell.fg));
    out.bg = ColourNumber(cell.bg, VTERM_COLOR_IS_DEFAULT_BG(&cell.bg));
    out.bold = cell.attrs.bold;
    return out;
  }

  std::string Text(int row, int column, int length) const {
    std::string text;
    for (int c = column; c < column + length; ++c)
      text += char(At(row, c).character);
    return text;
  }

  // Painted columns of a row within [first, last].
  std::vector<int> PaintedColumns(int row, int first = 1, int last = kScreenColumns) const {
    std::vector<int> columns;
    for (int c = first; c <= last; ++c)
      if (At(row, c).Painted()) columns.push_back(c);
    return columns;
  }

  std::pair<int, int> Cursor() const {
    VTermPos pos;
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
    return {pos.row + 1, pos.col + 1};
  }

 private:
  static int ColourNumber(const VTermColor& colour, bool is_default) {
    if (is_default) return kDefaultColour;
    if (!VTERM_COLOR_IS_INDEXED(&colour)) return -2;  // the art never asks for these
    return colour.indexed.idx;
  }

  VTerm* vt_;
  VTermScreen* screen_;
};

class TitleArtOnTerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    colour_.Show(ColourArt());
    plain_.Show(PlainArt());
  }

  CallerTerminal colour_;
  CallerTerminal plain_;
};

TEST_F(TitleArtOnTerminal, BothFormsDrawSeventeenRowsAndLeaveTheCursorOnRow18) {
  for (const CallerTerminal* screen : {&colour_, &plain_}) {
    SCOPED_TRACE(screen == &colour_ ? "colour" : "plain");
    for (int row = 1; row <= kScreenRows; ++row) {
      const std::vector<int> painted = screen->PaintedColumns(row);
      EXPECT_EQ(!painted.empty(), row <= kArtRows) << "row " << row;
      if (!painted.empty()) {
        EXPECT_LE(painted.back(), kArtColumns) << "row " << row;
      }
    }
    EXPECT_EQ(screen->Cursor(), std::make_pair(kArtRows + 1, 1));
  }
}

// The caption: the name and version, then three credit lines of the art's own wording, each
// from its column to the end of its row, in caption characters, and nothing of the sort
// anywhere else on the screen.
TEST_F(TitleArtOnTerminal, CaptionStandsInItsColumnsAndColours) {
  struct Line {
    int row;
    int column;
    int fg;
  };
  const Line lines[] = {{14, 53, kRed}, {15, 52, kWhite}, {16, 52, kBlue}, {17, 53, kWhite}};
  for (const CallerTerminal* screen : {&colour_, &plain_}) {
    SCOPED_TRACE(screen == &colour_ ? "colour" : "plain");
    for (const Line& line : lines) {
      SCOPED_TRACE("row " + std::to_string(line.row));
      EXPECT_FALSE(screen->At(line.row, line.column - 1).Painted());
      const std::vector<int> painted = screen->PaintedColumns(line.row, line.column);
      ASSERT_FALSE(painted.empty());
      EXPECT_EQ(painted.front(), line.column);
      const std::string text =
          screen->Text(line.row, line.column, painted.back() - line.column + 1);
      if (line.row == 14) {
        EXPECT_EQ(text, kCaption);
      }
      for (int c = line.column; c <= painted.back(); ++c) {
        const TerminalCell cell = screen->At(line.row, c);
        EXPECT_TRUE(cell.character == ' ' || IsCaptionCharacter(cell.character)) << "column " << c;
        if (screen == &colour_ && cell.character != ' ') {
          EXPECT_EQ(cell.fg, line.fg) << "column " << c;
          EXPECT_TRUE(cell.bold) << "column " << c;
        }
      }
    }
    for (int row = 1; row <= kScreenRows; ++row) {
      for (int c = 1; c <= kScreenColumns; ++c) {
        if (row >= 14 && c >= 52) continue;
        EXPECT_FALSE(IsCaptionCharacter(screen->At(row, c).character))
            << "row " << row << " column " << c;
      }
    }
  }
}

// The picture of the colour form: the pole, the star field, the three words and the flag's
// lower end cut back row by row.
TEST_F(TitleArtOnTerminal, ColourFormShowsFlagPoleStarsAndWords) {
  for (int row = 1; row <= 13; ++row) {
    const TerminalCell pole = colour_.At(row, 1);
    EXPECT_EQ(pole.character, 178) << "row " << row;
    EXPECT_EQ(pole.fg, kYellow) << "row " << row;
    EXPECT_TRUE(pole.bold) << "row " << row;
  }
  for (int row = 1; row <= kScreenRows; ++row) {
    int stars = 0;
    for (int c = 1; c <= kScreenColumns; ++c) {
      const TerminalCell cell = colour_.At(row, c);
      if (cell.character != '*') continue;
      ++stars;
      EXPECT_LT(c, 25) << "row " << row;
      EXPECT_EQ(cell.fg, kWhite);
      EXPECT_EQ(cell.bg, kBlue);
    }
    EXPECT_EQ(stars > 0, row <= 8) << "row " << row;
  }
  // Words on rows 2-4, 6-8 and 10-12 right of the flag; the rows between are empty there.
  for (int row = 1; row <= 13; ++row) {
    const int fg = row >= 2 && row <= 4     ? kWhite
                   : row >= 6 && row <= 8   ? kRed
                   : row >= 10 && row <= 12 ? kBlue
                                            : kDefaultColour;
    const std::vector<int> lettering = colour_.PaintedColumns(row, 50);
    EXPECT_EQ(lettering.empty(), fg == kDefaultColour) << "row " << row;
    for (int c : lettering)
      EXPECT_EQ(colour_.At(row, c).fg, fg) << "row " << row << " column " << c;
  }
  // The flag stays within columns 1 to 49, and its lower end starts further right each row.
  int previous_start = 1;
  for (int row = 14; row <= 16; ++row) {
    const std::vector<int> flag = colour_.PaintedColumns(row, 1, 49);
    ASSERT_FALSE(flag.empty()) << "row " << row;
    EXPECT_GT(flag.front(), previous_start) << "row " << row;
    previous_start = flag.front();
  }
  EXPECT_TRUE(colour_.PaintedColumns(17, 1, 51).empty());
}

// The plain form draws the same picture in the same cells. The flag's colours become shades
// there, so its cells are compared by whether they show anything (a character, or in colour a
// background); the lettering and caption right of the flag must match character for
// character.
TEST_F(TitleArtOnTerminal, PlainFormCoversTheCellsOfTheColourForm) {
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int c = 1; c <= kScreenColumns; ++c) {
      const TerminalCell colour = colour_.At(row, c);
      const TerminalCell plain = plain_.At(row, c);
      EXPECT_EQ(plain.character != ' ', colour.Painted()) << "row " << row << " column " << c;
      if (c >= 50) {
        EXPECT_EQ(plain.character, colour.character) << "row " << row << " column " << c;
      }
    }
  }
}

// ---------------------------------------------------------------- on the local screen

// The caller window as the door sets it up (rows 1 to 23, ANSI writer) on an emulated PC.
class LocalScreen {
 public:
  LocalScreen() : machine_(pc_.Build()), windows_(machine_, state_, [] {}) {
    int error = 0;
    windows_.DefineWindow(1, 0, 1, 1, 23, 80, error);
    windows_.SetWindowAnsi(1, error);
    windows_.ClearWindow(1, error);
  }

  void Show(const std::vector<std::string>& texts) {
    int error = 0;
    for (const std::string& text : texts)
      windows_.WindowPrint(1, text + "\r\n", error);
  }

  uint8_t Character(int row, int column) const {
    return machine_.memory().Read8(Cell(row, column));
  }
  uint8_t Attribute(int row, int column) const {
    return machine_.memory().Read8(Cell(row, column) + 1);
  }

  std::pair<int, int> Cursor() {
    int row = 0, column = 0, error = 0;
    windows_.GetWindowCursor(1, row, column, error);
    return {row, column};
  }

 private:
  static uint32_t Cell(int row, int column) {
    return 0xB8000 + 2 * uint32_t((row - 1) * kScreenColumns + (column - 1));
  }

  TestPc pc_;
  platform::Machine& machine_;
  lowlevel::LibraryState state_;
  lowlevel::WindowLibrary windows_;
};

// ANSI colour number to PC colour number.
constexpr int kPcColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// The local screen interprets the same bytes: every cell the caller's terminal shows must have
// the same character, foreground (bold as intensity) and background there.
TEST(TitleArtOnLocalScreen, ColourFormLooksAsOnTheCallersTerminal) {
  CallerTerminal terminal;
  terminal.Show(ColourArt());
  LocalScreen local;
  local.Show(ColourArt());
  for (int row = 1; row <= 23; ++row) {
    for (int c = 1; c <= kScreenColumns; ++c) {
      SCOPED_TRACE("row " + std::to_string(row) + " column " + std::to_string(c));
      const TerminalCell cell = terminal.At(row, c);
      const int attribute = local.Attribute(row, c);
      EXPECT_EQ(local.Character(row, c), cell.character);
      const int bg = cell.bg == kDefaultColour ? 0 : cell.bg;
      ASSERT_TRUE(bg >= 0 && bg < 8);
      EXPECT_EQ(attribute >> 4, kPcColour[bg]);
      if (cell.character == ' ') continue;
      ASSERT_TRUE(cell.fg >= 0 && cell.fg < 8) << "a character in the terminal's own colour";
      EXPECT_EQ(attribute & 0x0F, kPcColour[cell.fg] + (cell.bold ? 8 : 0));
    }
  }
  EXPECT_EQ(local.Cursor(), std::make_pair(kArtRows + 1, 1));
}

}  // namespace
}  // namespace electa::testing
