// BBSDEV.DRP, the drop file of newer boards: 19 lines of UTF-8 (CR LF, or LF alone), found by
// name, by the door option BBSDEV, or through the environment variable BBSDEV_DRP. Its rules
// are strict and a door refuses a field it cannot use rather than guess: a file that breaks
// one is refused naming the line and the reason. Read at start and never written back.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace electa::terminal {
struct Door;
}

namespace electa::door {

// The environment variable that names the file, with its absolute path.
inline constexpr std::string_view kBbsDevDrpVariable = "BBSDEV_DRP";

struct BbsDevDrp {
  enum class Comm { kLocal, kStdio, kSocket };
  Comm comm = Comm::kLocal;
  int socket = -1;  // the descriptor of a socket call
  std::string alias;
  bool ansi = false;
  // The logoff deadline in seconds since 1970 (UTC); none when the board forces no logoff.
  std::optional<int64_t> deadline;
  bool utf8 = false;  // the terminal's data is UTF-8, not code page 437
  int node = 0;
};

// The file's fields from its bytes; false with "line N: reason" (or the file's own fault) in
// `problem` when it breaks the format's rules or asks for what the door cannot do.
bool ParseBbsDevDrp(std::string_view bytes, BbsDevDrp& drop, std::string& problem);

void ReadBbsDevDrp(terminal::Door& door, const std::string& irq_option_text,
                   const std::string& addr_option_text);

}  // namespace electa::door
