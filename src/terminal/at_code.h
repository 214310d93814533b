// The @ code language of the door's texts, read one code at a time. EmitCodedText shows a
// text by it and VisibleText measures one, so both walk a text exactly alike.
//
//   text at the position        code         consumed
//   any character but "@"       kPlain       1
//   "@Xb" "@Xi" "@Xn"           kBlink ...   3      (local window only)
//   "@X" B F                    kColour      4      B, F hex digits; anything else, or the
//                                                   end of the text, reads as 0
//   "@@"                        kNothing     2
//   "@" ... "@"                 kMacro       up to and including the next "@"
//   "@" with no later "@"       kNothing     2      (the character after it goes too)
//
// The tests are made in this order, so "@Xb0" is blink and a visible 0.
#pragma once

#include <cstddef>
#include <string>

namespace electa::terminal {

struct AtCode {
  enum class Kind { kPlain, kBlink, kInverse, kNormal, kColour, kNothing, kMacro };

  Kind kind = Kind::kPlain;
  size_t length = 1;                   // bytes consumed, never past the end of the text
  char character = 0;                  // kPlain
  int foreground = 0, background = 0;  // kColour
  std::string token;                   // kMacro: "@" name "@"
};

// The code at `position`, which lies inside the text.
AtCode ReadAtCode(const std::string& text, size_t position);

}  // namespace electa::terminal
