#include "runtime/shell.h"

#include "platform/machine.h"
#include "runtime/run_time_error.h"

namespace electa::runtime {
namespace {

// Layout of kShellArea.
constexpr uint16_t kParameterBlock = 0x00;  // 14 bytes
constexpr uint16_t kProgramName = 0x20;     // ASCIIZ
constexpr uint16_t kCommandTail = 0x40;     // length byte, text, CR: up to 128 bytes
constexpr uint16_t kFcb1 = 0xC0;            // two unopened file control blocks
constexpr uint16_t kFcb2 = 0xD0;
constexpr size_t kMaxTailText = 126;  // DOS keeps 127 bytes with the CR

void WriteFarPointer(platform::Memory& memory, uint32_t at, platform::FarPtr p) {
  memory.Write16(at, p.offset);
  memory.Write16(at + 2, p.segment);
}

// An FCB as COMMAND's parser leaves it for a blank parameter: default drive, blank name.
void WriteBlankFcb(platform::Memory& memory, uint32_t at) {
  memory.Write8(at, 0);
  memory.WriteBytes(at + 1, std::string(11, ' '));
  memory.WriteBytes(at + 12, std::string(4, '\0'));
}

}  // namespace

void Shell(platform::Machine& machine, const std::string& command) {
  platform::Memory& memory = machine.memory();
  const uint16_t segment = kShellArea.segment;
  auto at = [&](uint16_t offset) {
    return platform::FarPtr{segment, uint16_t(kShellArea.offset + offset)};
  };

  std::string tail = command.empty() ? std::string() : " /C " + command;
  if (tail.size() > kMaxTailText) tail.resize(kMaxTailText);
  memory.WriteBytes(at(kCommandTail).Linear(), char(tail.size()) + tail + '\r');
  memory.WriteBytes(at(kProgramName).Linear(), std::string(kCommandProcessor) + '\0');
  WriteBlankFcb(memory, at(kFcb1).Linear());
  WriteBlankFcb(memory, at(kFcb2).Linear());

  const uint32_t block = at(kParameterBlock).Linear();
  memory.Write16(block, 0);  // the child gets a copy of the program's environment
  WriteFarPointer(memory, block + 2, at(kCommandTail));
  WriteFarPointer(memory, block + 6, at(kFcb1));
  WriteFarPointer(memory, block + 10, at(kFcb2));

  platform::Registers regs;
  regs.ax = 0x4B00;
  regs.ds = segment;
  regs.dx = at(kProgramName).offset;
  regs.es = segment;
  regs.bx = at(kParameterBlock).offset;
  machine.Int(0x21, regs);
  if (regs.carry) throw RunTimeError(ErrorFromDos(regs.ax, error_number::kIllegalFunctionCall));
}

}  // namespace electa::runtime
