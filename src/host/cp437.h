// Code page 437, the PC's character set, against Unicode: the glyph each byte shows on the
// screen and the way back, for the terminal, the keyboard and the console copy.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace electa::host {

// The character the PC's screen shows for a byte. The control range has glyphs too (1 is a
// smiling face, 13 a note), because video memory shows every byte; 0 shows as a blank.
char32_t Cp437Glyph(uint8_t byte);

// The byte whose glyph is `c`, for keys typed on a Unicode terminal. Control characters map
// to themselves; a few look-alikes that terminals send (Greek beta for sharp s, micro for mu)
// are accepted too. False when code page 437 has no such character.
bool Cp437FromUnicode(char32_t c, uint8_t& byte);

void AppendUtf8(std::string& out, char32_t c);
// One byte of text as UTF-8: a printable byte as its glyph, a control byte (line ends, tab,
// bell, escape, delete) as itself.
void AppendCp437AsUtf8(std::string& out, uint8_t byte);

// Text as a UTF-8 log shows it: printable bytes as their glyphs, while control bytes (line
// ends, tab, bell, escape) stay controls, since they are meant as such on a console.
std::string Cp437ToUtf8(std::string_view cp437);

}  // namespace electa::host
