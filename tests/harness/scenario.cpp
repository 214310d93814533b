/*
 * Runs a scripted call against a program on the fake PC. The builder methods turn conditions and
 * actions into a list of steps, and Run() builds the machine and hooks the step runner to idle
 * waits and to bytes the caller receives. Nothing runs in parallel: steps advance inside the
 * program's own waits and output, and a timed step tells the waiter where to stop the clock. The
 * screen helpers read the text cells, both for conditions and for the final result.
 */
#include "harness/scenario.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/program_end.h"
#include "platform/video.h"

namespace electa::testing {

// mkdtemp writes the chosen name over the X's, so the pattern has to be a modifiable string.
TempFolder::TempFolder(const std::string& prefix) {
  std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
  path_ = pattern;
}

// The overload with an error code keeps a failed removal from throwing out of the destructor.
TempFolder::~TempFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

void TempFolder::WriteFile(const std::string& name, const std::string& bytes) const {
  std::ofstream(File(name), std::ios::binary) << bytes;
}

std::string TempFolder::ReadFile(const std::string& name) const {
  std::ifstream in(File(name), std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

bool TempFolder::Exists(const std::string& name) const {
  return std::filesystem::exists(File(name));
}

std::vector<std::string> TempFolder::Entries() const {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(path_))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

Scenario::Scenario() : caller(pc.Line(0x3F8, 4)), folder_("electa-scenario") {}

// A condition only fills the pending step; the next action stores it. A second condition before
// that action replaces the first, as a step has one kind of wait.
Scenario& Scenario::WhenCallerSees(const std::string& text) {
  pending_.wait = Step::Wait::kCallerSees;
  pending_.text = text;
  return *this;
}

Scenario& Scenario::WhenScreenShows(const std::string& text) {
  pending_.wait = Step::Wait::kScreenShows;
  pending_.text = text;
  return *this;
}

Scenario& Scenario::After(double seconds) {
  pending_.wait = Step::Wait::kSeconds;
  pending_.seconds = seconds;
  return *this;
}

// The reference is good only until the next step is added, so callers set the action at once.
// Clearing the pending step lets an action without a condition follow directly on the one before.
Scenario::Step& Scenario::NewStep() {
  steps_.push_back(pending_);
  pending_ = Step{};
  return steps_.back();
}

Scenario& Scenario::CallerSends(const std::string& bytes) {
  NewStep().action = [this, bytes] { caller.Send(bytes); };
  return *this;
}

Scenario& Scenario::SysopTypes(const std::string& text) {
  NewStep().action = [this, text] { pc.keys.Type(text); };
  return *this;
}

Scenario& Scenario::SysopPresses(uint8_t ascii, uint8_t scan) {
  NewStep().action = [this, ascii, scan] { pc.keys.Press(ascii, scan); };
  return *this;
}

Scenario& Scenario::DropCarrier() {
  NewStep().action = [this] {
    caller.inputs.dcd = false;
    caller.inputs.cts = false;
    caller.inputs.dsr = false;
  };
  return *this;
}

Scenario& Scenario::SetCts(bool on) {
  NewStep().action = [this, on] { caller.inputs.cts = on; };
  return *this;
}

Scenario& Scenario::Do(std::function<void()> action) {
  NewStep().action = std::move(action);
  return *this;
}

bool Scenario::Satisfied(const Step& step) {
  switch (step.wait) {
    case Step::Wait::kNone:
      return true;
    case Step::Wait::kCallerSees: {
      // The search starts after the last match, so a prompt printed twice satisfies two steps in
      // turn, not both at its first showing. A match moves that position, so only the current step
      // may be tested.
      const size_t at = caller.received.find(step.text, seen_up_to_);
      if (at == std::string::npos) return false;
      seen_up_to_ = at + step.text.size();
      return true;
    }
    case Step::Wait::kScreenShows:
      return pc.machine && ScreenContains(ScreenCells(*pc.machine), step.text);
    case Step::Wait::kSeconds:
      return pc.clock.Now() >= step_started_ + MachineTime(step.seconds * 1e6);
  }
  return false;
}

void Scenario::Advance() {
  // An action can itself make the caller receive bytes or the program wait, which calls back here;
  // without this guard the same step would run again before the index moves on.
  if (advancing_) return;
  advancing_ = true;
  while (next_ < steps_.size() && Satisfied(steps_[next_])) {
    if (steps_[next_].action) steps_[next_].action();
    ++next_;
    step_started_ = pc.clock.Now();
  }
  // Only a timed step needs an earlier wake-up. After(2.5) stops the clock 2,500,000 microseconds
  // after the previous step finished; otherwise the program's own deadline decides.
  pc.waiter.next_event = LLONG_MAX;
  if (next_ < steps_.size() && steps_[next_].wait == Step::Wait::kSeconds)
    pc.waiter.next_event = step_started_ + MachineTime(steps_[next_].seconds * 1e6);
  advancing_ = false;
}

ScenarioResult Scenario::Run(const std::function<void(platform::Machine&)>& program,
                             platform::MachineConfig config) {
  if (pending_.wait != Step::Wait::kNone) NewStep();  // a condition with no action: just wait
  if (config.working_folder.empty()) config.working_folder = folder_.path();
  platform::Machine& machine = pc.Build(std::move(config));
  step_started_ = pc.clock.Now();
  // Six hours of machine time, 21,600,000,000 microseconds, after which a wait throws and ends a
  // stalled run.
  pc.waiter.give_up_at = pc.clock.Now() + MachineTime(6) * 3600 * 1'000'000;
  pc.waiter.on_wait = [this] { Advance(); };
  caller.on_receive = [this] { Advance(); };
  // Leading steps with no condition run here, before the program starts, so their keys or bytes
  // are already waiting for it.
  Advance();
  ScenarioResult result;
  try {
    program(machine);
  } catch (const platform::ProgramEnd& end) {
    result.ended = true;
    result.exit_code = end.exit_code;
  } catch (const std::runtime_error& e) {
    ADD_FAILURE() << "scenario stopped: " << e.what() << " after " << next_ << " of "
                  << steps_.size() << " steps";
  }
  caller.on_receive = nullptr;
  pc.waiter.on_wait = nullptr;
  result.caller_received = caller.received;
  result.screen_cells = ScreenCells(machine);
  // A program that ends early adds no failure for the steps left over; this count is what shows
  // them.
  result.steps_done = int(next_);
  return result;
}

std::string ScreenRow(const std::string& cells, int row) {
  std::string out;
  for (int col = 0; col < 80; ++col)
    out.push_back(cells[size_t((row - 1) * 160 + col * 2)]);
  return out;
}

uint8_t ScreenAttribute(const std::string& cells, int row, int column) {
  return uint8_t(cells[size_t((row - 1) * 160 + (column - 1) * 2 + 1)]);
}

std::string ScreenCells(platform::Machine& machine) {
  // A real-mode segment counts 16-byte units, so segment B800h begins at address B8000h.
  const uint32_t base = uint32_t(machine.video().segment()) << 4;
  return machine.memory().ReadBytes(base, 4000);
}

std::string ScreenRow(platform::Machine& machine, int row) {
  return ScreenRow(ScreenCells(machine), row);
}

// Rows are searched one at a time, so text that wraps onto the next row is not found.
bool ScreenContains(const std::string& cells, const std::string& text) {
  for (int row = 1; row <= 25; ++row) {
    if (ScreenRow(cells, row).find(text) != std::string::npos) return true;
  }
  return false;
}

}  // namespace electa::testing
