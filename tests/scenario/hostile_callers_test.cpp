// Callers the door must survive: a name far longer than any board allows, names holding
// control characters and escape sequences, a caller pouring bytes at the prompts or into a
// chat. The door goes on, the sysop's screen shows glyphs, and the vote is taken.
#include <gtest/gtest.h>
#include <malloc.h>

#include <algorithm>
#include <string>

#include "door/close_door.h"
#include "harness/drop_file_fixtures.h"
#include "harness/poll_texts.h"
#include "harness/scenario.h"
#include "host/cp437.h"
#include "poll/program.h"
#include "scenario/door_session.h"
#include "terminal/input_line.h"

namespace electa::testing {
namespace {

constexpr uint8_t kF10 = 68;
const char kConfig[] = "DOOR.SYS\r\nTest BBS\r\nSam\r\nSysop\r\n";
const char kOldTally[] = " 3\r\n 1\r\n 0\r\n 0\r\n";
const char kNewTally[] = " 3\r\n 2\r\n 0\r\n 0\r\n";

class HostileCaller : public ::testing::Test {
 protected:
  void Prepare(const std::string& name) {
    s.WriteFile("ELECTA.CFG", kConfig);
    s.WriteFile("DOOR.SYS", DoorSysFor(name));
    s.WriteFile("ELECTA.DAT", kOldTally);
  }
  ScenarioResult Run(const std::string& command_tail = "ELECTA.CFG") {
    return s.Run([&](platform::Machine& m) { poll::RunDoorProgram(m, command_tail); });
  }
  Scenario s;
};

TEST_F(HostileCaller, ANameOfTenThousandCharactersVotesAndKeepsTheStatusLineWhole) {
  std::string name;
  for (int i = 0; i < 10'000; ++i)
    name.push_back(char('a' + i % 26));
  Prepare(name);
  s.WhenCallerSees("ANY KEY").CallerSends(" ");
  s.WhenCallerSees(poll::kBallotPrompt).CallerSends("2\r");
  const ScenarioResult r = Run();
  ASSERT_TRUE(r.ended);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(s.ReadFile("ELECTA.DAT"), kNewTally);
  std::string upper = name;
  std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
  EXPECT_TRUE(s.ReadFile("electa.usr") == upper + "\r\n");  // no diff of 10,000 bytes
  EXPECT_NE(ScreenRow(r.screen_cells, 24).find("(2400) " + name.substr(0, 20)), std::string::npos)
      << ScreenRow(r.screen_cells, 24);
  EXPECT_NE(ScreenRow(r.screen_cells, 25).find("ELECTA.EXE 1.0"), std::string::npos)
      << ScreenRow(r.screen_cells, 25);
}

// What the sysop's screen shows of a name is drawn from cells, so a sequence in a name must
// stay text in them: the screen neither cleared nor moved by it.
TEST_F(HostileCaller, ControlCharactersInANameStayTextOnTheSysopsScreen) {
  const std::string name = "JOHN\x1b[2J\x1b[H\a\b\x1b[5;1HX DOE";
  Prepare(name);
  s.WhenCallerSees("ANY KEY").CallerSends(" ");
  s.WhenCallerSees(poll::kBallotPrompt).SysopPresses(0, kF10);  // greets by name
  s.WhenCallerSees("This is ").After(1).SysopTypes("\x1b");
  s.WhenCallerSees(poll::kBallotPrompt).CallerSends("2\r");
  const ScenarioResult r = Run();
  ASSERT_TRUE(r.ended);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(s.ReadFile("ELECTA.DAT"), kNewTally);

  const std::string status = ScreenRow(r.screen_cells, 24);
  EXPECT_NE(status.find("[2J"), std::string::npos) << status;
  EXPECT_NE(status.find("X DOE"), std::string::npos) << status;
  bool greeting_whole = false;
  for (int row = 1; row <= 23; ++row) {
    const std::string text = ScreenRow(r.screen_cells, row);
    if (text.find("Hello, JOHN") != std::string::npos && text.find("[2J") != std::string::npos &&
        text.find("X DOE") != std::string::npos)
      greeting_whole = true;
  }
  EXPECT_TRUE(greeting_whole) << "the chat greeting's name was acted on in the caller window";
}

// The sysop's terminal gets a glyph for every cell byte, never the byte itself.
TEST(HostRenderer, EveryCellByteIsAGlyphNotAControl) {
  for (int byte = 0; byte < 256; ++byte) {
    const char32_t glyph = host::Cp437Glyph(uint8_t(byte));
    EXPECT_FALSE(glyph < 0x20 || (glyph >= 0x7F && glyph < 0xA0)) << "byte " << byte;
  }
}

// A megabyte poured at the Press prompt (the first byte ends it, the rest reach the ballot)
// and another at the ballot, none of them a key the ballot takes: the door keeps reading at
// full speed rather than dozing between bytes, and takes the vote that follows.
TEST_F(HostileCaller, AMegabyteAtEachPromptThenTheVoteIsTaken) {
  Prepare("JOHN DOE");
  const std::string flood(1 << 20, 'x');
  s.WhenCallerSees("ANY KEY").CallerSends(flood);
  s.WhenCallerSees(poll::kBallotPrompt).CallerSends(flood);
  s.After(1).CallerSends("\r2\r");
  const ScenarioResult r = Run();
  ASSERT_TRUE(r.ended);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(s.ReadFile("ELECTA.DAT"), kNewTally);
  EXPECT_EQ(s.ReadFile("electa.usr"), "JOHN DOE\r\n");
  EXPECT_EQ(r.caller_received.find("keyboard time has expired"), std::string::npos);
}

// A caller typing 10 KB a second into a chat for a minute: the receive ring stays within its
// size and the door's memory does not grow.
TEST(ChatFlood, AMinuteAtTenKilobytesASecondLeavesMemoryFlat) {
  Scenario s;
  size_t ring_most = 0, line_most = 0;
  size_t heap_warm = 0, heap_end = 0;
  DoorSession* session = nullptr;
  const std::string burst = [] {
    std::string text;
    while (text.size() < 1000)
      text += "flooding the sysop ";
    return text.substr(0, 1000);
  }();
  auto ring = [&] {
    if (!session) return;
    for (const lowlevel::ChannelBlock& block : session->door.library.state().blocks)
      ring_most = std::max(ring_most, size_t(block.port_record.rx_count));
  };
  auto sample = [&] {
    ring();
    line_most = std::max(line_most, s.caller.incoming.size());
    s.caller.received.clear();  // the test's record of the echo, not the door's memory
  };
  s.WhenCallerSees(poll::kBallotPrompt).SysopPresses(0, kF10);
  s.WhenCallerSees("This is ");
  for (int tenth = 0; tenth < 600; ++tenth) {
    s.After(0.1).Do([&, tenth] {
      sample();
      if (tenth == 100) heap_warm = mallinfo2().uordblks;
      s.caller.Send(burst);
    });
  }
  s.After(0.5).Do([&] {
    sample();
    heap_end = mallinfo2().uordblks;
    s.pc.keys.Type("\x1b");
  });
  s.After(0.5).CallerSends("1\r");
  std::string answer;
  const ScenarioResult r = s.Run([&](platform::Machine& m) {
    DoorSession d(m);
    session = &d;
    auto script = s.caller.on_receive;
    s.caller.on_receive = [&ring, script] {  // at every byte the caller gets back
      ring();
      if (script) script();
    };
    d.door.startup.AllowedKeys = "1234";
    terminal::InputLine(d.door, poll::kBallotPrompt, 0, 1, 14);
    answer = d.door.input.InputText;
    session = nullptr;
    door::CloseDoor(d.door);
  });
  ASSERT_TRUE(r.ended);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.steps_done, 603);
  EXPECT_EQ(answer, "1");
  EXPECT_LE(ring_most, size_t(lowlevel::kRingSize));
  EXPECT_LT(heap_end, heap_warm + 256 * 1024) << "warm " << heap_warm << " end " << heap_end;
  std::printf("chat flood: ring at most %zu bytes, line backlog at most %zu, heap %zu -> %zu\n",
              ring_most, line_most, heap_warm, heap_end);
}

}  // namespace
}  // namespace electa::testing
