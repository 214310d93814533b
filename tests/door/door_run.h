// A door about to start, as a board starts it: a fresh working folder that is also drive C:,
// a PC with a caller line on COM1 (3F8h, line 4) and the clock at 2026-12-20 12:00:00, and
// DoorStartup run on it with a command tail.
//
//   DoorRun run;
//   ASSERT_EQ(run.StartOn("DOOR.SYS", "DOOR.SYS", JoinLines(...)), DoorRun::kReturned);
//   EXPECT_EQ(run.caller().UserName, "JOHN SMITH");
//   EXPECT_EQ(run.WrittenBack(), ...);  // the drop file after the write-back
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "door/door_startup.h"
#include "door/write_back.h"
#include "harness/fakes.h"
#include "harness/scenario.h"
#include "platform/machine.h"
#include "platform/program_end.h"
#include "runtime/runtime.h"
#include "terminal/door.h"

namespace electa::testing {

class DoorRun {
 public:
  static constexpr int kReturned = -1;  // DoorStartup came back: the door runs
  static constexpr const char* kConfiguration = "ELECTA.CFG";

  explicit DoorRun(platform::MachineTime start = platform::FromCivil(2026, 12, 20, 12, 0, 0))
      : com1(pc.Line(0x3F8, 4)) {
    pc.clock.Set(start);
  }

  // A file of the working folder (folders on the way are made), bytes as given.
  void WriteFile(const std::string& name, const std::string& bytes) const {
    const std::filesystem::path path = folder.File(name);
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
  }
  std::string ReadFile(const std::string& name) const {
    std::ifstream in(folder.File(name), std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }
  // The names in the working folder, sorted.
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  // The four-line configuration file, lines ended in CR LF.
  void WriteConfiguration(const std::string& drop_file_path,
                          const std::string& name = kConfiguration) const {
    WriteFile(name, drop_file_path + "\r\nTHE TEST BOARD\r\nSYSOP\r\nONE\r\n");
  }

  // The configuration naming the drop file `drop_file_path`, the drop file's bytes at `file`
  // of the working folder, and Start.
  int StartOn(const std::string& drop_file_path, const std::string& file, const std::string& bytes,
              const std::string& command_tail = kConfiguration) {
    WriteConfiguration(drop_file_path);
    WriteFile(file, bytes);
    drop_file_ = file;
    return Start(command_tail);
  }
  // Writes the drop file back as the door's ending does; what the file of StartOn holds then.
  std::string WrittenBack() {
    door::WriteBackDropFile(*door);
    return ReadFile(drop_file_);
  }

  // Builds the PC and runs DoorStartup; the exit code when the program ended in it.
  int Start(const std::string& command_tail, platform::MachineConfig config = {}) {
    config.working_folder = folder.path();
    config.drives.push_back({'C', folder.path()});
    machine = &pc.Build(config);
    rt = std::make_unique<runtime::Runtime>(*machine, command_tail);
    door = std::make_unique<terminal::Door>(*machine, *rt);
    try {
      door::DoorStartup(*door);
      return kReturned;
    } catch (const platform::ProgramEnd& end) {
      return end.exit_code;
    }
  }

  terminal::CallerRecord& caller() { return door->caller; }
  // What the program printed for a door without a local screen.
  const std::string& console_text() const { return pc.console.text; }
  bool ScreenShows(const std::string& text) { return ScreenContains(ScreenCells(*machine), text); }
  // The driver's error for a port that is not open: -7 when the reader opened none.
  int PortState(int port = 1) {
    int count = 0, error = 0;
    door->library.serial().CommRxCount(port, count, error);
    return error;
  }
  // The attribute of the first cell of the text on the screen, or -1.
  int AttributeOf(const std::string& text) {
    const std::string cells = ScreenCells(*machine);
    for (int row = 1; row <= 25; ++row) {
      const size_t column = ScreenRow(cells, row).find(text);
      if (column != std::string::npos) return ScreenAttribute(cells, row, int(column) + 1);
    }
    return -1;
  }

  TempFolder folder;
  TestPc pc;
  FakeLine& com1;
  platform::Machine* machine = nullptr;
  std::unique_ptr<runtime::Runtime> rt;
  std::unique_ptr<terminal::Door> door;

 private:
  std::string drop_file_;
};

// Lines joined with the line end.
inline std::string JoinLines(const std::vector<std::string>& lines,
                             const std::string& end = "\r\n") {
  std::string text;
  for (const std::string& line : lines)
    text += line + end;
  return text;
}

// The lines with line `n` (counted from 1) replaced.
inline std::vector<std::string> With(std::vector<std::string> lines, size_t n,
                                     const std::string& text) {
  lines[n - 1] = text;
  return lines;
}

inline std::string Spaces(size_t n) {
  return std::string(n, ' ');
}

}  // namespace electa::testing
