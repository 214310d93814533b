/*
 * Each call is one INT 21h with the function in AH and the vector in AL, and the routine's address
 * travels in registers.
 */
#include "lowlevel/serial/dos_vectors.h"

#include "platform/machine.h"

namespace electa::lowlevel {
namespace {

constexpr uint8_t kSetVector = 0x25;  // AL vector, DS:DX routine
constexpr uint8_t kGetVector = 0x35;  // AL vector; ES:BX back

}  // namespace

platform::FarPtr DosGetVector(platform::Machine& machine, uint8_t vector) {
  platform::Registers regs;
  regs.ax = platform::Registers::Word(kGetVector, vector);
  machine.Int(0x21, regs);
  return {regs.es, regs.bx};
}

// Once the driver hooks INT 21h, a request for vector 1Ch can come back unfulfilled, and nothing
// here reports it.
void DosSetVector(platform::Machine& machine, uint8_t vector, platform::FarPtr routine) {
  platform::Registers regs;
  regs.ax = platform::Registers::Word(kSetVector, vector);
  regs.ds = routine.segment;
  regs.dx = routine.offset;
  machine.Int(0x21, regs);
}

}  // namespace electa::lowlevel
