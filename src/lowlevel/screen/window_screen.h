// One defined window at work on the text screen: its control bytes, its two character
// writers, the line end with and without word wrap, clearing and cursor placement. It holds
// no state of its own; everything lives in the window's record, so a window keeps its cursor,
// attribute, wrap mode and escape state from one call to the next.
#pragma once

#include <cstdint>
#include <string>

#include "lowlevel/channel_block.h"
#include "lowlevel/screen/ansi_interpreter.h"
#include "lowlevel/screen/video_bios.h"
#include "lowlevel/screen/video_store.h"

namespace electa::platform {
class Machine;
}

namespace electa::lowlevel {

class WindowScreen : public AnsiTarget {
 public:
  WindowScreen(platform::Machine& machine, WindowRecord& record);

  // Writes the text at the cursor, then sets the hardware cursor once.
  void Print(const std::string& text);
  // Cursor to the window's top-left corner.
  void Home();

  WindowRecord& record() override { return record_; }
  void PlainWrite(uint8_t character) override;
  void Locate(int row, int column) override;
  void CursorMoved() override;
  void Clear() override;
  void EraseToRight() override;

  // A 1-based coordinate clamped into [low, high], compared as signed bytes as the door
  // always has (row 0 and rows from 129 up land on the top edge).
  static uint8_t ClampIntoWindow(int coordinate, uint8_t low, uint8_t high);

 private:
  // The bytes from `at` on that only place their characters, none at the right edge, with
  // stores that need no retrace waits: they go in as one run. 0 when the next byte must go
  // through Put.
  size_t PlacedRun(const uint8_t* at, const uint8_t* end) const;
  static bool PlacesOnly(uint8_t byte, bool ansi);
  void PlaceRun(const uint8_t* characters, size_t count);
  void Put(uint8_t byte);
  bool WriteByWriter(uint8_t byte);
  void CarriageReturn();
  void LineFeed();
  void Backspace();
  void Tab();
  void Bell();
  void AfterPlacedCharacter(uint8_t character);
  void NewLine();
  void MoveWord();
  void ScrollWindowUp();
  void SetHardwareCursor();
  void UpdateWriteOffset();
  uint16_t OffsetOf(int row, int column) const;
  ScreenRectangle Rectangle() const;
  Cell Blank() const { return {' ', record_.attribute}; }

  platform::Machine& machine_;
  WindowRecord& record_;
  VideoStore video_;
  AnsiInterpreter ansi_;
};

}  // namespace electa::lowlevel
