// The door's one waiting loop: a prompt, a line or a key from either keyboard, echo on both
// screens, the inactivity limit, the time warnings, the status line, and the sysop's keys.
#pragma once

#include <string>

namespace electa::terminal {

struct Door;

// InputLine's maximum length: kOneKey answers at once with the first accepted key;
// kNoLengthLimit takes any number of characters; n > 0 at most n.
constexpr float kOneKey = -1;
constexpr float kNoLengthLimit = 0;

// The answer, which stays in InputText until the next InputLine starts.
const std::string& InputLine(Door& door, const std::string& prompt, float line_breaks,
                             float max_length, float colour);
// One character the caller sent, or empty text.
std::string RemoteKey(Door& door);
float RemoteCharsWaiting(Door& door);
std::string ReadRemoteChar(Door& door);
void EchoKey(Door& door, const std::string& key);
// BS SP BS: takes back one character on either screen.
constexpr char kErase[] = "\b \b";
void EraseLastChar(Door& door, std::string& text);

}  // namespace electa::terminal
