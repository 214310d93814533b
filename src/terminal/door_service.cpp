#include "terminal/door_service.h"

#include "platform/dos_path.h"
#include "terminal/door.h"
#include "terminal/pause_prompt.h"

namespace electa::terminal {
namespace {

bool IsUpper(char c) {
  return c >= 'A' && c <= 'Z';
}

}  // namespace

std::string ProperCaseName(const std::string& name) {
  const size_t first = name.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  std::string n = name.substr(first, name.find_last_not_of(' ') - first + 1);
  n[0] = platform::UpperAsciiChar(n[0]);
  // After a separator the next letter is raised and not examined again; every other letter
  // is lowered. Only A-Z and a-z change: code-page letters stay as they are.
  for (size_t i = 1; i < n.size(); ++i) {
    const char c = n[i];
    if (c == '.' || c == '\'' || c == ' ') {
      if (i + 1 < n.size()) n[i + 1] = platform::UpperAsciiChar(n[i + 1]);
      ++i;
    } else if (IsUpper(c)) {
      n[i] = char(c - 'A' + 'a');
    }
  }
  return n;
}

void DoorService(Door& door) {
  ServiceState& s = door.service;
  s.ServiceCommand = platform::UpperAscii(s.ServiceCommand);
  const std::string selector = s.ServiceCommand.substr(0, 4);
  if (selector == "MORE") {
    s.ServiceResult = MorePrompt(door);
  } else if (selector == "PRES") {
    PressPrompt(door);
  } else if (selector == "NAME") {
    s.ServiceResult = ProperCaseName(s.ServiceArgument);
  }
}

}  // namespace electa::terminal
