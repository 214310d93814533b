// An 8250/16450 UART without FIFO, on eight ports from its base address.
//
// Its far side is a LineSide stream. Received bytes enter the receiver one at a time as the
// program takes them out of the receiver buffer, so the emulation itself never loses a byte;
// the transmitter hands each byte to the stream and stays busy while the stream cannot take
// it. The interrupt output reaches the controller only while OUT2 is set in modem control.
//
// Line errors never come from a stream; the one line status condition the chip can show here
// is an overrun in loopback, where the transmitter feeds the receiver directly.
#pragma once

#include <cstdint>

#include "platform/pic.h"
#include "platform/port_device.h"
#include "platform/wiring.h"

namespace electa::platform {

class Machine;

// Register offsets from the base address. DLAB is bit 7 of line control.
//
//   offset  read                      write
//   0       receiver buffer (RBR)     transmitter holding (THR)   DLAB=1: divisor low (DLL)
//   1       interrupt enable (IER)    interrupt enable            DLAB=1: divisor high (DLM)
//   2       interrupt ident (IIR)     (nothing on a 16450)
//   3       line control (LCR)        line control
//   4       modem control (MCR)       modem control
//   5       line status (LSR)         (factory test, ignored)
//   6       modem status (MSR)        (ignored)
//   7       scratch (SCR)             scratch
namespace uart_register {
constexpr uint16_t kData = 0;
constexpr uint16_t kInterruptEnable = 1;
constexpr uint16_t kInterruptId = 2;
constexpr uint16_t kLineControl = 3;
constexpr uint16_t kModemControl = 4;
constexpr uint16_t kLineStatus = 5;
constexpr uint16_t kModemStatus = 6;
constexpr uint16_t kScratch = 7;
}  // namespace uart_register

// IER: bit 0 received data available, 1 transmitter holding register empty,
// 2 receiver line status, 3 modem status; bits 4-7 always 0.
namespace uart_ier {
constexpr uint8_t kReceivedData = 0x01;
constexpr uint8_t kTransmitterHoldingEmpty = 0x02;
constexpr uint8_t kLineStatus = 0x04;
constexpr uint8_t kModemStatus = 0x08;
constexpr uint8_t kWritable = 0x0F;
}  // namespace uart_ier

// IIR: bit 0 = 0 when an interrupt is pending; bits 2-1 the highest-priority source:
//   11 (06h) receiver line status     cleared by reading LSR
//   10 (04h) received data available  cleared by reading RBR
//   01 (02h) THR empty                cleared by reading IIR while it reports this, or by
//                                     writing THR
//   00 (00h) modem status             cleared by reading MSR
// Bits 3-7 are 0 on a 16450.
namespace uart_iir {
constexpr uint8_t kNothingPending = 0x01;
constexpr uint8_t kLineStatus = 0x06;
constexpr uint8_t kReceivedData = 0x04;
constexpr uint8_t kTransmitterHoldingEmpty = 0x02;
constexpr uint8_t kModemStatus = 0x00;
}  // namespace uart_iir

// LCR: bits 1-0 word length - 5; bit 2 stop bits (0: 1, 1: 2, or 1.5 with 5-bit words);
// bit 3 parity enable; bit 4 even parity; bit 5 stick parity; bit 6 set break;
// bit 7 divisor latch access (DLAB).
//   bits 5-3: xx0 none, 001 odd, 011 even, 101 mark, 111 space
namespace uart_lcr {
constexpr uint8_t kWordLengthMask = 0x03;
constexpr uint8_t kTwoStopBits = 0x04;
constexpr uint8_t kParityEnable = 0x08;
constexpr uint8_t kEvenParity = 0x10;
constexpr uint8_t kStickParity = 0x20;
constexpr uint8_t kSetBreak = 0x40;
constexpr uint8_t kDivisorLatchAccess = 0x80;
}  // namespace uart_lcr

// MCR: bit 0 DTR, 1 RTS, 2 OUT1, 3 OUT2 (on a PC, gates the interrupt output to the 8259),
// 4 loopback; bits 5-7 always 0.
namespace uart_mcr {
constexpr uint8_t kDtr = 0x01;
constexpr uint8_t kRts = 0x02;
constexpr uint8_t kOut1 = 0x04;
constexpr uint8_t kOut2 = 0x08;
constexpr uint8_t kLoopback = 0x10;
constexpr uint8_t kWritable = 0x1F;
}  // namespace uart_mcr

// LSR: bit 0 data ready (DR), 1 overrun error (OE), 2 parity error (PE), 3 framing error (FE),
// 4 break interrupt (BI), 5 THR empty (THRE), 6 THR and shift register empty (TEMT);
// bit 7 is 0 on a 16450. Reading LSR clears bits 1-4.
namespace uart_lsr {
constexpr uint8_t kDataReady = 0x01;
constexpr uint8_t kOverrunError = 0x02;
constexpr uint8_t kParityError = 0x04;
constexpr uint8_t kFramingError = 0x08;
constexpr uint8_t kBreakInterrupt = 0x10;
constexpr uint8_t kTransmitterHoldingEmpty = 0x20;
constexpr uint8_t kTransmitterEmpty = 0x40;
constexpr uint8_t kErrors = kOverrunError | kParityError | kFramingError | kBreakInterrupt;
}  // namespace uart_lsr

// MSR: bit 0 delta CTS, 1 delta DSR, 2 trailing edge of RI, 3 delta DCD (all cleared by
// reading MSR); bit 4 CTS, 5 DSR, 6 RI, 7 DCD. In loopback the inputs follow modem control:
// CTS = RTS, DSR = DTR, RI = OUT1, DCD = OUT2.
namespace uart_msr {
constexpr uint8_t kDeltaCts = 0x01;
constexpr uint8_t kDeltaDsr = 0x02;
constexpr uint8_t kTrailingEdgeRi = 0x04;
constexpr uint8_t kDeltaDcd = 0x08;
constexpr uint8_t kCts = 0x10;
constexpr uint8_t kDsr = 0x20;
constexpr uint8_t kRi = 0x40;
constexpr uint8_t kDcd = 0x80;
constexpr uint8_t kDeltas = 0x0F;
}  // namespace uart_msr

class Uart final : public PortDevice {
 public:
  Uart(Machine& machine, uint16_t base, int irq, LineSide* line);

