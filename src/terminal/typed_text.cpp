/*
 * Splits one print in two: PrintText gets an empty string, and the text itself bypasses it through
 * LocalPrint and SendRemote.
 */
#include "terminal/typed_text.h"

#include "terminal/door.h"
#include "terminal/local_screen.h"
#include "terminal/output_engine.h"

namespace electa::terminal {

void ShowTypedText(Door& door, const std::string& text, float colour) {
  std::string nothing;
  PrintText(door, nothing, kNoBeep, 0, colour);
  if (text.empty()) return;
  LocalPrint(door, text, kSameLine);
  SendRemote(door, text);
}

}  // namespace electa::terminal
