// The output engine's @ code and macro walk over any text: a door as start-up leaves it
// (both windows defined, window 1 current), on a local call or with an ANSI or a plain
// caller on COM1, shows the text in pieces and measures it whole. Acting macros act: the
// sysop answers every pause prompt at once, and a door that ends on the way (time up) is a
// fair outcome. Nothing may be stored outside the text screen.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "platform/program_end.h"
#include "screen_bounds.h"
#include "terminal/door_fixture.h"
#include "terminal/output_engine.h"

using electa::fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  electa::fuzz::FuzzInput input(data, size);
  const uint8_t call = input.TakeByte() % 3;  // 0 local, 1 ANSI caller, 2 plain caller
  const std::string text = input.Rest();
  const std::vector<std::string> pieces = electa::fuzz::CutIntoPieces(input, text);

  electa::testing::DoorFixture f;
  if (call != 0) f.OpenRemote(/*ansi=*/call == 1);
  f.pc.waiter.on_wait = [&f] {
    if (f.pc.keys.keys.empty()) f.pc.keys.Type("Y");
  };
  // A wait that never ends would move the fake clock on for ever.
  f.pc.waiter.give_up_at = f.pc.clock.Now() + 4LL * 3600 * 1000000;
  static electa::fuzz::MemoryBesideScreen beside;
  beside.Take(f.machine.memory());

  try {
    for (const std::string& piece : pieces) {
      electa::terminal::EmitCodedText(f.door, piece);
      f.TakeReceived();
    }
    electa::terminal::VisibleText(f.door, text);
  } catch (const electa::platform::ProgramEnd&) {
  }
  Check(beside.Unchanged(f.machine.memory()), "coded text stores only into the text screen");
  return 0;
}