  uint8_t In(uint16_t port) override { return Read(uint16_t(port - base_)); }
  void Out(uint16_t port, uint8_t value) override;

  // The registers by their offset from the base address, 0-7: the machine's direct path.
  // The registers a driver's service loop reads over and over (line status, modem status,
  // interrupt identification) are worked out here; the rest behind a call.
  [[gnu::always_inline]] uint8_t Read(uint16_t offset) {
    using namespace uart_register;
    if (!ier_ && !loopback()) FollowModemLines(true);  // the boundaries left them alone
    uint8_t value;
    switch (offset) {
      case kLineStatus:
        value = LineStatus();
        if (lsr_ & uart_lsr::kErrors) {
          lsr_ &= uint8_t(~uart_lsr::kErrors);
          UpdateInterrupt();
        }
        return value;
      case kModemStatus:
        value = uint8_t(modem_lines_ | msr_deltas_);
        if (msr_deltas_) {
          msr_deltas_ = 0;
          UpdateInterrupt();
        }
        return value;
      case kInterruptId:
        value = InterruptId();
        if (value == uart_iir::kTransmitterHoldingEmpty) {
          thre_interrupt_ = false;
          UpdateInterrupt();
        }
        return value;
      default:
        return ReadOther(offset);
    }
  }
  // A write by the register's offset; true when the boundaries must look at the port again.
  [[gnu::always_inline]] bool Write(uint16_t offset, uint8_t value) {
    using namespace uart_register;
    if (!ier_ && !loopback()) FollowModemLines(true);
    if (offset == kData && !(lcr_ & uart_lcr::kDivisorLatchAccess)) {
      WriteTransmitter(value);
    } else {
      WriteOther(offset, value);
    }
    UpdateInterrupt();
    NoteWhetherIdleUntilWritten();
    // What the boundaries do for the port follows the interrupts enabled, loopback and a
    // byte the line could not take; the other registers leave it as it was.
    if (offset == kInterruptEnable || offset == kModemControl || tsr_full_) nothing_to_do_.Forget();
    return !quiet();
  }

  // At each instruction boundary: take the next received byte if the receiver is free,
  // follow the modem inputs, offer a held byte to the line again. With every interrupt
  // disabled (a port the program has not opened, or polls) nothing of the modem inputs can
  // reach the program but through the registers, so they are followed when it next touches
  // one instead: a change and its return in between show as no change. A line that keeps a
  // count of its changes is asked again only once the count has moved.
  void Sync() {
    if (idle_until_written_) return;
    if (nothing_to_do_.made() && nothing_to_do_.Holds(line_->changes()->count())) return;
    SyncWithLine();
  }

  uint16_t base() const { return base_; }
  int irq() const { return irq_; }
  LineSide* line() const { return line_; }
  // The interrupt output as the 8259 sees it: a pending enabled condition, gated by OUT2.
  bool irq_level() const { return irq_level_; }
  // The boundaries have nothing to do for the port until the program touches a register or
  // its line's change count moves.
  bool quiet() const { return idle_until_written_ || nothing_to_do_.made(); }

