#include "platform/bios_video.h"

#include "platform/machine.h"
#include "platform/video.h"

namespace electa::platform {
namespace {

// INT 10h, by AH.
constexpr uint8_t kSetMode = 0x00;
constexpr uint8_t kSetCursorShape = 0x01;
constexpr uint8_t kSetCursorPosition = 0x02;
constexpr uint8_t kGetCursorPosition = 0x03;
constexpr uint8_t kSelectPage = 0x05;
constexpr uint8_t kScrollUp = 0x06;
constexpr uint8_t kScrollDown = 0x07;
constexpr uint8_t kReadCell = 0x08;
constexpr uint8_t kWriteCells = 0x09;
constexpr uint8_t kWriteCharacters = 0x0A;
constexpr uint8_t kTeletype = 0x0E;
constexpr uint8_t kGetMode = 0x0F;
constexpr uint8_t kAlternateSelect = 0x12;
constexpr uint8_t kDisplayCombination = 0x1A;

constexpr uint8_t kColourTextMode = 0x03;
constexpr uint8_t kColourTextModeGrey = 0x02;  // the same mode with the colour burst off
constexpr uint8_t kMonochromeTextMode = 0x07;
constexpr uint8_t kKeepMemory = 0x80;  // AL bit 7 of set mode: do not clear the screen

constexpr uint16_t kColourCursorShape = 0x0607;
constexpr uint16_t kMonochromeCursorShape = 0x0B0C;
constexpr uint8_t kBlank = ' ';
constexpr uint8_t kNormalAttribute = 0x07;

constexpr uint32_t kCharacterHeight = 0x485;  // word: scan lines per character
constexpr uint16_t kVgaCharacterHeight = 16;

// 12h with BL = 10h: EGA information. A VGA answers with BL = 3 (256K of memory), so the
// caller sees that an EGA-class adapter is there and needs no snow handling.
constexpr uint8_t kEgaInformation = 0x10;
constexpr uint8_t kMemory256K = 0x03;
// Configuration switches as a VGA reports them for its colour and monochrome set-ups.
constexpr uint8_t kColourSwitches = 0x09;
constexpr uint8_t kMonochromeSwitches = 0x0B;

// 1Ah: AL = 00h read the display combination; AL = 1Ah on return means supported.
constexpr uint8_t kReadCombination = 0x00;
constexpr uint8_t kWriteCombination = 0x01;
constexpr uint8_t kCombinationSupported = 0x1A;
constexpr uint8_t kVgaColourDisplay = 0x08;
constexpr uint8_t kVgaMonochromeDisplay = 0x07;

// Teletype control characters.
constexpr uint8_t kBell = 0x07;
constexpr uint8_t kBackspace = 0x08;
constexpr uint8_t kLineFeed = 0x0A;
constexpr uint8_t kCarriageReturn = 0x0D;

// The beep: timer channel 2 as a square wave (control word B6h: channel 2, low then high
// byte, mode 3, binary) at divisor 0533h, about 896 Hz, gated by port 61h bits 0 and 1.
constexpr uint16_t kPitChannel2 = 0x42;
constexpr uint16_t kPitControl = 0x43;
constexpr uint16_t kSystemControl = 0x61;
constexpr uint8_t kChannel2SquareWave = 0xB6;
constexpr uint16_t kBeepDivisor = 0x0533;
constexpr uint8_t kSpeakerOn = 0x03;

constexpr int kLastRow = Video::kRows - 1;
constexpr int kLastCol = Video::kColumns - 1;

}  // namespace

void BiosVideo::Install() {
  Registers regs;
  regs.SetAl(machine_.video().monochrome() ? kMonochromeTextMode : kColourTextMode);
  SetMode(regs);
  machine_.SetVector(0x10, machine_.InstallRoutine([this](Registers& r) { Service(r); },
                                                   "BIOS INT 10h", RoutineReach::kMachine));
}

void BiosVideo::Service(Registers& regs) {
  switch (regs.Ah()) {
    case kSetMode:
      return SetMode(regs);
    case kSetCursorShape:
      return SetCursorShape(regs);
    case kSetCursorPosition:
      return SetCursorPosition(regs);
    case kGetCursorPosition:
      return GetCursorPosition(regs);
    case kSelectPage:
      return SelectPage(regs);
    case kScrollUp:
      return ScrollWindow(regs, Scroll::kUp);
    case kScrollDown:
      return ScrollWindow(regs, Scroll::kDown);
    case kReadCell:
      return ReadCell(regs);
    case kWriteCells:
      return WriteCells(regs, CellWrite::kCharacterAndAttribute);
    case kWriteCharacters:
      return WriteCells(regs, CellWrite::kCharacterOnly);
    case kTeletype:
      return Teletype(regs);
    case kGetMode:
      return GetMode(regs);
    case kAlternateSelect:
      return AlternateSelect(regs);
    case kDisplayCombination:
      return DisplayCombination(regs);
  }
}

void BiosVideo::SetMode(Registers& regs) {
  Video& video = machine_.video();
  Memory& memory = machine_.memory();
  // The adapter has one text mode; a request for any other mode gets that one.
  uint8_t mode = regs.Al() & uint8_t(~kKeepMemory);
  if (video.monochrome()) {
    mode = kMonochromeTextMode;
  } else if (mode != kColourTextModeGrey) {
    mode = kColourTextMode;
  }
  const uint16_t shape = video.monochrome() ? kMonochromeCursorShape : kColourCursorShape;

  memory.Write8(bda::kVideoMode, mode);
  memory.Write16(bda::kColumns, Video::kColumns);
  memory.Write16(bda::kPageSize, kPageBytes);
  memory.Write16(bda::kPageStart, 0);
  for (int page = 0; page < kPages; ++page)
    memory.Write16(bda::kCursorPositions + 2 * page, 0);
  memory.Write16(bda::kCursorShape, shape);
  memory.Write8(bda::kActivePage, 0);
  memory.Write16(bda::kCrtcBase, video.crtc_base());
  memory.Write8(bda::kRows, kLastRow);
  memory.Write16(kCharacterHeight, kVgaCharacterHeight);

  if (!(regs.Al() & kKeepMemory)) {
    memory.FillCells(uint32_t(video.segment()) << 4, kPages * kPageBytes / 2,
                     uint16_t((kNormalAttribute << 8) | kBlank));
  }
  WriteCrtc(crtc_register::kCursorStart, uint8_t(shape >> 8));
  WriteCrtc(crtc_register::kCursorEnd, uint8_t(shape));
  WriteCrtcWord(crtc_register::kStartAddressHigh, 0);
  WriteCrtcWord(crtc_register::kCursorLocationHigh, 0);
}

void BiosVideo::SetCursorShape(Registers& regs) {
  // CH: start line, bit 5 set for no cursor; CL: end line.
  machine_.memory().Write16(bda::kCursorShape, regs.cx);
  WriteCrtc(crtc_register::kCursorStart, regs.Ch());
  WriteCrtc(crtc_register::kCursorEnd, regs.Cl());
}

void BiosVideo::SetCursorPosition(Registers& regs) {
  PlaceCursor(regs.Bh(), regs.Dh(), regs.Dl());
}

void BiosVideo::GetCursorPosition(Registers& regs) {
  const Memory& memory = machine_.memory();
  const uint8_t page = regs.Bh() % kPages;
  regs.dx = memory.Read16(bda::kCursorPositions + 2u * page);
  regs.cx = memory.Read16(bda::kCursorShape);
}

void BiosVideo::SelectPage(Registers& regs) {
  Memory& memory = machine_.memory();
  const uint8_t page = regs.Al() % kPages;
  memory.Write8(bda::kActivePage, page);
  memory.Write16(bda::kPageStart, uint16_t(page * kPageBytes));
  // The controller counts cells, two bytes each.
  WriteCrtcWord(crtc_register::kStartAddressHigh, uint16_t(page * kPageBytes / 2));
  int row = 0, col = 0;
  GetCursor(page, row, col);
  PlaceCursor(page, row, col);
}

void BiosVideo::ScrollWindow(Registers& regs, Scroll direction) {
  // The rectangle's far corner is held to the screen, as the BIOS does for callers that
  // pass 24,79 and more.
  const Rectangle area{regs.Ch(), regs.Cl(), regs.Dh() < kLastRow ? regs.Dh() : kLastRow,
                       regs.Dl() < kLastCol ? regs.Dl() : kLastCol};
  ScrollRectangle(ActivePage(), area, regs.Al(), regs.Bh(), direction);
}

void BiosVideo::ScrollRectangle(uint8_t page, Rectangle area, int lines, uint8_t fill,
                                Scroll direction) {
  if (area.top > area.bottom || area.left > area.right) return;
  const int height = area.bottom - area.top + 1;
  if (lines == 0 || lines > height) lines = height;  // 0 clears the whole rectangle
  Memory& memory = machine_.memory();
  const uint16_t blank = uint16_t((fill << 8) | kBlank);
  const int width = area.right - area.left + 1;
  for (int i = 0; i < height; ++i) {
    // Scrolling up fills from the top row down, scrolling down from the bottom row up, so
    // each row is read before it is overwritten.
    const int row = direction == Scroll::kUp ? area.top + i : area.bottom - i;
    const int source = direction == Scroll::kUp ? row + lines : row - lines;
    const uint32_t target = CellAddress(page, row, area.left);
    if (source >= area.top && source <= area.bottom) {
      memory.CopyBytes(target, CellAddress(page, source, area.left), 2u * width);
    } else {
      memory.FillCells(target, size_t(width), blank);
    }
  }
}

void BiosVideo::ReadCell(Registers& regs) {
  const uint8_t page = regs.Bh() % kPages;
  int row = 0, col = 0;
  GetCursor(page, row, col);
  regs.ax = machine_.memory().Read16(CellAddress(page, row, col));
}

void BiosVideo::WriteCells(Registers& regs, CellWrite what) {
  const uint8_t page = regs.Bh() % kPages;
  int row = 0, col = 0;
  GetCursor(page, row, col);
  Memory& memory = machine_.memory();
  // The cells follow each other through memory, past the end of the row; the cursor stays.
  const uint32_t video_end = (uint32_t(machine_.video().segment()) << 4) + kPages * kPageBytes;
  uint32_t at = CellAddress(page, row, col);
  for (uint16_t n = regs.cx; n > 0 && at < video_end; --n, at += 2) {
    memory.Write8(at, regs.Al());
    if (what == CellWrite::kCharacterAndAttribute) memory.Write8(at + 1, regs.Bl());
  }
}

void BiosVideo::Teletype(Registers& regs) {
  const uint8_t page = regs.Bh() % kPages;
  int row = 0, col = 0;
  GetCursor(page, row, col);
  switch (regs.Al()) {
    case kBell:
      Beep();
      return;
    case kBackspace:
      if (col > 0) --col;
      break;
    case kCarriageReturn:
      col = 0;
      break;
    case kLineFeed:
      ++row;
      break;
    default:
      // The character takes the attribute already in its cell.
      machine_.memory().Write8(CellAddress(page, row, col), regs.Al());
      if (++col > kLastCol) {
        col = 0;
        ++row;
      }
  }
  if (row > kLastRow) {
    row = kLastRow;
    // The new line takes the attribute of the cell the cursor lands on.
    const uint8_t fill = machine_.memory().Read8(CellAddress(page, row, col) + 1);
    ScrollRectangle(page, {0, 0, kLastRow, kLastCol}, 1, fill, Scroll::kUp);
  }
  PlaceCursor(page, row, col);
}

void BiosVideo::GetMode(Registers& regs) {
  const Memory& memory = machine_.memory();
  regs.SetAl(memory.Read8(bda::kVideoMode));
  regs.SetAh(uint8_t(memory.Read16(bda::kColumns)));
  regs.SetBh(memory.Read8(bda::kActivePage));
}

void BiosVideo::AlternateSelect(Registers& regs) {
  // Only the information call is answered; other subfunctions leave BL as it was, which
  // tells the caller they are not there.
  if (regs.Bl() != kEgaInformation) return;
  const bool mono = machine_.video().monochrome();
  regs.SetBh(mono ? 1 : 0);
  regs.SetBl(kMemory256K);
  regs.SetCh(0);  // feature bits
  regs.SetCl(mono ? kMonochromeSwitches : kColourSwitches);
}

void BiosVideo::DisplayCombination(Registers& regs) {
  if (regs.Al() == kReadCombination) {
    regs.SetBl(machine_.video().monochrome() ? kVgaMonochromeDisplay : kVgaColourDisplay);
    regs.SetBh(0);  // no second display
    regs.SetAl(kCombinationSupported);
  } else if (regs.Al() == kWriteCombination) {
    regs.SetAl(kCombinationSupported);
  }
}

uint8_t BiosVideo::ActivePage() const {
  return machine_.memory().Read8(bda::kActivePage) % kPages;
}

uint32_t BiosVideo::CellAddress(uint8_t page, int row, int col) const {
  return (uint32_t(machine_.video().segment()) << 4) + uint32_t(page % kPages) * kPageBytes +
         uint32_t(row * Video::kColumns + col) * 2;
}

void BiosVideo::GetCursor(uint8_t page, int& row, int& col) const {
  const uint16_t position = machine_.memory().Read16(bda::kCursorPositions + 2u * (page % kPages));
  row = position >> 8;
  col = position & 0xFF;
}

void BiosVideo::PlaceCursor(uint8_t page, int row, int col) {
  page %= kPages;
  Memory& memory = machine_.memory();
  memory.Write16(bda::kCursorPositions + 2u * page, uint16_t((row << 8) | col));
  if (page != ActivePage()) return;
  // A position off the screen is kept as given: that is how programs hide the cursor.
  const uint16_t cell = uint16_t(page * kPageBytes / 2 + row * Video::kColumns + col);
  WriteCrtcWord(crtc_register::kCursorLocationHigh, cell);
}

bool BiosVideo::SetsControllerDirectly() const {
  // With interrupts off (as INT 10h runs) no interrupt is taken between the OUTs to the
  // adapter's own controller, and they leave nothing but its registers behind: those are
  // set as the OUTs would set them.
  return machine_.memory().Read16(bda::kCrtcBase) == machine_.video().crtc_base() &&
         !machine_.interrupts_enabled();
}

void BiosVideo::WriteCrtc(uint8_t index, uint8_t value) {
  if (SetsControllerDirectly()) return machine_.video().Program(index, value);
  const uint16_t base = machine_.memory().Read16(bda::kCrtcBase);
  machine_.Out(uint16_t(base + crtc_port::kIndex), index);
  machine_.Out(uint16_t(base + crtc_port::kData), value);
}

void BiosVideo::WriteCrtcWord(uint8_t high_index, uint16_t value) {
  if (SetsControllerDirectly()) {
    Video& video = machine_.video();
    video.Program(high_index, uint8_t(value >> 8));
    video.Program(uint8_t(high_index + 1), uint8_t(value));
    return;
  }
  WriteCrtc(high_index, uint8_t(value >> 8));
  WriteCrtc(uint8_t(high_index + 1), uint8_t(value));
}

void BiosVideo::Beep() {
  machine_.Out(kPitControl, kChannel2SquareWave);
  machine_.Out(kPitChannel2, uint8_t(kBeepDivisor));
  machine_.Out(kPitChannel2, uint8_t(kBeepDivisor >> 8));
  const uint8_t saved = machine_.In(kSystemControl);
  machine_.Out(kSystemControl, uint8_t(saved | kSpeakerOn));
  // The PC holds the tone for half a second; the host's bell has its own length.
  machine_.Out(kSystemControl, saved);
}

}  // namespace electa::platform
