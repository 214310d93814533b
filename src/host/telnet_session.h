// The telnet protocol on a caller's connection, through libtelnet. The door gets a
// character-at-a-time binary session in which it does the echoing: it offers WILL ECHO,
// WILL and DO SUPPRESS-GO-AHEAD, WILL and DO BINARY, and refuses every other option the
// client brings up (LINEMODE among them), so a client never edits lines itself.
//
// Every IAC sequence (commands, negotiations, subnegotiations) is taken out of what the
// door reads, and a 0xFF the door sends is doubled. A client's Enter arrives as CR NUL or
// CR LF, depending on the client and its mode; either becomes the single CR the door
// expects, also when the pair is split across reads.
#pragma once

#include "host/line_codec.h"

struct telnet_t;
union telnet_event_t;

namespace electa::host {

class TelnetSession : public LineCodec {
 public:
  TelnetSession();
  ~TelnetSession() override;
  TelnetSession(const TelnetSession&) = delete;
  TelnetSession& operator=(const TelnetSession&) = delete;

  void Start(std::string& to_caller) override;
  void FromCaller(std::string_view bytes, std::string& to_door, std::string& to_caller) override;
  void FromDoor(uint8_t byte, std::string& to_caller) override;

 private:
  static void OnEvent(telnet_t* telnet, telnet_event_t* event, void* self);
  void Data(std::string_view bytes);

  telnet_t* telnet_ = nullptr;
  // Where the events of the call in progress go.
  std::string* to_door_ = nullptr;
  std::string* to_caller_ = nullptr;
  bool after_cr_ = false;  // the last byte for the door was a CR: a NUL or LF next is its pair
};

}  // namespace electa::host
