// What a door started with --console=PATH and an `electa --attach PATH` say to each other
// over the console's Unix-domain socket.
//
// Each side first sends a one-line hello naming the protocol's version:
//
//   ELECTA-CONSOLE 1\n
//
// A door that refuses the peer sends "ELECTA-CONSOLE REFUSED <reason>\n" instead and closes.
// After the hello come messages: a type byte, then its payload. Numbers of two bytes are
// little-endian.
//
// door -> viewer
//   'F' frame    the whole screen: 4000 cell bytes (character, attribute; 80 x 25, row by
//                row), then cursor row, cursor column (0-based) and the mode byte
//   'D' cells    first cell (0-1999, 2 bytes), count (2 bytes), count x 2 cell bytes: a run
//                of cells that changed since the last frame or run sent
//   'C' cursor   cursor row, cursor column, mode byte
//   'B' bell     the door rang its bell
//   'N' notice   a length byte and that many bytes of code page 437: a line for this
//                viewer's sysop only (the door's screen and the caller are not touched)
//   'E' end      the door has ended; the socket closes after it
//   mode byte: bit 0 the cursor is visible, bit 1 the adapter is monochrome
//
// viewer -> door
//   'K' key      character code, scan code: one PC key as the BIOS reports it (code 0 and
//                the scan code for function and Alt keys)
//
// The door sends a frame right after its hello, then only what changes. A viewer that falls
// behind is sent no intermediate screens; when it has taken what was queued, it gets what
// changed since, in one go. A message of a type the reader does not know is a fault: the
// reader closes the connection.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/wiring.h"

namespace electa::host::console {

constexpr std::string_view kHello = "ELECTA-CONSOLE 1\n";
constexpr std::string_view kRefusalPrefix = "ELECTA-CONSOLE REFUSED ";
// A hello line this long or longer is not one of ours (and its text is not taken).
constexpr size_t kMaxHelloLength = 200;

constexpr int kRows = 25, kColumns = 80;
constexpr int kCells = kRows * kColumns;
constexpr size_t kCellBytes = size_t(kCells) * 2;

enum MessageType : uint8_t {
  kFrame = 'F',
  kCellRun = 'D',
  kCursor = 'C',
  kBell = 'B',
  kNotice = 'N',
  kEnd = 'E',
  kKey = 'K',
};

enum ModeBits : uint8_t {
  kCursorVisible = 1,
  kMonochrome = 2,
};

// The screen as a viewer knows it.
struct Screen {
  std::array<uint8_t, kCellBytes> cells{};
  uint8_t cursor_row = 0, cursor_col = 0;
  uint8_t mode = kCursorVisible;

  static Screen From(const platform::ScreenImage& image);
  platform::ScreenImage Image() const;
};

// Writers: each appends one message to `out`.
void AppendFrame(std::string& out, const Screen& screen);
void AppendCellRun(std::string& out, const Screen& screen, int first, int count);
void AppendCursor(std::string& out, const Screen& screen);
void AppendBell(std::string& out);
// Cut to 255 bytes.
void AppendNotice(std::string& out, std::string_view cp437);
void AppendEnd(std::string& out);
void AppendKey(std::string& out, platform::PcKey key);

// Appends the runs of cells in which `now` differs from `before`, then the cursor when it
// moved or its mode changed. Nearby runs are joined when that is shorter than two messages.
void AppendChanges(std::string& out, const Screen& before, const Screen& now);

enum class Hello { kIncomplete, kAccepted, kRefused, kForeign };
// Takes the hello line from the start of `buffer`, leaving what follows it. `reason` gets
// the refusal's reason.
Hello TakeHello(std::string& buffer, std::string& reason);

enum class Take { kIncomplete, kMessage, kFault };

// What one door message did to the viewer's screen, or asked of it.
enum class DoorEvent { kScreen, kBell, kNotice, kEnd };

// Reads one door message from the start of `bytes`: `used` gets its length. Screen
// messages are applied to `screen`; a notice's text goes to `notice`.
Take TakeDoorMessage(std::string_view bytes, size_t& used, Screen& screen, DoorEvent& event,
                     std::string& notice);

// Reads one viewer message (a key) from the start of `bytes`.
Take TakeViewerMessage(std::string_view bytes, size_t& used, platform::PcKey& key);

}  // namespace electa::host::console
