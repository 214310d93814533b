// The telnet protocol on a caller's connection. As the caller's telnet server the door gets
// a character-at-a-time binary session in which it does the echoing: it offers WILL ECHO, WILL and
// DO SUPPRESS-GO-AHEAD, WILL and DO BINARY, and refuses every other option the client brings up
// (LINEMODE among them), so a client never edits lines itself. Answers follow the rules that keep
// two parties from negotiating in a loop: an option already in the asked-for state gets no reply,
// and the answer to one of the door's own offers is taken as an answer. On a socket a board hands
// over the board has settled all that at log-on: the door offers and answers nothing there, and
// only keeps the framing below.
//
// As the server the door may also ask the client's terminal type (TERMINAL-TYPE): DO
// TERMINAL-TYPE with the other offers, and once the client agrees, one SEND, whose IS answer
// is the type. The type is settled when it came, or when the client refused or dropped the
// option.
//
// Every IAC sequence (commands, negotiations, subnegotiations) is taken out of what the
// door reads, and a 0xFF the door sends is doubled. Nothing a client says changes how its
// later bytes are read: there is no compression or other option that would. A client's
// Enter arrives as CR NUL or CR LF, depending on the client and its mode; either becomes
// the single CR the door expects, also when the pair is split across reads.
#pragma once

#include <array>
#include <string>

#include "host/line/line_codec.h"

namespace electa::host {

class TelnetSession : public LineCodec {
 public:
  enum class Role {
    kServer,     // the door is the caller's telnet server: it negotiates
    kInherited,  // the board negotiated at log-on: the door says nothing of its own
  };
  enum class AskType { kNo, kYes };
  explicit TelnetSession(Role role = Role::kServer, AskType ask_type = AskType::kNo)
      : role_(role), ask_type_(role == Role::kServer && ask_type == AskType::kYes) {}

  void Start(std::string& to_caller) override;
  void FromCaller(std::string_view bytes, std::string& to_door, std::string& to_caller) override;
  void FromDoor(uint8_t byte, std::string& to_caller) override;

  // The client's answer about its terminal type is in, or none will come (nothing was asked).
  bool terminal_type_settled() const { return !ask_type_ || type_settled_; }
  // The type the client named, as it named it; empty when it named none.
  const std::string& terminal_type() const { return terminal_type_; }

 private:
  enum class State {
    kData,       // bytes for the door
    kIac,        // after an IAC
    kOption,     // after IAC and WILL, WONT, DO or DONT: the option byte comes next
    kSubOption,  // after IAC SB: the option byte comes next
    kSub,        // in a subnegotiation's data
    kSubIac,     // after an IAC in a subnegotiation
  };
  // Where one side of an option stands: on, or asked for by the door and not yet answered.
  struct Side {
    bool on = false;
    bool asked = false;
  };

  void AfterIac(uint8_t byte, std::string& to_door);
  void Negotiate(uint8_t verb, uint8_t option, std::string& to_caller);
  void Data(char c, std::string& to_door);
  void EndSubnegotiation();

  Role role_;
  bool ask_type_;
  State state_ = State::kData;
  uint8_t verb_ = 0;              // the negotiation whose option byte is awaited
  std::array<Side, 256> door_;    // options the door does (WILL/WONT from it, DO/DONT to it)
  std::array<Side, 256> client_;  // options the client does
  bool after_cr_ = false;   // the last byte for the door was a CR: a NUL or LF next is its pair
  uint8_t sub_option_ = 0;  // the option of the subnegotiation being read
  std::string sub_data_;    // its data so far, as much of it as a terminal type can be
  bool type_settled_ = false;
  std::string terminal_type_;
};

}  // namespace electa::host
