#include "host/console/screen_text.h"

#include "host/cp437.h"

namespace electa::host {

std::string ScreenAsText(const uint8_t* cells) {
  constexpr int kRows = 25, kColumns = 80;
  std::string text;
  size_t kept = 0;  // the length up to the last row that is not blank
  for (int row = 0; row < kRows; ++row) {
    std::string line;
    size_t used = 0;
    for (int col = 0; col < kColumns; ++col) {
      const uint8_t ch = cells[(row * kColumns + col) * 2];
      // The blank no-break space at 255 is a blank too.
      if (ch == 0 || ch == ' ' || ch == 255) {
        line.push_back(' ');
        continue;
      }
      AppendUtf8(line, Cp437Glyph(ch));
      used = line.size();
    }
    line.resize(used);
    text += line;
    text.push_back('\n');
    if (used > 0) kept = text.size();
  }
  text.resize(kept);
  return text;
}

}  // namespace electa::host
