// The two 8259A programmable interrupt controllers of a PC/AT: the master at ports 20h/21h
// serving lines 0-7, the slave at A0h/A1h serving lines 8-15, cascaded on master line 2.
//
// Modelled as the BIOS leaves them: edge-triggered requests, fixed priority (line 0 highest,
// then 1, then the slave's 8-15 through line 2, then 3-7), normal (not special) nesting,
// non-specific and specific end of interrupt. A request is latched in the request register on
// the rising edge of its line and moves to the in-service register when the processor takes
// it; a request of equal or lower priority than one in service waits until that one's end of
// interrupt.
#pragma once

#include <bit>
#include <cstdint>

#include "platform/port_device.h"

namespace electa::platform {

// The even (A0 = 0) ports of the two controllers; the odd port above each is its mask.
namespace pic_port {
constexpr uint16_t kMasterCommand = 0x20;
constexpr uint16_t kSlaveCommand = 0xA0;
}  // namespace pic_port

// Command words written to the even port (A0 = 0).
namespace pic_command {
constexpr uint8_t kInitialise = 0x10;  // ICW1 when bit 4 is set
constexpr uint8_t kIcw1NeedIcw4 = 0x01;
constexpr uint8_t kIcw1Single = 0x02;
constexpr uint8_t kIsOcw3 = 0x08;            // bit 3 set, bit 4 clear: OCW3
constexpr uint8_t kOcw3ReadRegister = 0x02;  // with bit 0: 0 = request, 1 = in-service
constexpr uint8_t kNonSpecificEoi = 0x20;    // OCW2
constexpr uint8_t kSpecificEoi = 0x60;       // OCW2, line in bits 0-2
}  // namespace pic_command

class Pic8259 {
 public:
  uint8_t Read(int a0);
  void Write(int a0, uint8_t value);
  void SetLine(int line, bool level) {
    const uint8_t bit = uint8_t(1u << line);
    if (level && !(levels_ & bit)) irr_ |= bit;
    if (level) {
      levels_ |= bit;
    } else {
      levels_ &= uint8_t(~bit);
    }
  }

  // The highest-priority request that may interrupt now, or -1.
  int PendingLine(uint8_t extra_requests = 0) const {
    const uint8_t requests = uint8_t((irr_ | extra_requests) & ~imr_);
    // Line 0 has the highest priority: the lowest line either in service or requested
    // decides. One in service holds back its own line and every line of lower priority.
    const unsigned either = unsigned(requests | isr_);
    if (either == 0) return -1;
    const int line = std::countr_zero(either);
    return isr_ & (1u << line) ? -1 : line;
  }
  // The non-specific end of interrupt: the highest priority in service, the lowest bit set,
  // leaves service.
  void EndOfInterrupt() { isr_ &= uint8_t(isr_ - 1); }
  void Acknowledge(int line) {
    const uint8_t bit = uint8_t(1u << line);
    irr_ &= uint8_t(~bit);
    isr_ |= bit;
  }

  uint8_t irr() const { return irr_; }
  uint8_t isr() const { return isr_; }
  uint8_t vector_base() const { return vector_base_; }

 private:
  uint8_t irr_ = 0, isr_ = 0, imr_ = 0;
  uint8_t levels_ = 0;  // current level of each input, for edge detection
  uint8_t vector_base_ = 0x08;
  bool read_isr_ = false;
  int init_step_ = 0;  // ICW2.. expected next; 0 = operational
  bool expect_icw3_ = false, expect_icw4_ = false;
};

class InterruptControllers final : public PortDevice {
 public:
  InterruptControllers();

  uint8_t In(uint16_t port) override;
  // The end of interrupt that every hardware interrupt's routine writes is taken at once.
  void Out(uint16_t port, uint8_t value) override {
    if (port == pic_port::kMasterCommand && value == pic_command::kNonSpecificEoi) {
      master_.EndOfInterrupt();
    } else {
      OutOther(port, value);
    }
  }

  // Level of interrupt line 0-15 (2 is the cascade and not a device line).
  void SetLine(int line, bool level) {
    if (line < 8) {
      if (line != 2) master_.SetLine(line, level);
    } else if (line < 16) {
      slave_.SetLine(line - 8, level);
    }
  }
  // Whether a request may interrupt the processor now. Asked at every boundary, and most of
  // the time nothing is requested at all.
  bool HasPending() const { return (master_.irr() | slave_.irr()) != 0 && RequestMayInterrupt(); }
  // Takes the highest-priority request as the processor's acknowledge cycle does; returns
  // the line (0-15) and its vector, or false when nothing is pending.
  bool Acknowledge(int& line, uint8_t& vector) {
    if ((master_.irr() | slave_.irr()) == 0) return false;
    const int m = master_.PendingLine(SlaveRequest());
    if (m < 0) return false;
    master_.Acknowledge(m);
    if (m == 2) {
      const int s = slave_.PendingLine();
      slave_.Acknowledge(s);
      line = 8 + s;
      vector = uint8_t(slave_.vector_base() + s);
    } else {
      line = m;
      vector = uint8_t(master_.vector_base() + m);
    }
    return true;
  }

  Pic8259& master() { return master_; }
  Pic8259& slave() { return slave_; }

 private:
  // The slave's interrupt output holds master line 2 up while it has a request to give.
  void OutOther(uint16_t port, uint8_t value);
  uint8_t SlaveRequest() const { return slave_.PendingLine() >= 0 ? 0x04 : 0x00; }
  bool RequestMayInterrupt() const { return master_.PendingLine(SlaveRequest()) >= 0; }
  Pic8259 master_, slave_;
};

}  // namespace electa::platform
