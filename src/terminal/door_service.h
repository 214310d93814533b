// The door library's small request mechanism: ServiceCommand and ServiceArgument in,
// ServiceResult out. "MORE" and "PRES" are the pause prompts, "NAME" proper-cases a name.
#pragma once

#include <string>

namespace electa::terminal {

struct Door;

void DoorService(Door& door);
// Erases the current line back to column 1 on both screens.
void ErasePromptLine(Door& door);
// "NAME": JOHN -> John, o'brien -> O'Brien, mary ann -> Mary Ann.
std::string ProperCaseName(const std::string& name);

}  // namespace electa::terminal
