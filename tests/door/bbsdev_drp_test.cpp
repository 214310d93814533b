// BBSDEV.DRP: the fields the door takes, every rule whose breach refuses the file (naming the
// line and the reason), and the file read through DoorStartup and left as the board wrote it.
#include "door/bbsdev_drp.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "door_run.h"
#include "lowlevel/serial/serial_driver.h"

namespace electa::door {
namespace {

using testing::DoorRun;

// The example of the format's own description, a socket call.
std::vector<std::string> ExampleLines() {
  return {"1.0",
          "socket",
          "5",
          "Example User",
          "9b2f6c1e-7d3a-4c1b-9e0f-2a6b8c4d1e70",
          "80",
          "25",
          "Y",
          "N",
          "1.332",
          "2026-08-29T20:00:00Z",
          "IBM437",
          "en-US",
          "Synchronet 3.21",
          "Example Board",
          "Example Sysop",
          "90",
          "1",
          "Y"};
}

// Each line gets the end, the last one included.
std::string Joined(const std::vector<std::string>& lines, const char* end = "\r\n") {
  std::string bytes;
  for (const std::string& line : lines)
    bytes += line + end;
  return bytes;
}

// Takes the lines by value, so the caller's copy stays as it was and calls can be nested to change
// several lines. `n` counts from 1 and must lie within the lines, as the index is not checked.
std::vector<std::string> With(std::vector<std::string> lines, size_t n, std::string value) {
  lines[n - 1] = std::move(value);
  return lines;
}

TEST(BbsDevDrpTest, TheExampleGivesItsCaller) {
  // A bare LF has to give the same fields as CR LF.
  for (const char* end : {"\r\n", "\n"}) {
    BbsDevDrp drop;
    std::string problem;
    ASSERT_TRUE(ParseBbsDevDrp(Joined(ExampleLines(), end), drop, problem)) << problem;
    EXPECT_EQ(drop.comm, BbsDevDrp::Comm::kSocket);
    EXPECT_EQ(drop.socket, 5);
    EXPECT_EQ(drop.alias, "Example User");
    EXPECT_TRUE(drop.ansi);
    EXPECT_EQ(drop.deadline, 1788033600);  // 2026-08-29 20:00:00 UTC
    EXPECT_FALSE(drop.utf8);
    EXPECT_EQ(drop.node, 1);
  }
  BbsDevDrp drop;
  std::string problem;
  // Nested calls change four lines at once: stdio with an empty parameter line, no deadline, and
  // UTF-8 as the character set.
  auto lines = With(With(With(With(ExampleLines(), 2, "stdio"), 3, ""), 11, ""), 12, "UTF-8");
  ASSERT_TRUE(ParseBbsDevDrp(Joined(lines), drop, problem)) << problem;
  EXPECT_EQ(drop.comm, BbsDevDrp::Comm::kStdio);
  EXPECT_FALSE(drop.deadline.has_value());  // no forced logoff
  EXPECT_TRUE(drop.utf8);
  // A newer minor version may append lines.
  lines = With(ExampleLines(), 1, "1.2");
  // Twenty lines pass under version 1.2; the same count under 1.0 is refused in the next test, so
  // the minor version decides whether extra lines are allowed.
  lines.push_back("something new");
  EXPECT_TRUE(ParseBbsDevDrp(Joined(lines), drop, problem)) << problem;
}

// Each case spoils an otherwise valid example and compares the whole message, so a change of
// wording in the parser has to be made here too. Faults of the file as a whole, such as a
// byte-order mark or a wrong count of lines, name no line; the others begin with the line's
// number.
TEST(BbsDevDrpTest, AFileThatBreaksARuleIsRefusedWithTheLineAndTheReason) {
  const auto base = ExampleLines();
  auto longer = base;
  longer.push_back("extra");
  const struct {
    std::string bytes;
    const char* problem;
  } kCases[] = {
      {"\xEF\xBB\xBF" + Joined(base), "it begins with a byte-order mark"},
      {Joined(With(base, 4, "Caf\xC3")), "it is not UTF-8"},
      {Joined(With(base, 4, "Ex\rample")), "line 4: a CR without its LF"},
      {"", "it is empty"},
      {Joined(With(base, 1, "2.0")), "line 1: format version 2.0 is not one the door reads (1.x)"},
      {Joined(With(base, 1, "one")), "line 1: the format version is not MAJOR.MINOR"},
      {Joined({base.begin(), base.begin() + 18}), "it has 18 lines, not the 19 of its version"},
      {Joined(longer), "it has 20 lines, not the 19 of its version"},
      {Joined(With(base, 2, "serial")),
       "line 2: comm type serial is not one the door serves (local, stdio, socket)"},
      {Joined(With(base, 2, "Socket")),
       "line 2: comm type Socket is not one the door serves (local, stdio, socket)"},
      {Joined(With(base, 3, "")), "line 3: no socket descriptor"},
      {Joined(With(With(base, 2, "local"), 3, "5")), "line 3: comm type local takes no parameter"},
      {Joined(With(base, 4, "")), "line 4: no alias"},
      {Joined(With(base, 4, "Jos\xC3\xA9")),
       "line 4: the alias holds characters the door cannot store (ASCII only)"},
      {Joined(With(base, 5, "")), "line 5: no user key"},
      {Joined(With(base, 6, "0")), "line 6: the width is not 1 to 65535"},
      {Joined(With(base, 8, "y")), "line 8: ANSI is not Y or N"},
      {Joined(With(base, 11, "2026-08-29T20:00:00+01:00")),
       "line 11: the logoff deadline is not YYYY-MM-DDTHH:MM:SSZ"},
      // A day the calendar does not have.
      {Joined(With(base, 11, "2027-02-30T20:00:00Z")),
       "line 11: the logoff deadline is not YYYY-MM-DDTHH:MM:SSZ"},
      {Joined(With(base, 11, "2027-04-31T20:00:00Z")),
       "line 11: the logoff deadline is not YYYY-MM-DDTHH:MM:SSZ"},
      {Joined(With(base, 12, "")), "line 12: no character set"},
      {Joined(With(base, 12, "ISO-8859-1")),
       "line 12: character set ISO-8859-1 is not one the door speaks (IBM437, UTF-8)"},
      {Joined(With(base, 15, "")), "line 15: no board name"},
      {Joined(With(base, 17, "high")), "line 17: the access level is no number, sysop or cosysop"},
      {Joined(With(base, 18, "-1")), "line 18: the node is no number"},
  };
  for (const auto& c : kCases) {
    BbsDevDrp drop;
    // Fresh for each case, so a message left over from the case before cannot satisfy the
    // comparison.
    std::string problem;
    EXPECT_FALSE(ParseBbsDevDrp(c.bytes, drop, problem)) << c.problem;
    EXPECT_EQ(problem, c.problem);
  }
}

// The PC's clock keeps local time; the deadline is UTC.
class BbsDevDrpRun : public ::testing::Test {
 protected:
  // Notes whether TZ was set at all besides its value, because an unset TZ and an empty one are
  // different states to restore. The tzset call makes the C library take up the change; with the
  // zone at UTC, a deadline of 12:45Z is also 12:45 on the PC's local clock.
  void SetUp() override {
    const char* tz = std::getenv("TZ");
    saved_tz_ = tz ? tz : "";
    had_tz_ = tz != nullptr;
    setenv("TZ", "UTC", 1);
    tzset();
  }
  // The environment belongs to the whole process, so the zone is put back for whatever test runs
  // next.
  void TearDown() override {
    if (had_tz_) {
      setenv("TZ", saved_tz_.c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }
  std::string saved_tz_;
  bool had_tz_ = false;
};

TEST_F(BbsDevDrpRun, TheCallerTheDeadlineAndTheNodeAndTheFileStaysAsItWas) {
  const struct {
    const char* what;
    const char* name;     // as the configuration names it
    const char* options;  // of the command tail
    std::string bytes;
    int32_t speed;
    // What the caller has left at the start: a deadline of 12:45 against the clock's 12:00 gives
    // 45, and no deadline gives 1439, one less than the minutes of a day.
    float minutes;
  } kCases[] = {
      // The run's clock stands at 2026-12-20 12:00:00.
      {"a socket call by name", "bbsdev.drp", "",
       Joined(With(ExampleLines(), 11, "2026-12-20T12:45:00Z")), 38400, 45},
      {"a stdio call with no deadline, by the option", "DROP.TXT", "BBSDEV",
       Joined(With(With(With(ExampleLines(), 2, "stdio"), 3, ""), 11, "")), 38400, 1439},
      {"a local call", "BBSDEV.DRP", "",
       Joined(With(With(With(ExampleLines(), 2, "local"), 3, ""), 11, "")),
       terminal::kLocalPortSpeed, 1439},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    DoorRun run;
    // The name serves twice, as the path in the configuration and as the file in the working
    // folder. The option follows the configuration's name on the command tail, and BBSDEV there
    // gets DROP.TXT read in this format although its name does not tell.
    const int end = run.StartOn(c.name, c.name, c.bytes,
                                std::string(DoorRun::kConfiguration) + " " + c.options);
    if (c.speed == terminal::kLocalPortSpeed) {
      // Nobody can type for a local call here: the door goes back at once.
      EXPECT_EQ(run.door->caller.PortSpeed, terminal::kLocalPortSpeed);
      // DoorRun owns the door, so the caller's speed can still be read after the start has ended.
      continue;
    }
    ASSERT_EQ(end, DoorRun::kReturned) << run.console_text();
    EXPECT_EQ(run.caller().UserName, "Example User");
    EXPECT_EQ(run.caller().PortSpeed, c.speed);
    EXPECT_EQ(run.caller().AnsiMode, 1);
    EXPECT_EQ(run.caller().Node, 1);
    EXPECT_EQ(run.caller().MinutesLeft, c.minutes);
    // WrittenBack runs the write-back before it reads the file, so equal bytes show that the
    // write-back itself leaves this format alone.
    EXPECT_EQ(run.WrittenBack(), c.bytes);
  }
}

TEST_F(BbsDevDrpRun, ARefusedFileOrAPassedDeadlineEndsTheStartNamingTheLine) {
  const struct {
    std::string bytes;
    std::string message;
  } kCases[] = {
      {Joined(With(ExampleLines(), 11, "2026-12-20T11:59:00Z")),
       "( BBSDEV.DRP ): line 11: the logoff deadline has passed!"},
      {Joined(With(ExampleLines(), 2, "fossil")),
       "( BBSDEV.DRP ): line 2: comm type fossil is not one the door serves (local, stdio, "
       "socket)!"},
  };
  for (const auto& c : kCases) {
    DoorRun run;
    EXPECT_EQ(run.StartOn("BBSDEV.DRP", "BBSDEV.DRP", c.bytes),
              platform::exit_code::kStartupFailed);
    EXPECT_EQ(run.console_text(), c.message + "\r\n");
    // The notice is the console's message without its line end: the file's name, the reason and an
    // exclamation mark.
    EXPECT_EQ(run.pc.notices.lines, std::vector<std::string>{c.message});
    EXPECT_EQ(run.ReadFile("BBSDEV.DRP"), c.bytes);
    // A start that failed must not leave the port open.
    EXPECT_EQ(run.PortState(), lowlevel::comm_error::kNotOpen);
  }
}

}  // namespace
}  // namespace electa::door
