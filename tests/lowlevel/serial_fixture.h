// A PC with the low-level library on it, for the serial driver's tests: UARTs with fake
// callers wired where a test wants them, the runtime whose exit routines the driver joins,
// and a picture of everything the driver must give back (UART registers, controller masks,
// the vector table).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "harness/fakes.h"
#include "lowlevel/library.h"
#include "platform/machine.h"
#include "runtime/runtime.h"

namespace electa::lowlevel {

constexpr uint16_t kCom1 = 0x3F8;
constexpr uint16_t kCom2 = 0x2F8;
constexpr uint16_t kCom3 = 0x3E8;
// One timer tick, 65536 / 1193182 s, rounded up.
constexpr platform::MachineTime kTickMicros = 54926;

// What a driver has to leave as it found it.
struct PcPicture {
  uint8_t interrupt_enable = 0, line_control = 0, modem_control = 0;
  uint16_t divisor = 0;
  uint8_t master_mask = 0, slave_mask = 0;
  std::array<platform::FarPtr, 256> vectors{};
};

inline PcPicture TakePicture(platform::Machine& machine, uint16_t base = kCom1) {
  PcPicture p;
  p.interrupt_enable = machine.In(uint16_t(base + 1));
  p.line_control = machine.In(uint16_t(base + 3));
  p.modem_control = machine.In(uint16_t(base + 4));
  machine.Out(uint16_t(base + 3), uint8_t(p.line_control | 0x80));
  p.divisor = uint16_t(machine.In(base) | (machine.In(uint16_t(base + 1)) << 8));
  machine.Out(uint16_t(base + 3), p.line_control);
  p.master_mask = machine.In(0x21);
  p.slave_mask = machine.In(0xA1);
  for (int n = 0; n < 256; ++n)
    p.vectors[size_t(n)] = machine.GetVector(uint8_t(n));
  return p;
}

// The differences, one per line, naming the routines of changed vectors; empty when none.
// Vectors listed in `ignored` are left out.
inline std::string Differences(platform::Machine& machine, const PcPicture& before,
                               const PcPicture& after, std::vector<int> ignored = {}) {
  std::string out;
  auto byte = [&](const char* name, unsigned a, unsigned b) {
    if (a != b)
      out += std::string(name) + " " + std::to_string(a) + " -> " + std::to_string(b) + "\n";
  };
  byte("IER", before.interrupt_enable, after.interrupt_enable);
  byte("LCR", before.line_control, after.line_control);
  byte("MCR", before.modem_control, after.modem_control);
  byte("divisor", before.divisor, after.divisor);
  byte("mask 21h", before.master_mask, after.master_mask);
  byte("mask A1h", before.slave_mask, after.slave_mask);
  for (int n = 0; n < 256; ++n) {
    if (std::find(ignored.begin(), ignored.end(), n) != ignored.end()) continue;
    if (before.vectors[size_t(n)] == after.vectors[size_t(n)]) continue;
    out += "vector " + std::to_string(n) + ": " + machine.RoutineName(before.vectors[size_t(n)]) +
           " -> " + machine.RoutineName(after.vectors[size_t(n)]) + "\n";
  }
  return out;
}

// The UART as a board leaves it for a door: 2400 bits per second, 7E1, the received-data
// interrupt enabled but gated off (OUT2 clear), DTR on and RTS off.
inline void BoardLeavesUart(platform::Machine& machine, uint16_t base = kCom1) {
  machine.Out(uint16_t(base + 3), 0x9A);
  machine.Out(base, 48);
  machine.Out(uint16_t(base + 1), 0);
  machine.Out(uint16_t(base + 3), 0x1A);
  machine.Out(uint16_t(base + 1), 0x01);
  machine.Out(uint16_t(base + 4), 0x01);
}

// A PC built for one test or one case of a table.
struct SerialPc {
  // The machine, the runtime and the library. Lines are wired with pc.Line() before.
  void Build(platform::MachineConfig config = {}) {
    machine = &pc.Build(std::move(config));
    rt = std::make_unique<runtime::Runtime>(*machine, "");
    lib = std::make_unique<Library>(*machine, *rt);
  }
  // COM1 with a caller, built.
  testing::FakeLine& BuildWithCom1(int irq = 4) {
    testing::FakeLine& line = pc.Line(kCom1, irq);
    Build();
    return line;
  }
  SerialDriver& driver() { return lib->serial(); }

  int Open(int port = 1, int baud_code = 2400, int parity = 0, int stop_bits = 1,
           int data_bits = 8) {
    int error = 99;
    driver().CommOpen(port, baud_code, parity, stop_bits, data_bits, error);
    return error;
  }
  int Send(const std::string& text, int port = 1) {
    int error = 99;
    driver().CommSend(port, text, error);
    return error;
  }
  int RxCount(int port = 1) {
    int count = -1, error = 99;
    driver().CommRxCount(port, count, error);
    EXPECT_EQ(error, 0);
    return count;
  }
  int Pending(int port = 1) {
    int sent = 0, pending = -1, error = 99;
    driver().CommTxStatus(port, sent, pending, error);
    EXPECT_EQ(error, 0);
    return pending;
  }
  // Everything waiting, in 1024-byte reads.
  std::string ReadAll(int port = 1) {
    std::string all;
    for (;;) {
      int error = 99;
      const std::string part = driver().CommRead(port, 1024, error);
      EXPECT_EQ(error, 0);
      if (part.empty()) return all;
      all += part;
    }
  }
  ModemBits Modem(int port = 1) {
    ModemBits bits;
    int error = 99;
    driver().CommModemStatus(port, bits, error);
    EXPECT_EQ(error, 0);
    return bits;
  }
  // At least n timer ticks pass, with everything they bring.
  void PassTicks(int n) {
    pc.clock.Advance(n * kTickMicros);
    machine->Pump();
  }

  testing::TestPc pc;
  platform::Machine* machine = nullptr;
  std::unique_ptr<runtime::Runtime> rt;
  std::unique_ptr<Library> lib;
};

class SerialTest : public ::testing::Test, public SerialPc {};

// Bytes 0 to 250 over and over: a test text in which a lost or repeated byte shows.
inline std::string Pattern(size_t length, int start = 0) {
  std::string text;
  for (size_t i = 0; i < length; ++i)
    text.push_back(char((start + i) % 251));
  return text;
}

}  // namespace electa::lowlevel
