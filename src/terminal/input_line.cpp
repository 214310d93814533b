#include "terminal/input_line.h"

#include "lowlevel/serial/serial_driver.h"
#include "platform/scan_codes.h"
#include "platform/text_colours.h"
#include "runtime/in_key.h"
#include "terminal/door.h"
#include "terminal/local_screen.h"
#include "terminal/output_engine.h"
#include "terminal/status_line.h"
#include "terminal/sysop_keys.h"
#include "terminal/time_limit.h"
#include "terminal/typed_text.h"

namespace electa::terminal {
namespace {

constexpr char kExtendedKey = 0;  // a function or Alt key: code 0, then the scan code
constexpr char kBackspace = 8;
constexpr char kCarriageReturn = 13;
constexpr char kEscape = 27;
constexpr float kChatWrapColumn = 79;
constexpr float kSysopChatColour = platform::kLightGreen;
constexpr float kWarningColour = platform::kLightRed;
// Below this many minutes left each pass runs the time limit's warnings.
constexpr float kWarningRange = 7;

// A deadline set in the last minutes before midnight lies beyond 86400, where the clock never
// gets: once the clock has gone round (it reads in the morning half of a day while the
// deadline lies past midnight) its reading counts from the midnight passed.
bool DeadlinePassed(float now, float deadline) {
  if (deadline >= kSecondsPerDay && now < kSecondsPerDay / 2) now += kSecondsPerDay;
  return now >= deadline;
}

float CursorColumn(Door& door) {
  return float(LocalCursor(door).column);
}

// One call of InputLine: its deadline, what the status line last showed, and its chat.
class LineInput {
 public:
  LineInput(Door& door, const std::string& prompt, float line_breaks, float max_length,
            float colour)
      : door_(door),
        prompt_(prompt),
        line_breaks_(line_breaks),
        max_length_(max_length),
        colour_(colour) {}

  void Run() {
    deadline_ = WholeSeconds(door_.machine) + door_.startup.InactivityLimit;
    door_.input.InputText.clear();
    ShowPrompt();
    for (;;) {
      switch (Pass()) {
        case Outcome::kNextPass:
          break;
        case Outcome::kChatEnded:
          // The interrupted input starts again at its prompt with what was typed before;
          // the deadline stays as it was.
          ShowPrompt();
          break;
        case Outcome::kAnswered:
          if (chat_.on) {
            // CR in a chat ends a chat line, not the input.
            door_.input.InputText.clear();
            NewLines(door_, 1);
            break;
          }
          if (door_.input.PromptActive == kNoPromptWaiting) {
            NewLines(door_, 1);
          } else {
            door_.input.PromptActive = kNoPromptWaiting;  // a pause prompt erases its own line
          }
          return;
      }
    }
  }

 private:
  enum class Outcome { kNextPass, kChatEnded, kAnswered };

  void ShowPrompt() {
    std::string prompt = prompt_;
    PrintText(door_, prompt, kNoBeep, 0, colour_);
    if (line_breaks_ > 0) NewLines(door_, line_breaks_);
    ShowTypedText(door_, door_.input.InputText, door_.startup.InputColor);
    SendInputColour(door_.startup.InputColor);
  }

  void SendInputColour(float foreground) {
    std::string sequence;
    SetColor(door_, sequence, foreground, door_.output.CurrentBackground);
    SendRemote(door_, sequence);
  }

  Outcome Pass() {
    CallerRecord& caller = door_.caller;
    caller.MinutesLeft = ComputeMinutesLeft(door_);
    if (caller.MinutesLeft < kWarningRange) CheckTimeLimit(door_, caller.MinutesLeft);
    if (DeadlinePassed(WholeSeconds(door_.machine), deadline_)) KeyboardTimeExpired();
    if (chat_.on && CursorColumn(door_) == kChatWrapColumn) {
      ChatWordWrap(door_);
      return Outcome::kNextPass;
    }
    RefreshStatusLine();

    // Only the local keyboard has extended keys: whatever the caller sends is read below,
    // one ordinary character at a time, so no byte sequence from the line is a sysop key.
    std::string key = runtime::InKey(door_.machine);
    if (IsExtended(key)) {
      if (uint8_t(key[1]) == platform::scan::kF10 && !chat_.on) {
        StartChat(door_, chat_, max_length_);
      } else {
        HandleSysopKey(door_, key, deadline_);
      }
      return Outcome::kNextPass;
    }
    if (key.size() == 1 && key[0] == kEscape && chat_.on) {
      EndChat(door_, chat_, max_length_);
      return Outcome::kChatEnded;
    }
    const bool from_caller = key.empty();
    if (from_caller) key = RemoteKey(door_);
    if (key.empty()) return Outcome::kNextPass;
    return TakeKey(key, from_caller);
  }

