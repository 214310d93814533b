// The two pause prompts a text can ask for: "@MORE@" and "@WAIT@".
#pragma once

namespace electa::terminal {

struct Door;

// "More [Y]es, [N]o, [C]ontinous? ": one key, erased with the prompt; the answer
// ("Y", "N" or "C") goes to ServiceResult.
void MorePrompt(Door& door);
// "Press [ANY KEY] to continue:": one key, erased with the prompt.
void PressPrompt(Door& door);

}  // namespace electa::terminal
