#include "platform/pic.h"

namespace electa::platform {

uint8_t Pic8259::Read(int a0) {
  if (a0) return imr_;
  return read_isr_ ? isr_ : irr_;
}

void Pic8259::Write(int a0, uint8_t value) {
  using namespace pic_command;
  if (!a0) {
    if (value & kInitialise) {
      // ICW1: the mask, in-service and request state are cleared, edge sensing restarts.
      imr_ = 0, isr_ = 0, irr_ = 0, levels_ = 0;
      read_isr_ = false;
      expect_icw3_ = !(value & kIcw1Single);
      expect_icw4_ = value & kIcw1NeedIcw4;
      init_step_ = 2;
      return;
    }
    if (value & kIsOcw3) {
      if (value & kOcw3ReadRegister) read_isr_ = value & 0x01;
      return;
    }
    // OCW2: end of interrupt commands; rotation is not used on a PC and acts as plain EOI.
    const uint8_t command = value & 0xE0;
    if (command == kSpecificEoi || command == 0xE0) {
      isr_ &= uint8_t(~(1u << (value & 7)));
    } else if (command == kNonSpecificEoi || command == 0xA0) {
      EndOfInterrupt();
    }
    return;
  }
  switch (init_step_) {
    case 2:
      vector_base_ = value & 0xF8;
      init_step_ = expect_icw3_ ? 3 : (expect_icw4_ ? 4 : 0);
      return;
    case 3:
      init_step_ = expect_icw4_ ? 4 : 0;
      return;
    case 4:
      init_step_ = 0;
      return;
    default:
      imr_ = value;  // OCW1
  }
}

InterruptControllers::InterruptControllers() {
  // As the BIOS programs them: vectors 08h and 70h, cascade on line 2.
  master_.Write(0, 0x11), master_.Write(1, 0x08), master_.Write(1, 0x04), master_.Write(1, 0x01);
  slave_.Write(0, 0x11), slave_.Write(1, 0x70), slave_.Write(1, 0x02), slave_.Write(1, 0x01);
  // Timer, keyboard, cascade and floppy open; the serial and printer lines closed until a driver
  // claims them.
  master_.Write(1, 0xB8);
  slave_.Write(1, 0xFF);
}

uint8_t InterruptControllers::In(uint16_t port) {
  switch (port) {
    case 0x20:
      return master_.Read(0);
    case 0x21:
      return master_.Read(1);
    case 0xA0:
      return slave_.Read(0);
    case 0xA1:
      return slave_.Read(1);
  }
  return 0xFF;
}

void InterruptControllers::OutOther(uint16_t port, uint8_t value) {
  switch (port) {
    case 0x20:
      master_.Write(0, value);
      break;
    case 0x21:
      master_.Write(1, value);
      break;
    case 0xA0:
      slave_.Write(0, value);
      break;
    case 0xA1:
      slave_.Write(1, value);
      break;
  }
}

}  // namespace electa::platform
