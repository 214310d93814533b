// What the door says about its drop file when it cannot use it: a line in light red on the
// local screen, copied to the console sink for a door that has no local screen, and at
// start-up also one line for whoever started the program, so that the board's log shows why
// the door ended or did not write its file back. A port that cannot be
// set up or opened ends the door the same way.
#pragma once

#include <string>

namespace electa::terminal {
struct Door;
}

namespace electa::runtime {
class RunTimeError;
}

namespace electa::door {

void ShowDropFileMessage(terminal::Door& door, const std::string& message);
// The end of a start-up that cannot go on: the message (and what to change, when `hint` says
// it) for whoever started the program, then the end with the start-up failure's exit code.
[[noreturn]] void EndStartup(terminal::Door& door, const std::string& message,
                             const std::string& hint = {});
// The message on the local screen, then EndStartup.
[[noreturn]] void EndWithDropFileMessage(terminal::Door& door, const std::string& message,
                                         const std::string& hint = {});
// The same in the colours the local screen has.
[[noreturn]] void EndWithLocalMessage(terminal::Door& door, const std::string& message);

// One line for whoever started the program ("electa: " before it, on standard error or in
// the sysop's log).
void TellSysop(terminal::Door& door, const std::string& text);

// What the system said about the last file operation that failed ("PATH: reason"), after
// `before`, as TellSysop says it; returns it, empty when there is none.
std::string TellFileFailure(terminal::Door& door, const std::string& before = {});

// "Could not find ( " + path + " )!" and its companions.
std::string MissingDropFileMessage(const std::string& path);
std::string UnreadableDropFileMessage(const std::string& path);
std::string UnwritableDropFileMessage(const std::string& path);
// What a failed open or read of the drop file says: "Could not find" when DOS found no such
// file or folder (the existence test lets a missing folder through), else "Could not read".
std::string CannotOpenMessage(const runtime::RunTimeError& error, const std::string& path);

}  // namespace electa::door
