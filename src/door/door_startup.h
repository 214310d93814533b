// The door's first act: the local screen and its two windows, the command line and the
// four-line configuration file, the kind of board, file sharing, the door's starting values,
// and then the local log-on or the drop-file reader. On the start-up errors it ends the
// program itself.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace electa::platform {
class Machine;
}
namespace electa::terminal {
struct Door;
}

namespace electa::door {

void DoorStartup(terminal::Door& door);

// The command tail as start-up reads it: leading blanks removed, a to z in capitals, ended
// at the first carriage return or zero byte.
std::string NormalisedTail(const std::string& command_tail);

// The configuration name cut from the front of the normalised tail: up to and with its
// first blank, or the whole tail.
std::string TakeConfigurationName(std::string& tail);

// The options of the tail (what is left after the configuration name), each keyword found
// anywhere and cut out before the next is looked for: IRQ=, ADDR=&H, PS2, LOCKED:, then the
// kind options of the drop-file kinds, the last of which present names the kind. `tail`
// keeps what no keyword took.
struct CommandOptions {
  std::string irq_option_text;   // keyword and value, or empty
  std::string addr_option_text;  // the same
  bool ps2 = false;
  int32_t locked_baud = 0;  // 0 when absent
  std::string bbs_type;     // empty when no kind option is there
};
CommandOptions TakeCommandOptions(std::string& tail);
// TakeCommandOptions applied to the door: the option texts, the PS/2 port table and the
// locked rate. Returns the BbsType a kind option names, or empty, for SettleDropFile.
std::string ReadCommandOptions(terminal::Door& door, std::string& tail);

// The keyword's first occurrence, found anywhere, cut out of the tail; false when it is not
// there.
bool TakeKeyword(std::string& tail, std::string_view keyword);

// -1 when a directory entry of any kind matches the name, 0 only when DOS answers "file not
// found" (2) or "no more files" (18).
int16_t FileExists(platform::Machine& machine, const std::string& name);

// The text without the characters from position `first` to `last` (counted from 1).
std::string CutOut(const std::string& text, int64_t first, int64_t last);
// The text without blanks at either end.
std::string Trim(const std::string& text);

}  // namespace electa::door
