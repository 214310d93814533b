// Everything the door shows passes through here: to the caller through the serial driver,
// and to the caller window of the local screen. Texts carry "@X" colour codes and macros.
#pragma once

#include <string>

namespace electa::terminal {

struct Door;

// A foreground that leaves the colours as they are.
constexpr float kKeepColor = -5;
// PrintText's beep after the text.
constexpr float kBeep = 1;
constexpr float kNoBeep = 0;
// What CarrierPresent answers.
constexpr float kCarrier = 1;
constexpr float kNoCarrier = 0;
// The most bytes the door lets wait in the driver's transmit ring, queued and new together.
constexpr int kTransmitLimit = 8192;

// The print call of the whole door: colour, centring (stored back into `text`), the time
// check, codes and macros, the bell, line breaks.
void PrintText(Door& door, std::string& text, float beep_after, float line_breaks, float colour);
// Shows a text with its @ codes acted on, on both screens; checks the carrier at the end.
void EmitCodedText(Door& door, const std::string& text);
// The text as it will appear: codes removed, macros expanded (acting macros act).
std::string VisibleText(Door& door, const std::string& text);
// Sets the local colour and the current colours; `sequence` gets the ANSI sequence for the
// caller (empty for a plain caller). A foreground of kKeepColor changes nothing.
void SetColor(Door& door, std::string& sequence, float foreground, float background);
std::string AnsiColorSequence(float foreground, float background);
// Sends a string to the caller after the carrier check and the wait for room.
void SendRemote(Door& door, const std::string& text);
// kCarrier while the caller is there (always in a local call), else kNoCarrier.
float CarrierPresent(Door& door);
// "Carrier Dropped..." on the local screen, the call made local, and the door closed.
[[noreturn]] void CarrierLostSequence(Door& door);
void NewLines(Door& door, float count);
void Beep(Door& door);
// Spaces from the local cursor to the pending centre column (0 when past it).
float CenterPadding(Door& door);

}  // namespace electa::terminal
