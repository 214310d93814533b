// A door as start-up leaves it, on an emulated PC with fake devices: both local windows
// defined (window 1 rows 1-23, window 2 rows 24-25, both with the ANSI writer), window 1
// current, and a caller record as a reader fills it for JOHN SMITH with 45 minutes left.
// The call is local until OpenRemote() puts the caller on COM1 (3F8h, line 4) at 2400 8N1,
// opened through the serial driver.
//
//   DoorFixture f;
//   f.OpenRemote();                       // or OpenRemote(false) for a plain caller
//   PrintText(f.door, text, 0, 1, 14);
//   EXPECT_EQ(f.TakeReceived(), ...);     // what the caller got since the last look
//   EXPECT_EQ(f.Row(1), ...);             // the local screen, 80 cells of a row
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>

#include "harness/fakes.h"
#include "harness/scenario.h"
#include "harness/started_door.h"
#include "platform/machine.h"
#include "platform/program_end.h"
#include "runtime/runtime.h"
#include "terminal/door.h"

namespace electa::testing {

// A text as DoorFixture::Row() shows it when it starts in column `at`: blanks before it and
// after it to the end of the row.
inline std::string ScreenLine(const std::string& text, int at = 1) {
  std::string row(size_t(at - 1), ' ');
  row += text;
  row.resize(80, ' ');
  return row;
}

// How often `needle` occurs in `haystack`, overlapping occurrences each counted.
inline int Count(const std::string& haystack, const std::string& needle) {
  int n = 0;
  for (size_t at = haystack.find(needle); at != std::string::npos;
       at = haystack.find(needle, at + 1)) {
    ++n;
  }
  return n;
}

class DoorFixture {
 public:
  static constexpr int kComPort = 1;

  // The PC's clock starts at `start` (the fake clock's 2026-12-20 12:00:00 unless given;
  // moving it far ahead later would make the machine deliver every timer tick between).
  explicit DoorFixture(platform::MachineTime start = FakeClock().Now())
      : caller(pc.Line(0x3F8, 4)), machine(BuildAt(pc, start)), rt(machine, ""), door(machine, rt) {
    SetUpStartedDoor(door);
  }

  // The caller on COM1, with ANSI colour or plain text, at `speed` bits per second.
  void OpenRemote(bool ansi = true, int32_t speed = 2400) {
    door.caller.PortSpeed = speed;
    door.caller.CommPort = kComPort;
    door.caller.PortName = "COM1:";
    door.caller.AnsiMode = ansi ? 1 : 0;
    int error = 0;
    door.library.serial().CommOpen(kComPort, speed, 0, 1, 8, error);
    ASSERT_EQ(error, 0) << "CommOpen";
    door.library.serial().CommCtsFlowOn(kComPort, error);
    received_seen_ = caller.received.size();
  }

  // A local call: nothing goes to the serial port.
  void MakeLocal() {
    door.caller.PortSpeed = terminal::kLocalPortSpeed;
    door.caller.CommPort = 0;
    door.caller.PortName.clear();
  }

  // Lets the driver's transmit ring drain (as far as the line takes bytes), then returns
  // what the caller received since the last call.
  std::string TakeReceived() {
    for (int round = 0; round < 100000 && Pending() > 0; ++round)
      machine.Pump();
    std::string fresh = caller.received.substr(received_seen_);
    received_seen_ = caller.received.size();
    return fresh;
  }

  // Bytes waiting in the driver's transmit ring.
  int Pending() {
    if (door.local()) return 0;
    int sent = 0, pending = 0, error = 0;
    door.library.serial().CommTxStatus(kComPort, sent, pending, error);
    return pending;
  }

  // The local screen: a row's 80 characters, a cell's attribute (1-based).
  std::string Row(int row) { return ScreenRow(machine, row); }
  uint8_t Attribute(int row, int column) {
    return ScreenAttribute(ScreenCells(machine), row, column);
  }
  // The attributes of a row's 80 cells, one byte each.
  std::string Attributes(int row) {
    const std::string cells = ScreenCells(machine);
    std::string attributes;
    for (int column = 1; column <= 80; ++column) {
      attributes.push_back(char(ScreenAttribute(cells, row, column)));
    }
    return attributes;
  }
  // A window's cursor, row and column counted from 1.
  std::pair<int, int> Cursor(int window = 1) {
    int row = 0, column = 0, error = 0;
    door.library.windows().GetWindowCursor(window, row, column, error);
    return {row, column};
  }
  void Locate(int row, int column, int window = 1) {
    int error = 0;
    door.library.windows().LocateInWindow(window, row, column, error);
  }

  TestPc pc;
  FakeLine& caller;  // COM1's far side
  platform::Machine& machine;
  runtime::Runtime rt;
  terminal::Door door;

 private:
  static platform::Machine& BuildAt(TestPc& test_pc, platform::MachineTime start) {
    test_pc.clock.Set(start);
    return test_pc.Build();
  }

  size_t received_seen_ = 0;
};

}  // namespace electa::testing
