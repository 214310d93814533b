#include "terminal/pause_prompt.h"

#include "terminal/door_service.h"

namespace electa::terminal {

// Placeholder until key input lands: the prompts do not wait.
void MorePrompt(Door&) {}
void PressPrompt(Door&) {}
void ErasePromptLine(Door&) {}

}  // namespace electa::terminal
