#include "platform/uart.h"

#include "platform/machine.h"

namespace electa::platform {
namespace {

uint8_t ModemLinesOf(const ModemInputs& in) {
  using namespace uart_msr;
  return uint8_t((in.cts ? kCts : 0) | (in.dsr ? kDsr : 0) | (in.ri ? kRi : 0) |
                 (in.dcd ? kDcd : 0));
}

// In loopback the four modem control outputs drive the four modem status inputs.
uint8_t LoopedModemLines(uint8_t mcr) {
  using namespace uart_msr;
  return uint8_t((mcr & uart_mcr::kRts ? kCts : 0) | (mcr & uart_mcr::kDtr ? kDsr : 0) |
                 (mcr & uart_mcr::kOut1 ? kRi : 0) | (mcr & uart_mcr::kOut2 ? kDcd : 0));
}

char ParityOf(uint8_t lcr) {
  using namespace uart_lcr;
  if (!(lcr & kParityEnable)) return 'N';
  if (lcr & kStickParity) return lcr & kEvenParity ? 'S' : 'M';
  return lcr & kEvenParity ? 'E' : 'O';
}

}  // namespace

Uart::Uart(Machine& machine, uint16_t base, int irq, LineSide* line)
    : machine_(machine),
      base_(base),
      irq_(irq),
      line_(line),
      controllers_(machine.pic()),
      controller_line_(irq >= 0 && irq < 16 ? (irq == 2 ? 9 : irq) : -1) {
  // The lines as they stand at start are no change; the first Sync only sees later ones.
  FollowModemLines(false);
  ReportOutputs();
}

// The registers the direct path leaves to a call: the receiver and the plain ones. Modem
// inputs have been followed already.
uint8_t Uart::ReadOther(uint16_t offset) {
  using namespace uart_register;
  const bool dlab = lcr_ & uart_lcr::kDivisorLatchAccess;
  switch (offset) {
    case kData:
      if (dlab) return uint8_t(divisor_);
      {
        const uint8_t value = rbr_;  // with nothing new, the last byte stays readable
        const bool cleared = lsr_ & uart_lsr::kDataReady;
        lsr_ &= uint8_t(~uart_lsr::kDataReady);
        nothing_to_do_.Forget();  // the receiver is free for the next byte
        machine_.NoteDeviceMoved();
        if (cleared) UpdateInterrupt();
        return value;
      }
    case kInterruptEnable:
      return dlab ? uint8_t(divisor_ >> 8) : ier_;
    case kLineControl:
      return lcr_;
    case kModemControl:
      return mcr_;
    case kScratch:
      return scratch_;
  }
  return 0xFF;
}

void Uart::Out(uint16_t port, uint8_t value) {
  if (Write(uint16_t(port - base_), value)) machine_.NoteDeviceMoved();
}

// Every register write but a byte for the transmitter.
void Uart::WriteOther(uint16_t offset, uint8_t value) {
  using namespace uart_register;
  const bool dlab = lcr_ & uart_lcr::kDivisorLatchAccess;
  switch (offset) {
    case kData:
      divisor_ = uint16_t((divisor_ & 0xFF00) | value);  // DLAB set: the transmitter's is direct
      break;
    case kInterruptEnable:
      if (dlab) {
        divisor_ = uint16_t((divisor_ & 0x00FF) | (value << 8));
      } else {
        WriteInterruptEnable(value);
      }
      break;
    case kLineControl:
      WriteLineControl(value);
      break;
    case kModemControl:
      WriteModemControl(value);
      break;
    case kScratch:
      scratch_ = value;
      break;
    default:
      break;  // IIR, LSR and MSR are read-only
  }
}

void Uart::SyncWithLine() {
  nothing_to_do_.Forget();  // until this look finds nothing left to do
  bool moved = false;
  if (tsr_full_) {
    RunTransmitter();
    moved = true;
  }
  if (!loopback()) {
    const LineChanges* changes = line_ ? line_->changes() : nullptr;
    const uint64_t count = changes ? changes->count() : 0;
    // One byte at a time, and only into an empty receiver, so no byte is ever overrun.
    if (!(lsr_ & uart_lsr::kDataReady) && line_ && line_->may_receive() &&
        !(changes && receiver_empty_.Holds(count))) {
      uint8_t byte = 0;
      if (line_->TakeByte(byte)) {
        Receive(byte);
        receiver_empty_.Forget();
        moved = true;
      } else {
        if (changes) {
          receiver_empty_.Make(count);
        } else {
          receiver_empty_.Forget();
        }
      }
    }
    if (ier_ && !(changes && modem_followed_.Holds(count))) {
      FollowModemLines(true);
      moved = true;
    }
  }
  // The registers the program touched have updated the output already; only what moved here
  // can change it, and with every interrupt disabled it stays low whatever happened.
  if (ier_ && moved) UpdateInterrupt();
  NoteWhetherIdleUntilWritten();
  const LineChanges* changes = line_ ? line_->changes() : nullptr;
  if (changes && !tsr_full_ && !loopback()) {
    const uint64_t count = changes->count();
    const bool receiver_done =
        (lsr_ & uart_lsr::kDataReady) || !line_->may_receive() || receiver_empty_.Holds(count);
    const bool modem_done = !ier_ || modem_followed_.Holds(count);
    if (receiver_done && modem_done) {
      nothing_to_do_.Make(count);
    } else {
      nothing_to_do_.Forget();
    }
  }
}

void Uart::WriteInterruptEnable(uint8_t value) {
  ier_ = value & uart_ier::kWritable;
  // The 16450 raises THRE at once when the interrupt is enabled over an empty holding
  // register; it does so on every such write, not only when the bit changes, which is what
  // lets a driver restart a stalled transmitter by rewriting IER.
  if ((ier_ & uart_ier::kTransmitterHoldingEmpty) && !thr_full_) thre_interrupt_ = true;
}

void Uart::WriteLineControl(uint8_t value) {
  lcr_ = value;
  // While DLAB is set the program is half way through a new divisor; the line hears of it
  // when DLAB is cleared.
  if (!(lcr_ & uart_lcr::kDivisorLatchAccess)) ReportLineSettings();
}

void Uart::WriteModemControl(uint8_t value) {
  const bool was_loopback = loopback();
  mcr_ = value & uart_mcr::kWritable;
  ReportOutputs();
  if (loopback() || was_loopback) FollowModemLines(true);
}

void Uart::WriteTransmitter(uint8_t value) {
  // A write over a full holding register replaces its byte, as on the chip.
  thr_ = value;
  thr_full_ = true;
  thre_interrupt_ = false;
  RunTransmitter();
}

// Moves bytes along: the shift register to the line, then the holding register into the
// free shift register, which empties the holding register and raises THRE again.
void Uart::RunTransmitter() {
  for (;;) {
    if (tsr_full_) {
      if (!Deliver(tsr_)) return;  // the line is busy: hold the byte, stay busy
      tsr_full_ = false;
    }
    if (!thr_full_) return;
    tsr_ = thr_;
    tsr_full_ = true;
    thr_full_ = false;
    thre_interrupt_ = true;
  }
}

bool Uart::Deliver(uint8_t byte) {
  if (loopback()) {
    Receive(byte);
    return true;
  }
  if (line_ && !line_->PutByte(byte)) return false;
  machine_.NoteOutput();  // with nothing attached the byte vanishes, but it did leave
  return true;
}

void Uart::Receive(uint8_t byte) {
  if (lsr_ & uart_lsr::kDataReady) lsr_ |= uart_lsr::kOverrunError;  // loopback only
  rbr_ = byte;
  lsr_ |= uart_lsr::kDataReady;
  machine_.NoteActivity();
}

void Uart::FollowModemLines(bool note_changes) {
  using namespace uart_msr;
  uint8_t lines = 0;  // nothing attached: every input off
  modem_followed_.Forget();
  if (loopback()) {
    lines = LoopedModemLines(mcr_);
  } else if (line_) {
    if (const LineChanges* changes = line_->changes()) modem_followed_.Make(changes->count());
    lines = ModemLinesOf(line_->Inputs());
  }
  const uint8_t changed = lines ^ modem_lines_;
  if (note_changes && changed) {
    if (changed & kCts) msr_deltas_ |= kDeltaCts;
    if (changed & kDsr) msr_deltas_ |= kDeltaDsr;
    if (changed & modem_lines_ & kRi) msr_deltas_ |= kTrailingEdgeRi;  // RI went off
    if (changed & kDcd) msr_deltas_ |= kDeltaDcd;
  }
  modem_lines_ = lines;
}

// In loopback the output pins are forced inactive; the line sees DTR and RTS drop.
void Uart::ReportOutputs() {
  const bool dtr = !loopback() && (mcr_ & uart_mcr::kDtr);
  const bool rts = !loopback() && (mcr_ & uart_mcr::kRts);
  if (dtr == dtr_out_ && rts == rts_out_) return;
  dtr_out_ = dtr, rts_out_ = rts;
  if (line_) line_->SetOutputs(dtr, rts);
}

void Uart::ReportLineSettings() {
  LineSettings settings;
  settings.divisor = divisor_;
  settings.data_bits = 5 + (lcr_ & uart_lcr::kWordLengthMask);
  settings.parity = ParityOf(lcr_);
  // 1.5 stop bits (5-bit words) is reported as 2: no host line offers one and a half.
  settings.stop_bits = lcr_ & uart_lcr::kTwoStopBits ? 2 : 1;
  settings.break_on = lcr_ & uart_lcr::kSetBreak;
  if (settings == reported_settings_) return;
  reported_settings_ = settings;
  if (line_) line_->SetLineSettings(settings);
}

}  // namespace electa::platform
