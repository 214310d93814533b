#include "host/line/telnet_session.h"

namespace electa::host {
namespace {

constexpr uint8_t kSe = 240, kSb = 250, kWill = 251, kWont = 252, kDo = 253, kDont = 254,
                  kIac = 255;
constexpr uint8_t kBinary = 0, kEcho = 1, kSga = 3, kTerminalType = 24;
// TERMINAL-TYPE's subnegotiation: the server's SEND, the client's IS.
constexpr uint8_t kIs = 0, kSendType = 1;
// The longest terminal type kept; the names are at most 40 characters.
constexpr size_t kLongestType = 40;

// What the door agrees to do itself, and what it agrees to let the client do.
bool DoorDoes(uint8_t option) {
  return option == kEcho || option == kSga || option == kBinary;
}
bool ClientMayDo(uint8_t option, bool ask_type) {
  return option == kSga || option == kBinary || (ask_type && option == kTerminalType);
}

void Send(std::string& to_caller, uint8_t verb, uint8_t option) {
  to_caller.push_back(char(kIac));
  to_caller.push_back(char(verb));
  to_caller.push_back(char(option));
}

}  // namespace

void TelnetSession::Start(std::string& to_caller) {
  if (role_ == Role::kInherited) return;
  const auto offer = [&](std::array<Side, 256>& sides, uint8_t verb, uint8_t option) {
    sides[option].asked = true;
    Send(to_caller, verb, option);
  };
  offer(door_, kWill, kEcho);
  offer(door_, kWill, kSga);
  offer(client_, kDo, kSga);
  offer(door_, kWill, kBinary);
  offer(client_, kDo, kBinary);
  if (ask_type_) offer(client_, kDo, kTerminalType);
}

void TelnetSession::FromCaller(std::string_view bytes, std::string& to_door,
                               std::string& to_caller) {
  for (char c : bytes) {
    const uint8_t byte = uint8_t(c);
    switch (state_) {
      case State::kData:
        if (byte == kIac) {
          state_ = State::kIac;
        } else {
          Data(c, to_door);
        }
        break;
      case State::kIac:
        AfterIac(byte, to_door);
        break;
      case State::kOption:
        if (role_ == Role::kServer) Negotiate(verb_, byte, to_caller);
        state_ = State::kData;
        break;
      case State::kSubOption:
        sub_option_ = byte;
        sub_data_.clear();
        state_ = State::kSub;
        break;
      case State::kSub:
        if (byte == kIac) {
          state_ = State::kSubIac;
        } else if (sub_data_.size() <= kLongestType) {
          sub_data_.push_back(c);
        }
        break;
      case State::kSubIac:
        if (byte == kIac) {
          state_ = State::kSub;  // a doubled 0xFF inside the subnegotiation
          if (sub_data_.size() <= kLongestType) sub_data_.push_back(c);
          break;
        }
        EndSubnegotiation();
        if (byte == kSe) {
          state_ = State::kData;
        } else {
          // A client that forgot the SE: the subnegotiation ends here and the byte is
          // the command it meant.
          AfterIac(byte, to_door);
        }
        break;
    }
  }
}

void TelnetSession::AfterIac(uint8_t byte, std::string& to_door) {
  if (byte == kIac) {
    Data(char(kIac), to_door);
    state_ = State::kData;
  } else if (byte == kSb) {
    state_ = State::kSubOption;
  } else if (byte >= kWill) {
    verb_ = byte;
    state_ = State::kOption;
  } else {
    state_ = State::kData;  // NOP, AYT, IP, GA and the rest leave nothing for the door
  }
}

void TelnetSession::Negotiate(uint8_t verb, uint8_t option, std::string& to_caller) {
  const bool about_door = verb == kDo || verb == kDont;
  Side& side = about_door ? door_[option] : client_[option];
  const bool allowed = about_door ? DoorDoes(option) : ClientMayDo(option, ask_type_);
  const bool type = !about_door && ask_type_ && option == kTerminalType;
  const bool wants_on = verb == kDo || verb == kWill;
  const uint8_t yes = about_door ? kWill : kDo, no = about_door ? kWont : kDont;
  if (wants_on) {
    if (side.on) return;
    if (!allowed) {
      Send(to_caller, no, option);
    } else {
      if (!side.asked) Send(to_caller, yes, option);
      side.on = true;
      if (type && !type_settled_) {
        to_caller +=
            {char(kIac), char(kSb), char(kTerminalType), char(kSendType), char(kIac), char(kSe)};
      }
    }
  } else {
    if (side.on) Send(to_caller, no, option);
    side.on = false;
    if (type) type_settled_ = true;  // it names none
  }
  side.asked = false;
}

void TelnetSession::EndSubnegotiation() {
  if (!ask_type_ || type_settled_ || sub_option_ != kTerminalType || sub_data_.empty() ||
      uint8_t(sub_data_[0]) != kIs) {
    return;
  }
  type_settled_ = true;
  // Only the name's visible characters: it is matched against the names of terminal families.
  for (char c : std::string_view(sub_data_).substr(1, kLongestType)) {
    if (c > ' ' && c < 0x7F) terminal_type_.push_back(c);
  }
}

void TelnetSession::FromDoor(uint8_t byte, std::string& to_caller) {
  to_caller.push_back(char(byte));
  if (byte == kIac) to_caller.push_back(char(kIac));
}

void TelnetSession::Data(char c, std::string& to_door) {
  // CR LF LF gives the door CR LF: the first LF is dropped as the pair and clears the flag, so the
  // second passes. Telnet commands do not come through here, so one between CR and LF does not
  // break the pair.
  const bool pair = after_cr_ && (c == '\0' || c == '\n');
  after_cr_ = c == '\r';
  if (!pair) to_door.push_back(c);
}

}  // namespace electa::host