  static bool IsExtended(const std::string& key) {
    return key.size() == 2 && key[0] == kExtendedKey;
  }

  Outcome TakeKey(const std::string& key, bool from_caller) {
    std::string& text = door_.input.InputText;
    if (key[0] == kCarriageReturn) return Outcome::kAnswered;
    if (key[0] == kBackspace) {
      EraseLastChar(door_, text);
      return Outcome::kNextPass;
    }
    if (door_.startup.AllowedKeys.find(key[0]) == std::string::npos) return Outcome::kNextPass;
    if (max_length_ == kOneKey) {
      text = key;
      EchoKey(door_, key);
      return Outcome::kAnswered;
    }
    if (max_length_ > 0 && float(text.size()) >= max_length_) return Outcome::kNextPass;
    text += key;
    if (chat_.on) SendInputColour(from_caller ? door_.startup.InputColor : kSysopChatColour);
    deadline_ = WholeSeconds(door_.machine) + door_.startup.InactivityLimit;
    EchoKey(door_, key);
    return Outcome::kNextPass;
  }

  [[noreturn]] void KeyboardTimeExpired() {
    door_.ending.Name("keyboard time expired");
    std::string text = "Sorry, but your keyboard time has expired!";
    PrintText(door_, text, kBeep, 1, kWarningColour);
    EndDoor(door_);
  }

  // The status line shows the clock's hours and minutes and the minutes left: it is drawn
  // again only when one of them changed.
  void RefreshStatusLine() {
    const std::string clock = ClockMinutes(door_.machine);
    if (clock == shown_clock_ && door_.caller.MinutesLeft == shown_minutes_left_) return;
    shown_clock_ = clock;
    shown_minutes_left_ = door_.caller.MinutesLeft;
    UpdateStatusLine(door_);
  }

  Door& door_;
  const std::string prompt_;
  const float line_breaks_;
  float max_length_;  // a chat lifts it and puts it back
  const float colour_;
  float deadline_ = 0;  // seconds since midnight
  std::string shown_clock_;
  float shown_minutes_left_ = 0;
  ChatState chat_;
};

}  // namespace

const std::string& InputLine(Door& door, const std::string& prompt, float line_breaks,
                             float max_length, float colour) {
  LineInput(door, prompt, line_breaks, max_length, colour).Run();
  return door.input.InputText;
}

std::string RemoteKey(Door& door) {
  if (door.local()) return {};
  if (RemoteCharsWaiting(door) > 0) return ReadRemoteChar(door);
  return {};
}

float RemoteCharsWaiting(Door& door) {
  if (door.local()) return 0;
  if (CarrierPresent(door) == kNoCarrier) CarrierLostSequence(door);
  int count = 0, error = 0;  // the open port's count does not fail (Door::port)
  door.library.serial().CommRxCount(door.port(), count, error);
  return float(count);
}

std::string ReadRemoteChar(Door& door) {
  if (CarrierPresent(door) == kNoCarrier) CarrierLostSequence(door);
  int count = 0, error = 0;  // nor its read (Door::port)
  door.library.serial().CommRxCount(door.port(), count, error);
  if (count <= 0) return {};
  return door.library.serial().CommRead(door.port(), 1, error);
}

void EchoKey(Door& door, const std::string& key) {
  LocalPrint(door, key, kSameLine);
  SendRemote(door, key);
}

void EraseLastChar(Door& door, std::string& text) {
  if (text.empty()) return;
  text.pop_back();
  LocalPrint(door, kErase, kSameLine);
  SendRemote(door, kErase);
}

}  // namespace electa::terminal
