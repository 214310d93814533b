// Code page 437 for a caller on a UTF-8 terminal: what the door sends becomes UTF-8, with
// the printable bytes as the glyphs a PC shows (the title art's half blocks, box lines) and
// the control bytes (line ends, tab, bell, backspace, escape, delete) left as controls,
// but for the form feed, the door's clear screen, which such a terminal only takes as a
// line feed: it goes as the erase and cursor-home sequences;
// what the caller types goes back to code page 437. A character the code page lacks, an
// invalid byte or a broken sequence becomes "?"; a sequence split across reads is kept
// until it is complete.
#pragma once

#include "base/utf8.h"
#include "host/line/line_codec.h"

namespace electa::host {

class Utf8Codec : public LineCodec {
 public:
  void FromCaller(std::string_view bytes, std::string& to_door, std::string& to_caller) override;
  void FromDoor(uint8_t byte, std::string& to_caller) override;

 private:
  base::Utf8Decoder decoder_;
};

}  // namespace electa::host
