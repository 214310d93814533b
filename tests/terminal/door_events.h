// What happens in the world while a DoorFixture's door waits: steps that each wait for the
// caller to have received a text (since the previous such match), for the local screen to
// show a text, or for the fake clock to reach a time, and then act. Steps run in order.
//
//   DoorEvents events(f);
//   events.WhenCallerSees("ab", [&] { f.pc.keys.Press(0, 68); });
//   events.At(Clock(12, 5, 0), [&] { f.pc.keys.Type("\x1b"); });
#pragma once

#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "harness/scenario.h"
#include "platform/machine_time.h"
#include "terminal/door_fixture.h"

namespace electa::testing {

// A time of the fixture's day (the fake clock starts on 2026-12-20).
inline MachineTime Clock(int hour, int minute, int second, int day = 20) {
  return platform::FromCivil(2026, 12, day, hour, minute, second);
}

class DoorEvents {
 public:
  explicit DoorEvents(DoorFixture& f) : f_(f) {
    f_.pc.waiter.on_wait = [this] { Advance(); };
    f_.caller.on_receive = [this] { Advance(); };
  }
  ~DoorEvents() {
    f_.pc.waiter.on_wait = nullptr;
    f_.caller.on_receive = nullptr;
    f_.pc.waiter.next_event = LLONG_MAX;
  }
  DoorEvents(const DoorEvents&) = delete;
  DoorEvents& operator=(const DoorEvents&) = delete;

  DoorEvents& WhenCallerSees(const std::string& text, std::function<void()> action) {
    return Add({Step::kCallerSees, text, 0, std::move(action)});
  }
  DoorEvents& WhenScreenShows(const std::string& text, std::function<void()> action) {
    return Add({Step::kScreenShows, text, 0, std::move(action)});
  }
  DoorEvents& At(MachineTime time, std::function<void()> action) {
    return Add({Step::kTime, {}, time, std::move(action)});
  }

  bool all_done() const { return next_ == steps_.size(); }

 private:
  struct Step {
    enum Kind { kCallerSees, kScreenShows, kTime } kind;
    std::string text;
    MachineTime time;
    std::function<void()> action;
  };

  DoorEvents& Add(Step step) {
    steps_.push_back(std::move(step));
    Advance();
    return *this;
  }

  bool Ready(const Step& step) {
    switch (step.kind) {
      case Step::kCallerSees: {
        const size_t at = f_.caller.received.find(step.text, seen_);
        if (at == std::string::npos) return false;
        seen_ = at + step.text.size();
        return true;
      }
      case Step::kScreenShows:
        return ScreenContains(ScreenCells(f_.machine), step.text);
      case Step::kTime:
        return f_.pc.clock.Now() >= step.time;
    }
    return false;
  }

  void Advance() {
    if (busy_) return;
    busy_ = true;
    while (next_ < steps_.size() && Ready(steps_[next_]))
      steps_[next_++].action();
    // A timed step wakes the waiting door at its moment rather than at the next second.
    f_.pc.waiter.next_event =
        next_ < steps_.size() && steps_[next_].kind == Step::kTime ? steps_[next_].time : LLONG_MAX;
    busy_ = false;
  }

  DoorFixture& f_;
  std::vector<Step> steps_;
  size_t next_ = 0;
  size_t seen_ = 0;
  bool busy_ = false;
};

}  // namespace electa::testing
