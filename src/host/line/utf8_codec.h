// Code page 437 for a caller on a UTF-8 terminal: what the door sends becomes UTF-8, with
// the printable bytes as the glyphs a PC shows (the title art's half blocks, box lines) and
// the control bytes (line ends, tab, bell, backspace, escape, delete) left as controls,
// but for the form feed, the door's clear screen, which such a terminal only takes as a
// line feed: it goes as the erase and cursor-home sequences;
// what the caller types goes back to code page 437. A character the code page lacks, an
// invalid byte or a broken sequence becomes "?"; a sequence split across reads is kept
// until it is complete.
#pragma once

#include "host/line/line_codec.h"

namespace electa::host {

class Utf8Codec : public LineCodec {
 public:
  void FromCaller(std::string_view bytes, std::string& to_door, std::string& to_caller) override;
  void FromDoor(uint8_t byte, std::string& to_caller) override;

 private:
  void Finish(std::string& to_door);

  char32_t code_ = 0;
  char32_t lowest_ = 0;  // below it the sequence was longer than needed (overlong)
  int needed_ = 0;       // continuation bytes still to come
};

}  // namespace electa::host
