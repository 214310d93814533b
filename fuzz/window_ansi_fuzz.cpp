// The window library's writers and ANSI interpreter over any bytes: the door's two windows
// (window 1 on rows 1-23, window 2 on rows 24-25, columns 1-80, both ANSI) printed in pieces
// cut where the input's first bytes say, each piece to the window a selector bit names, so
// sequences split over prints and interleaved between the windows get tried. No print may
// fail, store outside the text screen, or leave a cursor off the screen, and a print to the
// caller window leaves the status rows below it alone, scrolling included. (A print to the
// status window may reach above it: a cursor restored before any was saved goes back to
// the top-left corner, unclamped, as it always did.) The same prints on a PC whose video BIOS
// is a CGA's, where every cell is stored on its own after a retrace wait, must leave the
// same screen and cursors as the runs of characters stored together.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "harness/fakes.h"
#include "lowlevel/library.h"
#include "lowlevel/screen/window_library.h"
#include "platform/memory.h"
#include "screen_bounds.h"

namespace {

using electa::fuzz::Check;
using electa::lowlevel::WindowLibrary;

constexpr uint32_t kStatusRowsFirst = 0xB8000 + 23 * 80 * 2;  // rows 24 and 25
constexpr uint32_t kStatusRowsBytes = 2 * 80 * 2;

std::string StatusRows(const electa::platform::Memory& memory) {
  return memory.ReadBytes(kStatusRowsFirst, kStatusRowsBytes);
}

void DefineDoorWindows(WindowLibrary& windows) {
  int error = 0;
  windows.DefineWindow(1, 0, 1, 1, 23, 80, error);
  Check(error == 0, "window 1 is defined");
  windows.DefineWindow(2, 0, 24, 1, 25, 80, error);
  Check(error == 0, "window 2 is defined");
  for (int window : {1, 2}) {
    windows.SetWindowAnsi(window, error);
    windows.ClearWindow(window, error);
    Check(error == 0, "a window takes the ANSI writer and clears");
  }
}

// A PC whose video BIOS answers as a CGA's, which does not know the EGA information call.
electa::platform::Machine& BuildCga(electa::testing::TestPc& pc) {
  using electa::platform::Registers;
  electa::platform::Machine& machine = pc.Build();
  const electa::platform::FarPtr bios = machine.GetVector(0x10);
  machine.SetVector(0x10, machine.InstallRoutine(
                              [&machine, bios](Registers& regs) {
                                if (regs.Ah() != 0x12) machine.CallRoutine(bios, regs);
                              },
                              "a CGA's video BIOS"));
  return machine;
}

std::string Cursors(WindowLibrary& windows) {
  std::string cursors;
  for (int w : {1, 2}) {
    int row = 0, column = 0, error = 0;
    windows.GetWindowCursor(w, row, column, error);
    cursors += {char(row), char(column)};
  }
  return cursors;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  electa::fuzz::FuzzInput input(data, size);
  const uint8_t windows_of_pieces = input.TakeByte();  // bit n: piece n goes to window 2
  const std::string text = input.Rest();  // the cut positions come from its own first bytes
  const std::vector<std::string> pieces = electa::fuzz::CutIntoPieces(input, text);

  // One machine, and one copy of the memory beside its screen, for the whole run: building
  // a PC costs far more than any print. A library and windows made afresh each time start
  // from a cleared screen, and a store beside the screen ends the run, so the copy holds.
  static electa::testing::TestPc pc;
  static electa::platform::Machine& machine = pc.Build();
  electa::lowlevel::LibraryState state;
  WindowLibrary windows(machine, state, [] {});
  DefineDoorWindows(windows);
  static const electa::fuzz::MemoryBesideScreen beside(machine.memory());
  static electa::testing::TestPc cga_pc;
  static electa::platform::Machine& cga = BuildCga(cga_pc);
  electa::lowlevel::LibraryState cga_state;
  WindowLibrary cga_windows(cga, cga_state, [] {});
  DefineDoorWindows(cga_windows);
  Check(cga_state.blocks[0].window.retrace_port != 0, "a CGA's stores wait for a retrace");

  for (size_t i = 0; i < pieces.size(); ++i) {
    const int window = (windows_of_pieces >> i) & 1 ? 2 : 1;
    const std::string status_rows = StatusRows(machine.memory());
    int error = -99;
    windows.WindowPrint(window, pieces[i], error);
    Check(error == 0, "a print to a defined window succeeds");
    if (window == 1)
      Check(StatusRows(machine.memory()) == status_rows,
            "the caller window keeps off the status rows");
    for (int w : {1, 2}) {
      int row = 0, column = 0;
      windows.GetWindowCursor(w, row, column, error);
      Check(row >= 1 && row <= 25 && column >= 1 && column <= 80, "a cursor stays on the screen");
    }
    cga_windows.WindowPrint(window, pieces[i], error);
    Check(cga.memory().ReadBytes(beside.kScreenFirst, beside.kScreenEnd - beside.kScreenFirst) ==
                  machine.memory().ReadBytes(beside.kScreenFirst,
                                             beside.kScreenEnd - beside.kScreenFirst) &&
              Cursors(cga_windows) == Cursors(windows),
          "runs of characters store what one store a cell does");
  }
  Check(beside.Unchanged(machine.memory()), "the windows store only into the text screen");
  return 0;
}
