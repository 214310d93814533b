#include "host/line/terminal_types.h"

#include <cctype>
#include <string>

namespace electa::host {
namespace {

using enum TerminalCharset;

constexpr TerminalFamily kFamilies[] = {
    // UTF-8 terminals: what a Linux, BSD or Mac telnet client reports of the terminal it runs
    // in, and the terminal emulators that name themselves.
    {"xterm", kUtf8},
    {"rxvt", kUtf8},
    {"urxvt", kUtf8},
    {"screen", kUtf8},
    {"tmux", kUtf8},
    {"linux", kUtf8},
    {"putty", kUtf8},
    {"konsole", kUtf8},
    {"gnome", kUtf8},
    {"vte", kUtf8},
    {"alacritty", kUtf8},
    {"kitty", kUtf8},
    {"foot", kUtf8},
    {"wezterm", kUtf8},
    {"iterm", kUtf8},
    {"iterm2", kUtf8},
    {"mlterm", kUtf8},
    {"st", kUtf8},
    // PC-style BBS terminals, which show code page 437 and clear at a form feed.
    {"ansi", kCp437},
    {"ansi-bbs", kCp437},
    {"pcansi", kCp437},
    {"pc-ansi", kCp437},
    {"ansi.sys", kCp437},
    {"syncterm", kCp437},
    {"netrunner", kCp437},
    {"mtelnet", kCp437},
    {"qodem", kCp437},
};

}  // namespace

std::span<const TerminalFamily> TerminalFamilies() {
  return kFamilies;
}

TerminalCharset CharsetOfTerminalType(std::string_view type) {
  std::string lower;
  for (char c : type)
    lower.push_back(char(std::tolower(uint8_t(c))));
  const std::string_view name = lower;
  for (const TerminalFamily& family : kFamilies) {
    if (name == family.name || (name.starts_with(family.name) && name.size() > family.name.size() &&
                                name[family.name.size()] == '-')) {
      return family.charset;
    }
  }
  return kUnknown;
}

}  // namespace electa::host
