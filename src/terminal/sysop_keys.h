// The sysop's function keys, the chat and the exit to DOS, all from the local keyboard only.
#pragma once

#include <string>

namespace electa::terminal {

struct Door;

// The state of one InputLine call that a chat interrupts.
struct ChatState {
  bool on = false;
  float start = 0;  // seconds since midnight
  std::string saved_input_text;
  float saved_max_length = 0;
  std::string saved_allowed_keys;
};

// One extended key (code 0 and the scan code); `deadline` is the inactivity deadline.
void HandleSysopKey(Door& door, const std::string& key, float& deadline);
void StartChat(Door& door, ChatState& chat, float& max_length);
void EndChat(Door& door, ChatState& chat, float& max_length);
void ChatWordWrap(Door& door);
// Erases the current line on both screens from the cursor back to `column`.
void EraseTail(Door& door, float column);
void CreditChatTime(Door& door, float start);
void ExitToDos(Door& door, float& deadline);

}  // namespace electa::terminal
