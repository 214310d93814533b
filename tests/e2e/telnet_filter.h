// What a telnet client shows of the bytes it reads: the telnet commands taken out, IAC IAC
// as one 0xFF.
#pragma once

#include <cstdint>
#include <string>

namespace electa::testing {

class TelnetFilter {
 public:
  std::string Feed(const std::string& bytes) {
    std::string data;
    for (const char c : bytes) {
      const uint8_t b = uint8_t(c);
      switch (state_) {
        case kData:
          if (b == 0xFF)
            state_ = kCommand;
          else
            data += c;
          break;
        case kCommand:
          if (b == 0xFF)
            data += c, state_ = kData;
          else if (b >= 0xFB && b <= 0xFE)
            state_ = kOption;
          else
            state_ = b == 0xFA ? kSub : kData;
          break;
        case kOption:
          state_ = kData;
          break;
        case kSub:
          state_ = b == 0xFF ? kSubCommand : kSub;
          break;
        case kSubCommand:
          state_ = b == 0xF0 ? kData : kSub;
          break;
      }
    }
    return data;
  }

 private:
  enum State { kData, kCommand, kOption, kSub, kSubCommand } state_ = kData;
};

}  // namespace electa::testing
