// DOOR32.SYS read through DoorStartup: each comm type, the real name the poll counts, the
// emulations, the rate, and the file left as the board wrote it at the end.
#include "door/door32_sys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "door/drop_file_lines.h"
#include "door_run.h"
#include "lowlevel/serial/serial_driver.h"

namespace electa::door {
namespace {

using testing::DoorRun;
using testing::JoinLines;
using testing::With;

std::vector<std::string> Door32Lines() {
  return {"2",  "7", "38400", "Mystic BBS 1.12 A48", "42", "John Smith", "Johnny", "90",
          "45", "1", "3"};
}

TEST(Door32SysTest, ReadsEachCommTypeWithTheRealName) {
  const struct {
    const char* comm_type;
    const char* rate;
    const char* emulation;
    int32_t speed;
    float port;
    float ansi;
  } kCases[] = {
      {"2", "38400", "1", 38400, 1, 1},    // telnet
      {"1", "19200", "0", 19200, 1, 0},    // serial
      {"2", "115200", "3", 115200, 1, 1},  // RIP takes ANSI colour
      {"2", "0", "2", 38400, 1, 1},        // no rate a UART runs at: 38400
      {"2", "33600", "1", 38400, 1, 1},
      {"0", "0", "1", terminal::kLocalPortSpeed, 0, 1},  // local
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.comm_type) + " " + c.rate);
    DoorRun run;
    const std::string file =
        JoinLines(With(With(With(Door32Lines(), 1, c.comm_type), 3, c.rate), 10, c.emulation));
    ASSERT_EQ(run.StartOn("/BBS/TEMP1/DOOR32.SYS", "BBS/TEMP1/DOOR32.SYS", file),
              DoorRun::kReturned)
        << run.console_text();
    const terminal::CallerRecord& r = run.caller();
    EXPECT_EQ(run.door->startup.BbsType, "DOOR32");
    EXPECT_EQ(r.UserName, "John Smith");  // line 6, not the handle of line 7
    EXPECT_EQ(r.FirstName, "John");
    EXPECT_EQ(r.LastName, "Smith");
    EXPECT_EQ(r.PortSpeed, c.speed);
    EXPECT_EQ(r.CommPort, c.port);
    EXPECT_EQ(r.AnsiMode, c.ansi);
    EXPECT_EQ(r.UserRecordNumber, 42);
    EXPECT_EQ(r.SecurityLevel, 90);
    EXPECT_EQ(r.MinutesLeft, 45);
    EXPECT_EQ(r.Node, 3);
    EXPECT_EQ(run.PortState(), c.port == 0 ? lowlevel::comm_error::kNotOpen : 0);
    // Never written back: the board's bytes stay.
    EXPECT_EQ(run.WrittenBack(), file);
  }
}

TEST(Door32SysTest, TheDoorOptionChoosesItWhateverTheFileIsCalled) {
  DoorRun run;
  const std::string file = JoinLines(With(Door32Lines(), 1, "0"), "\n");
  ASSERT_EQ(run.StartOn("DROP.TXT", "DROP.TXT", file, "ELECTA.CFG door32"), DoorRun::kReturned);
  EXPECT_EQ(run.door->startup.BbsType, "DOOR32");
  EXPECT_EQ(run.caller().UserName, "John Smith");
  EXPECT_EQ(run.WrittenBack(), file);
}

TEST(Door32SysTest, TheConnectionTheHostWires) {
  const struct {
    std::vector<std::string> lines;
    bool named;
    int comm_type, handle;
  } kCases[] = {
      {{"2", "7"}, true, 2, 7},         {{" 1 ", "0"}, true, 1, 0},
      {{"0", "0"}, true, 0, 0},         {{"2"}, false, 0, 0},        // no line 2
      {{"2", ""}, false, 0, 0},         {{"2", "-1"}, false, 0, 0},  // no descriptor
      {{"2", "99999999"}, false, 0, 0}, {{"2", "X"}, false, 0, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.lines.size() > 1 ? c.lines[1] : "-");
    DropFileLines file;
    file.lines = c.lines;
    int comm_type = -1, handle = -1;
    EXPECT_EQ(Door32Connection(file, comm_type, handle), c.named);
    if (c.named) {
      EXPECT_EQ(comm_type, c.comm_type);
      EXPECT_EQ(handle, c.handle);
    }
  }
}

}  // namespace
}  // namespace electa::door
