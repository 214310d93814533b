// The sysop's chat with the caller, inside one InputLine call: its start and end, the word
// wrap of a full chat line, and the chat time given back to the caller.
#include <cmath>

#include "platform/text_colours.h"
#include "terminal/door.h"
#include "terminal/input_line.h"
#include "terminal/local_screen.h"
#include "terminal/output_engine.h"
#include "terminal/status_line.h"
#include "terminal/sysop_keys.h"
#include "terminal/time_limit.h"
#include "terminal/typed_text.h"

namespace electa::terminal {
namespace {

void Announce(Door& door, const std::string& what) {
  std::string text = what + ClockMinutes(door.machine);
  PrintText(door, text, kNoBeep, 1, platform::kWhite);
}

}  // namespace

void StartChat(Door& door, ChatState& chat, float& max_length) {
  NewLines(door, 3);
  Announce(door, "Sysop started chat at ");
  NewLines(door, 1);
  // The greeting goes to the caller window too, which acts on escape sequences.
  const std::string greeting =
      "Hello, " + Displayable(door.caller.UserName) + ". This is " + door.caller.SysopName + ". ";
  std::string shown = greeting;
  PrintText(door, shown, kNoBeep, 0, platform::kLightGreen);

  InputState& input = door.input;
  chat.saved_input_text = input.InputText;
  chat.saved_max_length = max_length;
  chat.saved_allowed_keys = door.startup.AllowedKeys;
  // The greeting is the chat's first line, so BS can take it back and the wrap counts it.
  input.InputText = greeting;
  max_length = kNoLengthLimit;
  door.startup.AllowedKeys = door.startup.DefaultAllowedKeys;
  chat.on = true;
  chat.start = WholeSeconds(door.machine);
}

void EndChat(Door& door, ChatState& chat, float& max_length) {
  chat.on = false;
  NewLines(door, 3);
  Announce(door, "Sysop ended chat at ");
  door.input.InputText.clear();
  NewLines(door, 2);
  door.startup.AllowedKeys = chat.saved_allowed_keys;
  max_length = chat.saved_max_length;
  CreditChatTime(door, chat.start);
  door.input.InputText = chat.saved_input_text;
}

void ChatWordWrap(Door& door) {
  std::string& text = door.input.InputText;
  const size_t space = text.rfind(' ');
  if (space == std::string::npos) {
    // A whole line without a space: it stays where it is and the chat goes on at the start
    // of the next line. Without the line break the cursor would stay in the wrap column
    // and the wrap would run again before any key is read, for ever.
    text.clear();
    NewLines(door, 1);
    return;
  }
  // The chat line starts in column 1, so the space's position is its screen column.
  EraseTail(door, float(space + 1));
  NewLines(door, 1);
  text = text.substr(space + 1);
  ShowTypedText(door, text, kKeepColor);
}

void EraseTail(Door& door, float column) {
  for (float n = float(LocalCursor(door).column) - column; n > 0; --n) {
    LocalPrint(door, kErase, kSameLine);
    if (!door.local()) SendRemote(door, kErase);
  }
}

void CreditChatTime(Door& door, float start) {
  float now = WholeSeconds(door.machine);
  if (start > now) now += kSecondsPerDay;  // the chat ran past midnight
  const float minutes = std::floor((now - start) / 60);
  CallerRecord& c = door.caller;
  c.MinutesAdded += minutes;
  c.LogoffTime = AddMinutes(c.LogoffTime, minutes);
}

}  // namespace electa::terminal
