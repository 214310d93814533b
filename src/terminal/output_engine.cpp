#include "terminal/output_engine.h"

#include <array>
#include <cmath>

#include "lowlevel/serial/serial_driver.h"
#include "platform/text_colours.h"
#include "runtime/number_text.h"
#include "terminal/at_code.h"
#include "terminal/door.h"
#include "terminal/local_screen.h"
#include "terminal/macros.h"
#include "terminal/screen_pieces.h"
#include "terminal/status_line.h"
#include "terminal/time_limit.h"

namespace electa::terminal {
namespace {

constexpr char kEscape = 27;
constexpr char kBell = 7;

// PC colour number -> ANSI colour number.
constexpr std::array<int, 8> kAnsiColour = {30, 34, 32, 36, 31, 35, 33, 37};

// Values outside 0 to 7 pass unchanged.
float AnsiColour(float pc_colour) {
  if (pc_colour >= 0 && pc_colour <= 7 && pc_colour == std::floor(pc_colour)) {
    return float(kAnsiColour[size_t(pc_colour)]);
  }
  return pc_colour;
}

// Polls the driver until `length` more bytes fit under the transmit limit.
void WaitForRoom(Door& door, size_t length) {
  for (;;) {
    int sent = 0, pending = 0, error = 0;  // the open port's status does not fail (Door::port)
    door.library.serial().CommTxStatus(door.port(), sent, pending, error);
    if (size_t(pending) + length <= size_t(kTransmitLimit)) return;
    // A held transmitter (CTS down as the modem hangs up) never drains: without this check
    // a caller who left mid-screen would keep the door waiting for ever.
    if (CarrierPresent(door) == kNoCarrier) CarrierLostSequence(door);
  }
}

// Walks a text by the @ code table, showing it on both screens.
class CodedTextEmitter {
 public:
  explicit CodedTextEmitter(Door& door) : door_(door) {}

  void Emit(const std::string& text) {
    for (size_t at = 0; at < text.size();) {
      const AtCode code = ReadAtCode(text, at);
      at += code.length;
      Act(code);
    }
    ShowRun();
  }

 private:
  void Act(const AtCode& code) {
    const OutputState& out = door_.output;
    if (code.kind == AtCode::Kind::kPlain) {
      if (!door_.local()) SendPlain(code.character);
      run_ += code.character;
      return;
    }
    ShowRun();
    switch (code.kind) {
      case AtCode::Kind::kColour: {
        std::string sequence;
        SetColor(door_, sequence, float(code.foreground), float(code.background));
        SendRemote(door_, sequence);
        break;
      }
      // The three local-only codes leave the recorded colours alone, so "@Xn" or the next
      // colour brings them back; the caller is sent nothing for them.
      case AtCode::Kind::kBlink:
        LocalColor(door_, out.CurrentForeground + platform::kBlinking, out.CurrentBackground);
        break;
      case AtCode::Kind::kInverse:
        LocalColor(door_, out.CurrentBackground, out.CurrentForeground);
        break;
      case AtCode::Kind::kNormal:
        LocalColor(door_, out.CurrentForeground, out.CurrentBackground);
        break;
      case AtCode::Kind::kMacro: {
        const std::string value = ExpandMacro(door_, code.token);
        SendRemote(door_, value);
        LocalPrint(door_, value, kSameLine);
        break;
      }
      case AtCode::Kind::kPlain:
      case AtCode::Kind::kNothing:
        break;
    }
  }

  // A plain character goes to the driver at once, without the carrier check or the wait of
  // SendRemote. Only when the ring is full, where the driver would drop it, does it wait for
  // room and go again: a caller behind a slow or held line still gets every character.
  void SendPlain(char character) {
    const std::string one(1, character);
    int error = 0;
    door_.library.serial().CommSend(door_.port(), one, error);
    if (error != lowlevel::comm_error::kNoRoom) return;
    ShowRun();  // what the caller got so far is on the local screen before any wait ends
    WaitForRoom(door_, one.size());
    door_.library.serial().CommSend(door_.port(), one, error);  // there is room now
  }

  // Runs of plain characters reach the local window in one print: the cells come out the
  // same as one print per character, and the hardware cursor is set once per run.
  void ShowRun() {
    if (run_.empty()) return;
    LocalPrint(door_, run_, kSameLine);
    run_.clear();
  }

