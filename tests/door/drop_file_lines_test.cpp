// The line files under the readers and writers: lines ended in CR LF or LF alone, the two
// ways of reading a line, the number forms, and the new file renamed over the old.
#include "door/drop_file_lines.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "door_run.h"
#include "runtime/run_time_error.h"

namespace electa::door {
namespace {

using testing::DoorRun;

struct LinesFixture {
  LinesFixture() {
    platform::MachineConfig config;
    config.working_folder = run.folder.path();
    run.machine = &run.pc.Build(config);
    run.rt = std::make_unique<runtime::Runtime>(*run.machine, "");
  }
  DropFileLines Read(const std::string& bytes) {
    run.WriteFile("DROP.TXT", bytes);
    return ReadDropFileLines(run.rt->files(), "DROP.TXT");
  }
  DoorRun run;
};

TEST(DropFileLinesTest, LinesEndInCrLfOrLineFeedAlone) {
  const struct {
    std::string bytes;
    std::vector<std::string> lines;
    LineEnd end;
  } kCases[] = {
      {"A\r\nB\r\n", {"A", "B"}, LineEnd::kCrLf},
      {"A\r\nB", {"A", "B"}, LineEnd::kCrLf},
      {"A\nB\n", {"A", "B"}, LineEnd::kLf},
      {"A\nB", {"A", "B"}, LineEnd::kLf},
      {"", {}, LineEnd::kCrLf},
      {"\r\n", {""}, LineEnd::kCrLf},
      {"\n\n", {"", ""}, LineEnd::kLf},
      {"A\r\n\r\nB\r\n", {"A", "", "B"}, LineEnd::kCrLf},
      {"A\rB\r", {"A", "B"}, LineEnd::kCrLf},  // a carriage return alone ends a line too
      {std::string(10000, 'X') + "\n", {std::string(10000, 'X')}, LineEnd::kLf},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(::testing::PrintToString(c.bytes.substr(0, 20)));
    LinesFixture f;
    const DropFileLines file = f.Read(c.bytes);
    EXPECT_EQ(file.lines, c.lines);
    EXPECT_EQ(file.line_end, c.end);
  }
}

TEST(DropFileLinesTest, LineReadAndValueRead) {
  const struct {
    std::string line;
    std::string text_value;
    double number_value;
  } kCases[] = {
      {"SPRINGFIELD, IL", "SPRINGFIELD", 0},
      {"  \"SMITH, JOHN\" , MORE", "SMITH, JOHN", 0},
      {"\"UNCLOSED", "UNCLOSED", 0},
      {"  SPACED OUT  ", "SPACED OUT", 0},
      {"1,2,3", "1", 1},
      {"2400 BAUD", "2400 BAUD", 2400},
      {"  -1", "-1", -1},
      {" 12.5,7", "12.5", 12.5},
      {"1E5", "1E5", 1},  // the numeric-text rule has no exponent
      {"", "", 0},
      {"    ", "", 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.line);
    LinesFixture f;
    const DropFileLines file = f.Read(c.line + "\r\nNEXT\r\n");
    EXPECT_EQ(file.Line(1), c.line);
    EXPECT_EQ(file.TextValue(1), c.text_value);
    EXPECT_EQ(file.NumberValue(1), c.number_value);
    EXPECT_EQ(file.TextValue(2), "NEXT");  // every value from its own line
  }
  LinesFixture f;
  const DropFileLines file = f.Read("ONE\r\n");
  EXPECT_EQ(file.Line(0), "");
  EXPECT_EQ(file.Line(2), "");  // past the end: empty, never "input past end of file"
  EXPECT_EQ(file.TextValue(31), "");
  EXPECT_EQ(file.NumberValue(31), 0);
}

TEST(DropFileLinesTest, NumberForms) {
  EXPECT_EQ(NumberForm(int32_t{2400}), " 2400 ");
  EXPECT_EQ(NumberForm(int32_t{-1}), "-1 ");
  EXPECT_EQ(NumberForm(0.0f), " 0 ");
  EXPECT_EQ(NumberForm(2.5f), " 2.5 ");
  EXPECT_EQ(NumberForm(12345678.0f), " 12345678 ");
  EXPECT_EQ(NumberForm(123456789.0f), " 1.234568E+08 ");
  EXPECT_EQ(NumberForm(2048000.0), " 2048000 ");
  EXPECT_EQ(YesNo(-1), "Y");
  EXPECT_EQ(YesNo(0), "N");
  EXPECT_EQ(YesNo(1), "N");
}

TEST(DropFileLinesTest, TheDropFileIsRewrittenInPlace) {
  LinesFixture f;
  f.run.WriteFile("door.sys", "OLD LINE ONE\r\nOLD LINE TWO\r\n");
  struct stat before;
  ASSERT_EQ(stat(f.run.folder.File("door.sys").c_str(), &before), 0);
  ReplaceDropFile(*f.run.machine, "DOOR.SYS", {"NEW", "LINES"}, LineEnd::kLf);
  EXPECT_EQ(f.run.Entries(), std::vector<std::string>{"door.sys"});
  EXPECT_EQ(f.run.ReadFile("door.sys"), "NEW\nLINES\n");  // the longer old text is cut off
  struct stat after;
  ASSERT_EQ(stat(f.run.folder.File("door.sys").c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);  // the board's own file, not a new one

  // A file made read-only is not written, even by a door that could.
  chmod(f.run.folder.File("door.sys").c_str(), 0444);
  EXPECT_THROW(ReplaceDropFile(*f.run.machine, "DOOR.SYS", {"X"}, LineEnd::kCrLf),
               runtime::RunTimeError);
  EXPECT_EQ(f.run.ReadFile("door.sys"), "NEW\nLINES\n");
  for (int channel = 1; channel <= 15; ++channel)
    EXPECT_FALSE(f.run.rt->files().IsOpen(channel));
}

}  // namespace
}  // namespace electa::door
