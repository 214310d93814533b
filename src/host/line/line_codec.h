// A protocol layer between the bytes the door sends and reads and the bytes on the caller's
// connection: telnet, or code page 437 against UTF-8. Texts are byte strings.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace electa::host {

class LineCodec {
 public:
  virtual ~LineCodec() = default;
  // What the layer says on its own when the connection starts.
  virtual void Start(std::string& /*to_caller*/) {}
  // Bytes from the caller: what the door is to read goes to `to_door`, answers the layer
  // owes the caller go to `to_caller`. A sequence split across calls is kept until complete.
  virtual void FromCaller(std::string_view bytes, std::string& to_door, std::string& to_caller) = 0;
  // One byte from the door, as the caller's side of this layer carries it.
  virtual void FromDoor(uint8_t byte, std::string& to_caller) = 0;
};

}  // namespace electa::host
