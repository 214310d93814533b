// The two pause prompts a text can ask for: "@MORE@" and "@WAIT@".
#pragma once

#include <string>

namespace electa::terminal {

struct Door;

// "More [Y]es, [N]o, [C]ontinous? ": one key, erased with the prompt. The answer, "Y", "N"
// or "C", is also left in InputText.
std::string MorePrompt(Door& door);
// "Press [ANY KEY] to continue:": one key, erased with the prompt.
void PressPrompt(Door& door);

}  // namespace electa::terminal
