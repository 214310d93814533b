/*
 * Words a failure over the drop file or at start-up and carries it to the local screen, the
 * console sink and the notice sink. The functions that end the door all finish in EndStartup,
 * which names the ending, sends the notice and then ends the runtime, so no code after a call to
 * them runs. Either sink may be absent, and its copy is then left out.
 */
#include "door/drop_file_message.h"

#include "platform/dos.h"
#include "platform/machine.h"
#include "platform/program_end.h"
#include "platform/text_colours.h"
#include "runtime/run_time_error.h"
#include "runtime/runtime.h"
#include "terminal/door.h"
#include "terminal/local_screen.h"

namespace electa::door {
namespace {

// On the local screen, and on the console copy for a door that has no local screen.
void ShowWithConsoleCopy(terminal::Door& door, const std::string& message) {
  terminal::LocalPrint(door, message, terminal::kNewLine);
  if (platform::ConsoleSink* console = door.machine.wiring().console) {
    console->ConsoleText(message + "\r\n");
  }
}

}  // namespace

// The colour has to be set before the text is printed, and it is not put back here.
void ShowDropFileMessage(terminal::Door& door, const std::string& message) {
  terminal::LocalColor(door, platform::kLightRed, platform::kBlack);
  ShowWithConsoleCopy(door, message);
}

void EndStartup(terminal::Door& door, const std::string& message, const std::string& hint) {
  // The name and the notice must come before End, which does not return. The ending is named by
  // the message alone; the hint goes only into the notice.
  door.ending.Name("start-up failed: " + message);
  TellSysop(door, hint.empty() ? message : message + " " + hint);
  door.runtime.End(platform::exit_code::kStartupFailed);
}

void EndWithDropFileMessage(terminal::Door& door, const std::string& message,
                            const std::string& hint) {
  ShowDropFileMessage(door, message);
  EndStartup(door, message, hint);
}

// Sets no colour itself: a caller that wants light red calls LocalColor first, as OpenCommPort
// does for a failed open.
void EndWithLocalMessage(terminal::Door& door, const std::string& message) {
  ShowWithConsoleCopy(door, message);
  EndStartup(door, message);
}

void TellSysop(terminal::Door& door, const std::string& text) {
  if (platform::NoticeSink* notices = door.machine.wiring().notices) notices->Notice(text);
}

std::string TellFileFailure(terminal::Door& door, const std::string& before) {
  const std::string failure = door.machine.dos().last_failure();
  // With no failure on record nothing is sent, not even `before`. The text returned leaves
  // `before` out, so a caller can test it for empty.
  if (!failure.empty()) TellSysop(door, before + failure);
  return failure;
}

std::string MissingDropFileMessage(const std::string& path) {
  return "Could not find ( " + path + " )!";
}

std::string UnreadableDropFileMessage(const std::string& path) {
  return "Could not read ( " + path + " )!";
}

std::string UnwritableDropFileMessage(const std::string& path) {
  return "Could not write ( " + path + " )!";
}

// Any error but the two "not found" ones counts as unreadable, including the path/file access
// error ReadDropFileLines raises for a file over its size limit.
std::string CannotOpenMessage(const runtime::RunTimeError& error, const std::string& path) {
  const int number = error.number();
  const bool missing = number == runtime::error_number::kFileNotFound ||
                       number == runtime::error_number::kPathNotFound;
  return missing ? MissingDropFileMessage(path) : UnreadableDropFileMessage(path);
}

}  // namespace electa::door
