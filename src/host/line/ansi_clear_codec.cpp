/*
 * Caller bytes pass through untouched and are never answered, while one form feed toward the
 * caller becomes seven bytes.
 */
#include "host/line/ansi_clear_codec.h"

namespace electa::host {

void AnsiClearCodec::FromCaller(std::string_view bytes, std::string& to_door, std::string&) {
  to_door.append(bytes);
}

void AnsiClearCodec::FromDoor(uint8_t byte, std::string& to_caller) {
  if (byte == kFormFeed) {
    to_caller += kAnsiClearScreen;
  } else {
    to_caller.push_back(char(byte));
  }
}

}  // namespace electa::host
