// The door's clear screen for a caller whose board converts code page 437 itself but passes
// the form feed on as it is, which only PC-style terminals take for a clear screen: the form
// feed goes as the erase and cursor-home sequences, every other byte both ways unchanged.
#pragma once

#include "host/line/line_codec.h"

namespace electa::host {

// What a terminal of the xterm kind needs for the clear screen that a PC terminal program
// makes of a form feed: the whole screen erased and the cursor home.
inline constexpr std::string_view kAnsiClearScreen = "\x1b[2J\x1b[H";
inline constexpr uint8_t kFormFeed = 0x0C;

class AnsiClearCodec : public LineCodec {
 public:
  void FromCaller(std::string_view bytes, std::string& to_door, std::string& to_caller) override;
  void FromDoor(uint8_t byte, std::string& to_caller) override;
};

}  // namespace electa::host
