// The video BIOS, INT 10h, for the adapter's 80 x 25 text mode (3 on colour, 7 on
// monochrome) with eight pages of 4096 bytes: mode, cursor shape and position, page, scroll
// up and down, character reads and writes, teletype output, and the EGA and display
// combination calls answering as a VGA.
#pragma once

#include <cstdint>

#include "platform/registers.h"

namespace electa::platform {

class Machine;

class BiosVideo {
 public:
  static constexpr int kPages = 8;
  static constexpr uint16_t kPageBytes = 4096;

  explicit BiosVideo(Machine& machine) : machine_(machine) {}

  // Sets the adapter's text mode (filling the video part of the data area and programming
  // the CRT controller) and takes INT 10h.
  void Install();

 private:
  enum class Scroll { kUp, kDown };
  enum class CellWrite { kCharacterAndAttribute, kCharacterOnly };
  struct Rectangle {
    int top, left, bottom, right;  // inclusive
  };

  void Service(Registers& regs);
  void SetMode(Registers& regs);                         // 00h
  void SetCursorShape(Registers& regs);                  // 01h
  void SetCursorPosition(Registers& regs);               // 02h
  void GetCursorPosition(Registers& regs);               // 03h
  void SelectPage(Registers& regs);                      // 05h
  void ScrollWindow(Registers& regs, Scroll direction);  // 06h, 07h
  void ReadCell(Registers& regs);                        // 08h
  void WriteCells(Registers& regs, CellWrite what);      // 09h, 0Ah
  void Teletype(Registers& regs);                        // 0Eh
  void GetMode(Registers& regs);                         // 0Fh
  void AlternateSelect(Registers& regs);                 // 12h
  void DisplayCombination(Registers& regs);              // 1Ah

  uint8_t ActivePage() const;
  // Linear address of a cell on a page.
  uint32_t CellAddress(uint8_t page, int row, int col) const;
  void GetCursor(uint8_t page, int& row, int& col) const;
  // Stores the page's cursor and, on the active page, moves the hardware cursor there.
  void PlaceCursor(uint8_t page, int row, int col);
  void ScrollRectangle(uint8_t page, Rectangle area, int lines, uint8_t fill, Scroll direction);
  // Whether the BIOS may set the CRT controller's registers without its OUTs.
  bool SetsControllerDirectly() const;
  void WriteCrtc(uint8_t index, uint8_t value);
  void WriteCrtcWord(uint8_t high_index, uint16_t value);
  // The BIOS beep through timer channel 2 and the speaker gate.
  void Beep();

  Machine& machine_;
};

}  // namespace electa::platform
