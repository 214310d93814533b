// Writes the bytes a caller receives for one form of the title art, each text followed by
// CR LF as PrintArtLine sends it, to standard output. Built and run by art_png.sh.
#include <cstdio>
#include <string>
#include <vector>

#include "poll/title_art.h"

int main(int argc, char** argv) {
  const std::string form = argc == 2 ? argv[1] : "";
  if (form != "colour" && form != "plain") {
    std::fputs("usage: art_bytes colour|plain\n", stderr);
    return 2;
  }
  const std::vector<std::string>& texts =
      form == "colour" ? electa::poll::ColourArt() : electa::poll::PlainArt();
  for (const std::string& text : texts) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputs("\r\n", stdout);
  }
  return 0;
}
