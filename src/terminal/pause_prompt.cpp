#include "terminal/pause_prompt.h"

#include "platform/dos_path.h"
#include "platform/text_colours.h"
#include "terminal/door.h"
#include "terminal/door_service.h"
#include "terminal/input_line.h"
#include "terminal/output_engine.h"
#include "terminal/sysop_keys.h"

namespace electa::terminal {
namespace {

constexpr float kPromptColour = platform::kYellow;  // the key letters in light red
constexpr char kMoreText[] = "More [@X0CY@X0E]es, [@X0CN@X0E]o, [@X0CC@X0E]ontinous? ";
constexpr char kPressText[] = "                         Press [@X0CANY KEY@X0E] to continue:";

// Shows the prompt and waits for one key; InputLine then leaves the cursor on the prompt's
// line, which the prompt erases itself. The answer is InputText itself, for the More prompt
// to change in place.
std::string& WaitForKey(Door& door, const char* prompt) {
  door.input.PromptActive = kPromptWaiting;
  std::string text = prompt;
  PrintText(door, text, kNoBeep, 0, kPromptColour);
  InputLine(door, "", 0, door.startup.MoreAnswerLength, kPromptColour);
  return door.input.InputText;
}

}  // namespace

std::string MorePrompt(Door& door) {
  std::string& answer = WaitForKey(door, kMoreText);
  answer = platform::UpperAscii(answer);
  if (answer != "Y" && answer != "N" && answer != "C") answer.assign(1, 'Y');
  ErasePromptLine(door);
  return answer;
}

void PressPrompt(Door& door) {
  WaitForKey(door, kPressText);
  ErasePromptLine(door);
}

void ErasePromptLine(Door& door) {
  EraseTail(door, 1);
}

}  // namespace electa::terminal
