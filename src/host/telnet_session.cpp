#include "host/telnet_session.h"

// libtelnet's header uses size_t without including its definition.
// clang-format off
#include <cstddef>
#include <libtelnet.h>
// clang-format on

#include <new>

namespace electa::host {
namespace {

// What the door agrees to when the client asks; anything not listed is refused.
constexpr telnet_telopt_t kOptions[] = {
    {TELNET_TELOPT_ECHO, TELNET_WILL, TELNET_DONT},
    {TELNET_TELOPT_SGA, TELNET_WILL, TELNET_DO},
    {TELNET_TELOPT_BINARY, TELNET_WILL, TELNET_DO},
    {-1, 0, 0},
};

}  // namespace

TelnetSession::TelnetSession() {
  telnet_ = telnet_init(kOptions, &TelnetSession::OnEvent, 0, this);
  if (!telnet_) throw std::bad_alloc();
}

TelnetSession::~TelnetSession() {
  telnet_free(telnet_);
}

void TelnetSession::Start(std::string& to_caller) {
  to_caller_ = &to_caller;
  telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_ECHO);
  telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_SGA);
  telnet_negotiate(telnet_, TELNET_DO, TELNET_TELOPT_SGA);
  telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_BINARY);
  telnet_negotiate(telnet_, TELNET_DO, TELNET_TELOPT_BINARY);
  to_caller_ = nullptr;
}

void TelnetSession::FromCaller(std::string_view bytes, std::string& to_door,
                               std::string& to_caller) {
  to_door_ = &to_door;
  to_caller_ = &to_caller;
  telnet_recv(telnet_, bytes.data(), bytes.size());
  to_door_ = to_caller_ = nullptr;
}

void TelnetSession::FromDoor(uint8_t byte, std::string& to_caller) {
  to_caller_ = &to_caller;
  const char c = char(byte);
  telnet_send(telnet_, &c, 1);
  to_caller_ = nullptr;
}

void TelnetSession::Data(std::string_view bytes) {
  for (char c : bytes) {
    const bool pair = after_cr_ && (c == '\0' || c == '\n');
    after_cr_ = c == '\r';
    if (!pair) to_door_->push_back(c);
  }
}

void TelnetSession::OnEvent(telnet_t*, telnet_event_t* event, void* self) {
  TelnetSession& session = *static_cast<TelnetSession*>(self);
  switch (event->type) {
    case TELNET_EV_DATA:
      if (session.to_door_) session.Data({event->data.buffer, event->data.size});
      break;
    case TELNET_EV_SEND:
      if (session.to_caller_) session.to_caller_->append(event->data.buffer, event->data.size);
      break;
    default:
      // Negotiations are answered by libtelnet itself; commands, subnegotiations and
      // protocol errors from the client leave nothing for the door.
      break;
  }
}

}  // namespace electa::host
