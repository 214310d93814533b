// Shows again text that was typed into an input: the partial answer after a chat, the word a
// chat line wraps. It goes out as typed, like the echo of each key, not through the @ code
// language: a caller's "@CLS@" or "@WAIT@" must not act, and each character has to keep
// the one screen column the chat's word wrap counts on.
#pragma once

#include <string>

namespace electa::terminal {

struct Door;

// A print of nothing in `colour` first (the colour, the time check and the status line of
// any print), then the text itself on both screens.
void ShowTypedText(Door& door, const std::string& text, float colour);

}  // namespace electa::terminal