 private:
  uint8_t LineStatus() const {
    uint8_t value = lsr_;
    if (!thr_full_) {
      value |= uart_lsr::kTransmitterHoldingEmpty;
      if (!tsr_full_) value |= uart_lsr::kTransmitterEmpty;
    }
    return value;
  }
  // The interrupt identification as the registers last left it: worked out again whenever
  // a condition or an enable bit moves, and read by IIR as it stands.
  uint8_t InterruptId() const { return iir_; }
  uint8_t WorkOutInterruptId() const {
    using namespace uart_iir;
    if ((ier_ & uart_ier::kLineStatus) && (lsr_ & uart_lsr::kErrors)) return kLineStatus;
    if ((ier_ & uart_ier::kReceivedData) && (lsr_ & uart_lsr::kDataReady)) return kReceivedData;
    if ((ier_ & uart_ier::kTransmitterHoldingEmpty) && thre_interrupt_)
      return kTransmitterHoldingEmpty;
    if ((ier_ & uart_ier::kModemStatus) && msr_deltas_) return kModemStatus;
    return kNothingPending;
  }
  bool loopback() const { return mcr_ & uart_mcr::kLoopback; }

  uint8_t ReadOther(uint16_t offset);
  void WriteOther(uint16_t offset, uint8_t value);
  void WriteInterruptEnable(uint8_t value);
  void WriteLineControl(uint8_t value);
  void WriteModemControl(uint8_t value);
  void WriteTransmitter(uint8_t value);

  void SyncWithLine();
  void NoteWhetherIdleUntilWritten() {
    idle_until_written_ = !tsr_full_ && !ier_ && !loopback() && !(line_ && line_->may_receive());
  }
  void RunTransmitter();
  bool Deliver(uint8_t byte);
  void Receive(uint8_t byte);
  void FollowModemLines(bool note_changes);
  void ReportOutputs();
  void ReportLineSettings();
  // OUT2 drives the buffer between the chip and the bus; in loopback the pin is forced
  // inactive, so the 8259 hears nothing then either.
  void UpdateInterrupt() {
    iir_ = WorkOutInterruptId();
    const bool level = iir_ != uart_iir::kNothingPending && (mcr_ & uart_mcr::kOut2) && !loopback();
    if (level != irq_level_) {
      irq_level_ = level;
      if (controller_line_ >= 0) controllers_.SetLine(controller_line_, level);
    }
  }

  Machine& machine_;
  uint16_t base_;
  int irq_;
  LineSide* line_;
  InterruptControllers& controllers_;
  // The controllers' line the interrupt output drives: a card on bus line 2 reaches line 9
  // on an AT; -1 for a line off the bus.
  int controller_line_;

  uint8_t rbr_ = 0;
  uint8_t thr_ = 0;
  uint8_t tsr_ = 0;  // the transmitter shift register
  bool thr_full_ = false;
  bool tsr_full_ = false;
  bool thre_interrupt_ = false;  // the THRE condition, apart from the LSR bit

  uint8_t ier_ = 0;
  // A port as the power-on self test leaves it and the board kept it for the call: 9600 bits
  // per second, 8N1, DTR and RTS on, so a driver that puts back what it found at the end
  // leaves the caller connected.
  uint8_t lcr_ = 0x03;
  uint8_t mcr_ = uart_mcr::kDtr | uart_mcr::kRts;
  uint16_t divisor_ = 12;
  uint8_t lsr_ = 0;          // DR and the error bits; THRE and TEMT follow the transmitter
  uint8_t modem_lines_ = 0;  // MSR bits 4-7
  uint8_t msr_deltas_ = 0;   // MSR bits 0-3
  uint8_t scratch_ = 0;

  bool irq_level_ = false;
  uint8_t iir_ = uart_iir::kNothingPending;
  // What the boundaries know of the port without asking its line again: each was found at a
  // change count of the line and holds while the count stands there, unless the program
  // touches a register that bears on it first.
  class KnownAtCount {
   public:
    void Make(uint64_t change_count) {
      made_ = true;
      at_ = change_count;
    }
    void Forget() { made_ = false; }
    bool made() const { return made_; }
    bool Holds(uint64_t change_count) const { return made_ && at_ == change_count; }

   private:
    bool made_ = false;
    uint64_t at_ = 0;
  };
  // The receiver found nothing to take.
  KnownAtCount receiver_empty_;
  // The modem inputs were followed.
  KnownAtCount modem_followed_;
  // The last look found nothing to do: the next boundaries have nothing to do either.
  KnownAtCount nothing_to_do_;
  // A port the program leaves alone, on a line that will give it nothing: no boundary has
  // anything to do for it until the program writes a register, whatever the line's change count.
  bool idle_until_written_ = false;
  // What the line was last told.
  bool dtr_out_ = false, rts_out_ = false;
  LineSettings reported_settings_;
};

}  // namespace electa::platform
