// Any bytes as the drop file a board left: the first byte chooses the kind (DOOR.SYS,
// PCBOARD.SYS, CALLINFO.BBS or DORINFO1.DEF, the 12.x option on the command line or not),
// the rest is the file, which the configuration names. Start-up either comes back or ends
// the program; when it comes back, the write-back brings that file up to date and it is
// still there afterwards.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "door/write_back.h"
#include "door_start.h"
#include "fuzz_support.h"
#include "platform/program_end.h"

using electa::fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const char* const kNames[] = {"DOOR.SYS", "PCBOARD.SYS", "CALLINFO.BBS", "DORINFO1.DEF"};
  electa::fuzz::FuzzInput input(data, size);
  const uint8_t kind = input.TakeByte();
  const std::string name = kNames[kind % 4];
  const bool layout_12 = (kind & 4) != 0;

  electa::fuzz::EmptyStartFolder();
  electa::fuzz::WriteStartFile(name, input.Rest());
  electa::fuzz::WriteStartFile("ELECTA.CFG", name + "\r\nTHE TEST BOARD\r\nSYSOP\r\nONE\r\n");

  electa::fuzz::DoorStart start;
  if (!start.Start(layout_12 ? "ELECTA.CFG PCB121" : "ELECTA.CFG")) return 0;
  try {
    electa::door::WriteBackDropFile(*start.door);
  } catch (const electa::platform::ProgramEnd&) {
    return 0;
  }
  Check(std::filesystem::exists(electa::fuzz::StartFolder().File(name)),
        "the drop file is still there after the write-back");
  return 0;
}
