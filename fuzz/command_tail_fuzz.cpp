// Any bytes as the configuration file and the command tail, split at the first FFh byte
// (or in the middle when there is none), beside a valid DOOR.SYS the configuration may
// name. Start-up either comes back or ends the program, a run-time error reported on the
// way included; it never crashes or waits for ever.
#include <cstddef>
#include <cstdint>
#include <string>

#include "door_start.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const size_t mark = bytes.find('\xFF');
  const size_t at = mark == std::string::npos ? bytes.size() / 2 : mark;
  const std::string configuration = bytes.substr(0, at);
  const std::string tail = bytes.substr(mark == std::string::npos ? at : at + 1);

  electa::fuzz::EmptyStartFolder();
  electa::fuzz::WriteStartFile("ELECTA.CFG", configuration);
  electa::fuzz::WriteStartFile(
      "DOOR.SYS",
      "COM1:\r\n2400\r\n8\r\n3\r\nN\r\nY\r\nN\r\nY\r\nN\r\nJOHN SMITH\r\nSPRINGFIELD, IL\r\n"
      "555-123-4567\r\n555-765-4321\r\nSECRET\r\n110\r\n42\r\n12/19/26\r\n2700\r\n45\r\n");

  electa::fuzz::DoorStart start;
  start.Start(tail);
  return 0;
}
