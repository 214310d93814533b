// The sysop's exit to DOS (F5): the text screen saved to "QW40.BSV" while the command
// processor runs, the serial port left alone meanwhile, and everything put back after it.
#include <cstdint>
#include <optional>

#include "lowlevel/serial/serial_driver.h"
#include "platform/machine.h"
#include "platform/text_colours.h"
#include "platform/video.h"
#include "runtime/file_channels.h"
#include "runtime/file_commands.h"
#include "runtime/run_time_error.h"
#include "runtime/runtime.h"
#include "runtime/shell.h"
#include "terminal/door.h"
#include "terminal/output_engine.h"
#include "terminal/sysop_keys.h"
#include "terminal/time_limit.h"

namespace electa::terminal {
namespace {

constexpr char kScreenFile[] = "QW40.BSV";
constexpr uint8_t kScreenFileMarker = 0xFD;
// 80 x 25 cells of character and attribute; the header holds it as a word.
constexpr uint16_t kScreenBytes = uint16_t(platform::Video::kScreenBytes);

// The file's header, little-endian words as bytes.
struct ScreenFileHeader {
  uint8_t marker;
  uint8_t segment[2];
  uint8_t offset[2];
  uint8_t length[2];
};
static_assert(sizeof(ScreenFileHeader) == 7, "the screen file's header is 7 bytes");
constexpr int kScreenFileLength = int(sizeof(ScreenFileHeader)) + kScreenBytes;

uint16_t Word(const std::string& bytes, size_t at) {
  return uint16_t(uint8_t(bytes[at]) | (uint8_t(bytes[at + 1]) << 8));
}

std::string WordBytes(uint16_t value) {
  return {char(value & 0xFF), char(value >> 8)};
}

uint32_t Linear(uint16_t segment, uint16_t offset) {
  return (uint32_t(segment) << 4) + offset;
}

std::string ScreenCells(Door& door) {
  return door.machine.memory().ReadBytes(Linear(door.startup.VideoSegment, 0), kScreenBytes);
}

// The whole file as one random record; empty when it is not a complete saved screen.
std::string ReadScreenFile(Door& door) {
  const std::optional<int> channel = door.runtime.files().FreeChannel();
  if (!channel) return {};
  runtime::FileChannels& files = door.runtime.files();
  std::string record;
  try {
    files.Open(*channel, kScreenFile, runtime::FileMode::kRandom, kScreenFileLength);
    record = files.Get(*channel, 1);
    if (files.Eof(*channel)) record.clear();  // shorter than a header and a screen
  } catch (const runtime::RunTimeError&) {
    record.clear();
  }
  files.Close(*channel);
  return record;
}

// Loads the saved screen where its header says; false when the file does not hold one.
bool LoadScreenFile(Door& door) {
  const std::string record = ReadScreenFile(door);
  if (record.size() != size_t(kScreenFileLength) || uint8_t(record[0]) != kScreenFileMarker ||
      Word(record, 5) != kScreenBytes) {
    return false;
  }
  door.machine.memory().WriteBytes(Linear(Word(record, 1), Word(record, 3)),
                                   record.substr(sizeof(ScreenFileHeader)));
  return true;
}

void RemoveScreenFile(Door& door) {
  try {
    runtime::DeleteFile(door.machine, kScreenFile);
  } catch (const runtime::RunTimeError&) {
    // Never written, or already gone: nothing is left behind either way.
  }
}

void RunCommandProcessor(Door& door) {
  try {
    runtime::Shell(door.machine, "");
  } catch (const runtime::RunTimeError&) {
    // No command processor to run: the sysop is back at once and the call goes on.
  }
}

void Say(Door& door, const char* message) {
  NewLines(door, 2);
  std::string text = message;
  PrintText(door, text, kNoBeep, 1, platform::kLightCyan);
}

void SaveLocalScreen(Door& door) {
  const std::optional<int> channel = door.runtime.files().FreeChannel();
  if (!channel) return;
  const uint16_t segment = door.startup.VideoSegment;
  const std::string file = char(kScreenFileMarker) + WordBytes(segment) + WordBytes(0) +
                           WordBytes(kScreenBytes) + ScreenCells(door);
  runtime::FileChannels& files = door.runtime.files();
  try {
    files.Open(*channel, kScreenFile, runtime::FileMode::kOutput);
    files.Print(*channel, file);
  } catch (const runtime::RunTimeError&) {
    // A screen that cannot be saved must not keep the sysop from DOS; the exit to DOS keeps
    // its own copy to put back.
  }
  files.Close(*channel);
}

}  // namespace

void ExitToDos(Door& door, float& deadline) {
  Say(door, "Sysop has exited to DOS, please wait...");
  // The file is the door's way to keep the screen; a copy in memory puts it back as well
  // when the file could not be written, or a program in the shell removed or spoilt it.
  const std::string cells = ScreenCells(door);
  SaveLocalScreen(door);
  int error = 0;  // suspending and resuming the open port do not fail (Door::port)
  if (!door.local()) door.library.serial().CommSuspend(door.port(), error);
  RunCommandProcessor(door);
  if (!door.local()) door.library.serial().CommResume(door.port(), error);
  if (!LoadScreenFile(door)) {
    door.machine.memory().WriteBytes(Linear(door.startup.VideoSegment, 0), cells);
  }
  RemoveScreenFile(door);
  Say(door, "Thank you for waiting!");
  deadline = WholeSeconds(door.machine) + door.startup.InactivityLimit;
}

}  // namespace electa::terminal
