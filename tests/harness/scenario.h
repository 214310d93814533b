// Scenario tests as data: what the caller and the sysop do, and when, run against a whole
// program in-process on an emulated PC with a fake clock, in a temporary working folder.
//
//   Scenario s;
//   s.WhenCallerSees("Enter candidates number: ").CallerSends("2\r");
//   ScenarioResult r = s.Run([](platform::Machine& m) { poll::RunDoorProgram(m, "ELECTA.CFG"); });
//
// Steps run in order. Each waits for its condition (the caller has received a text since the
// previous match, the local screen shows a text, or some seconds passed since the previous
// step) and then acts. The program's idle waits move the clock to the next timed step or the
// next whole second, so a five-minute limit runs in milliseconds.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "harness/fakes.h"

namespace electa::testing {

struct ScenarioResult {
  int exit_code = -1;
  bool ended = false;           // the program ended through DOS's terminate service
  std::string caller_received;  // every byte COM1's caller received
  std::string screen_cells;     // the 4000 bytes of the text screen at the end
  int steps_done = 0;           // how many script steps ran
};

// A fresh temporary folder, removed with everything in it by the destructor.
class TempFolder {
 public:
  explicit TempFolder(const std::string& prefix = "electa-test");
  ~TempFolder();
  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }
  // A file of the folder, bytes as given.
  void WriteFile(const std::string& name, const std::string& bytes) const;
  std::string ReadFile(const std::string& name) const;  // empty when there is none
  bool Exists(const std::string& name) const;
  // The names in the folder, sorted.
  std::vector<std::string> Entries() const;

 private:
  std::string path_;
};

class Scenario {
 public:
  // A fresh temporary working folder; COM1 (3F8h, line 4) has a scripted caller.
  Scenario();

  // Conditions for the next action.
  Scenario& WhenCallerSees(const std::string& text);
  Scenario& WhenScreenShows(const std::string& text);
  Scenario& After(double seconds);
  // Actions.
  Scenario& CallerSends(const std::string& bytes);
  Scenario& SysopTypes(const std::string& text);
  Scenario& SysopPresses(uint8_t ascii, uint8_t scan);
  Scenario& DropCarrier();
  Scenario& SetCts(bool on);
  Scenario& Do(std::function<void()> action);

  // Runs the program to its end (or until it stalls: then the result says so and the test
  // fails with the steps that were left).
  ScenarioResult Run(const std::function<void(platform::Machine&)>& program,
                     platform::MachineConfig config = {});

  const std::string& folder() const { return folder_.path(); }
  // Writes a file into the working folder (bytes as given).
  void WriteFile(const std::string& name, const std::string& bytes) const {
    folder_.WriteFile(name, bytes);
  }
  std::string ReadFile(const std::string& name) const { return folder_.ReadFile(name); }
  bool FileExists(const std::string& name) const { return folder_.Exists(name); }

  TestPc pc;
  FakeLine& caller;

 private:
  struct Step {
    enum class Wait { kNone, kCallerSees, kScreenShows, kSeconds } wait = Wait::kNone;
    std::string text;
    double seconds = 0;
    std::function<void()> action;
  };
  Step& NewStep();
  void Advance();
  bool Satisfied(const Step& step);

  TempFolder folder_;
  std::vector<Step> steps_;
  Step pending_;  // condition collected, waiting for its action
  size_t next_ = 0;
  size_t seen_up_to_ = 0;
  MachineTime step_started_ = 0;
  bool advancing_ = false;
};

// The text screen as 25 lines of 80 characters (code page 437 bytes, trailing blanks kept).
std::string ScreenRow(const std::string& cells, int row);                // row 1-25
uint8_t ScreenAttribute(const std::string& cells, int row, int column);  // 1-based
std::string ScreenRow(platform::Machine& machine, int row);
std::string ScreenCells(platform::Machine& machine);
bool ScreenContains(const std::string& cells, const std::string& text);

}  // namespace electa::testing
