#include "terminal/pause_prompt.h"

#include "terminal/door.h"
#include "terminal/door_service.h"
#include "terminal/input_line.h"
#include "terminal/local_screen.h"
#include "terminal/output_engine.h"

namespace electa::terminal {
namespace {

constexpr float kPromptColour = 14;  // yellow; the key letters in light red
constexpr char kMoreText[] = "More [@X0CY@X0E]es, [@X0CN@X0E]o, [@X0CC@X0E]ontinous? ";
constexpr char kPressText[] = "                         Press [@X0CANY KEY@X0E] to continue:";
constexpr char kErase[] = "\b \b";

// Shows the prompt and waits for one key; InputLine then leaves the cursor on the prompt's
// line, which the prompt erases itself.
void WaitForKey(Door& door, const char* prompt) {
  door.input.PromptActive = 1;
  std::string text = prompt;
  PrintText(door, text, 0, 0, kPromptColour);
  InputLine(door, "", 0, door.startup.MoreAnswerLength, kPromptColour);
}

void ToUpper(std::string& text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  }
}

}  // namespace

void MorePrompt(Door& door) {
  WaitForKey(door, kMoreText);
  std::string& answer = door.input.InputText;
  ToUpper(answer);
  if (answer != "Y" && answer != "N" && answer != "C") answer.assign(1, 'Y');
  door.service.ServiceResult = answer;
  ErasePromptLine(door);
}

void PressPrompt(Door& door) {
  WaitForKey(door, kPressText);
  ErasePromptLine(door);
}

void ErasePromptLine(Door& door) {
  int row = 0, column = 0, error = 0;
  door.lib.windows().GetWindowCursor(door.CurrentWindow, row, column, error);
  for (int n = column - 1; n > 0; --n) {
    LocalPrint(door, kErase, 0);
    if (!door.local()) SendRemote(door, kErase);
  }
}

}  // namespace electa::terminal
