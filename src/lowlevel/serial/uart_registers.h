// The 8250/16450 registers as the driver programs them: offsets from the base address and
// the bits it reads and writes.
#pragma once

#include <cstdint>

namespace electa::lowlevel::uart {

//   offset  read                       write
//   0       receiver buffer            transmitter holding     DLAB = 1: divisor low
//   1       interrupt enable           interrupt enable        DLAB = 1: divisor high
//   2       interrupt identification   -
//   3       line control               line control
//   4       modem control              modem control
//   5       line status                -
//   6       modem status               -
constexpr uint16_t kData = 0;
constexpr uint16_t kInterruptEnable = 1;
constexpr uint16_t kInterruptId = 2;
constexpr uint16_t kLineControl = 3;
constexpr uint16_t kModemControl = 4;
constexpr uint16_t kLineStatus = 5;
constexpr uint16_t kModemStatus = 6;

// Interrupt enable: bit 0 received data, 1 transmitter holding register empty,
// 2 receiver line status, 3 modem status. The driver wants all four, so a carrier change
// is seen at once.
constexpr uint8_t kAllInterrupts = 0x0F;

// Interrupt identification: bit 0 is 1 when nothing is pending.
constexpr uint8_t kNothingPending = 0x01;

// Line control: bits 1-0 word length - 5, bit 2 two stop bits, bits 5-3 parity
// (xx0 none, 001 odd, 011 even, 101 mark, 111 space), bit 6 break, bit 7 divisor latch access.
constexpr uint8_t kDivisorLatchAccess = 0x80;

// Modem control: bit 0 DTR, 1 RTS, 2 OUT1, 3 OUT2 (on a PC the gate between the chip's
// interrupt output and the controller), 4 loopback.
constexpr uint8_t kDtr = 0x01;
constexpr uint8_t kRts = 0x02;
constexpr uint8_t kOut2 = 0x08;

// Line status: bit 0 data ready, 1-4 overrun, parity, framing, break, 5 transmitter holding
// register empty, 6 transmitter empty, 7 always 0 on the chip. An empty bus reads FFh, so
// bit 7 set says that nothing answers at the address.
constexpr uint8_t kDataReady = 0x01;
constexpr uint8_t kHoldingEmpty = 0x20;
constexpr uint8_t kNoUartHere = 0x80;

// Modem status: bit 0 delta CTS, 1 delta DSR, 2 trailing edge of ring, 3 delta carrier,
// 4 CTS, 5 DSR, 6 ring, 7 carrier detect.
constexpr uint8_t kClearToSend = 0x10;

}  // namespace electa::lowlevel::uart