  Door& door_;
  std::string run_;
};

}  // namespace

void PrintText(Door& door, std::string& text, float beep_after, float line_breaks, float colour) {
  std::string sequence;
  SetColor(door, sequence, colour, door.output.CurrentBackground);
  SendRemote(door, sequence);
  if (door.output.PendingCentreColumn != 0) ApplyPendingCentring(door, text);
  TimeCheck(door);
  EmitCodedText(door, text);
  if (beep_after == kBeep) Beep(door);
  if (line_breaks > 0) NewLines(door, line_breaks);
}

void EmitCodedText(Door& door, const std::string& text) {
  // A private copy: a macro may run an input that changes the variable being printed.
  const std::string walked = text;
  UpdateStatusLine(door);
  CodedTextEmitter(door).Emit(walked);
  if (!door.local() && CarrierPresent(door) == kNoCarrier) CarrierLostSequence(door);
}

std::string VisibleText(Door& door, const std::string& text) {
  const std::string walked = text;
  std::string visible;
  for (size_t at = 0; at < walked.size();) {
    const AtCode code = ReadAtCode(walked, at);
    at += code.length;
    if (code.kind == AtCode::Kind::kPlain) visible += code.character;
    if (code.kind == AtCode::Kind::kMacro) visible += ExpandMacro(door, code.token);
  }
  return visible;
}

void SetColor(Door& door, std::string& sequence, float foreground, float background) {
  if (foreground == kKeepColor) return;
  sequence = AnsiColorSequence(foreground, background);
  LocalColor(door, foreground, background);
  if (door.caller.AnsiMode == kPlainText) sequence.clear();
  door.output.CurrentForeground = foreground;
  door.output.CurrentBackground = background;
}

std::string AnsiColorSequence(float foreground, float background) {
  float intensity = 0;
  if (foreground > 7) {
    foreground -= 8;
    intensity = 1;
  }
  using runtime::TrimmedStr;
  return std::string(1, kEscape) + "[" + TrimmedStr(intensity) + ";" +
         TrimmedStr(AnsiColour(foreground)) + ";" + TrimmedStr(AnsiColour(background) + 10) + "m";
}

void SendRemote(Door& door, const std::string& text) {
  if (door.local()) return;
  if (CarrierPresent(door) == kNoCarrier) CarrierLostSequence(door);
  // The driver queues a string whole or not at all, and the door never lets more than the
  // transmit limit wait: a longer string would wait for ever, so it goes in pieces that fit.
  size_t at = 0;
  do {
    const std::string piece = text.substr(at, size_t(kTransmitLimit));
    WaitForRoom(door, piece.size());
    int error = 0;  // the ring has room for the piece, so the send cannot fail (Door::port)
    door.library.serial().CommSend(door.port(), piece, error);
    at += piece.size();
  } while (at < text.size());
}

float CarrierPresent(Door& door) {
  if (door.local()) return kCarrier;
  lowlevel::ModemBits bits;
  int error = 0;
  door.library.serial().CommModemStatus(door.port(), bits, error);
  // A failing call counts as a lost carrier.
  if (error != lowlevel::comm_error::kNone) return kNoCarrier;
  return bits.carrier_detect ? kCarrier : kNoCarrier;
}

void CarrierLostSequence(Door& door) {
  door.ending.Name("carrier lost");
  LocalColor(door, platform::kLightRed, platform::kBlack);
  LocalPrint(door, "", kNewLine);
  LocalPrint(door, "Carrier Dropped...", kNewLine);
  // From here on the call is local: nothing more is sent or read on the port.
  door.caller.PortSpeed = kLocalPortSpeed;
  EndDoor(door);
}

void NewLines(Door& door, float count) {
  for (double i = 1; i <= count; ++i) {
    LocalPrint(door, "", kNewLine);
    SendRemote(door, "\r\n");
  }
}

void Beep(Door& door) {
  // The window sounds its bell on BEL without moving the cursor.
  if (door.caller.PageBellOn == kFlagOn) LocalPrint(door, std::string(1, kBell), kSameLine);
  SendRemote(door, std::string(1, kBell));
}

float CenterPadding(Door& door) {
  const float padding = door.output.PendingCentreColumn - float(LocalCursor(door).column);
  return padding < 0 ? 0 : padding;
}

}  // namespace electa::terminal
