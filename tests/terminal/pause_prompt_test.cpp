/*
 * Runs the two pause prompts on a fake remote call and checks which answer a key gives and that
 * the prompt vanishes again. Set-up leaves a title on row 1, so a prompt starts on row 2. The
 * tests queue their keys before the call, because a prompt returns only once it has a key it
 * accepts. What the caller received is then replayed on an emulated terminal, which must agree
 * with the local screen.
 */
#include "terminal/pause_prompt.h"

#include <gtest/gtest.h>

#include <string>

#include "harness/caller_terminal.h"
#include "harness/case_name.h"
#include "terminal/door_fixture.h"
#include "terminal/door_service.h"
#include "terminal/output_engine.h"

namespace electa::testing {
namespace {

class PausePromptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    f.OpenRemote();
    // Something above the prompt's line, which the erasure must leave alone.
    std::string text = "Title";
    // The 1 asks for a line break after the title, which puts both cursors on row 2. Feeding these
    // bytes now also uses them up, so the next TakeReceived() holds the prompt's traffic alone.
    terminal::PrintText(f.door, text, 0, 1, 7);
    screen.Feed(f.TakeReceived());
  }

  // After a prompt: both screens have the cursor at column 1 of row 2, the prompt's own
  // line, with that line blank, and the line above untouched.
  void ExpectPromptErased(const std::string& sent) {
    EXPECT_EQ(sent.find("\r\n"), std::string::npos) << "a line break was sent";
    screen.Feed(sent);
    EXPECT_EQ(screen.Row(1), "Title");
    EXPECT_EQ(screen.Row(2), "");
    // CallerTerminal counts its cursor from 0 and the fixture from 1: (1, 0) here is the cell (2,
    // 1) below.
    EXPECT_EQ(screen.CursorPos().row, 1);
    EXPECT_EQ(screen.CursorPos().col, 0);
    EXPECT_EQ(f.Row(1).substr(0, 6), "Title ");
    EXPECT_EQ(f.Row(2), std::string(80, ' '));
    EXPECT_EQ(f.Cursor(), std::make_pair(2, 1));
  }

  DoorFixture f;
  CallerTerminal screen;
};

struct MoreCase {
  const char* name;
  std::string key;
  std::string result;
};
using electa::testing::PrintTo;  // a case prints as its name

class MoreAnswers : public PausePromptTest, public ::testing::WithParamInterface<MoreCase> {};

TEST_P(MoreAnswers, GiveYNOrCAndEraseThePrompt) {
  f.caller.Send(GetParam().key);
  f.door.service.ServiceCommand = "more";
  terminal::DoorService(f.door);
  EXPECT_EQ(f.door.service.ServiceResult, GetParam().result);
  EXPECT_EQ(f.door.input.PromptActive, 0);
  ExpectPromptErased(f.TakeReceived());
}

// Anything but n or c counts as yes, even the empty answer a CR gives, and a lower-case letter
// comes back as a capital.
INSTANTIATE_TEST_SUITE_P(
    Keys, MoreAnswers,
    ::testing::Values(MoreCase{"LowerN", "n", "N"}, MoreCase{"LowerC", "c", "C"},
                      MoreCase{"UpperY", "Y", "Y"}, MoreCase{"OtherLetter", "x", "Y"},
                      MoreCase{"CarriageReturn", "\r", "Y"}, MoreCase{"Digit", "5", "Y"}),
    electa::testing::CaseName{});

TEST_F(PausePromptTest, MorePromptShowsItsKeyLettersInLightRed) {
  f.caller.Send("n");
  terminal::MorePrompt(f.door);
  const std::string sent = f.TakeReceived();
  const std::string yellow = "\x1b[1;33;40m", red = "\x1b[1;31;40m";
  EXPECT_EQ(sent.rfind(yellow + "More [" + red + "Y" + yellow + "]es, [" + red + "N" + yellow +
                           "]o, [" + red + "C" + yellow + "]ontinous? ",
                       0),
            0u);
  // The key shows briefly and goes with the prompt: 31 characters and the key, each erased.
  std::string erasures;
  // Colour sequences fill no cell, so "More " is 5, "[Y]es, " 7, "[N]o, " 6 and "[C]ontinous? "
  // 13: 31 in all.
  for (int n = 0; n < 32; ++n)
    erasures += "\b \b";
  EXPECT_NE(sent.find("n" + erasures), std::string::npos);
  ExpectPromptErased(sent);
}

TEST_F(PausePromptTest, PressPromptWaitsForAnyKeyAndLeavesTheResultAlone) {
  f.door.service.ServiceResult = "kept";
  f.caller.Send("q");
  f.door.service.ServiceCommand = "PRES";
  terminal::DoorService(f.door);
  const std::string sent = f.TakeReceived();
  EXPECT_NE(sent.find("                         Press [\x1b[1;31;40mANY KEY\x1b[1;33;40m] "
                      "to continue:"),
            std::string::npos);
  EXPECT_EQ(f.door.service.ServiceResult, "kept");
  EXPECT_EQ(f.door.input.InputText, "q");
  ExpectPromptErased(sent);
}

TEST_F(PausePromptTest, NarrowedKeysLimitThePromptsToThemAndCarriageReturn) {
  f.door.startup.AllowedKeys = "1234";
  f.caller.Send("xy3");
  terminal::MorePrompt(f.door);
  EXPECT_EQ(f.door.input.InputText, "Y");  // 3 was the key, and it is no answer
  f.caller.Send("z\r");
  terminal::PressPrompt(f.door);
  // Had x ended the first prompt, y would still be waiting and turn up here. Empty means z was
  // refused and the CR accepted, though it is not in AllowedKeys.
  EXPECT_EQ(f.door.input.InputText, "");
  EXPECT_EQ(f.caller.incoming.size(), 0u);
}

TEST_F(PausePromptTest, LocalCallErasesOnlyTheLocalLine) {
  f.MakeLocal();
  f.pc.keys.Type(" ");
  terminal::PressPrompt(f.door);
  EXPECT_EQ(f.Row(2), std::string(80, ' '));
  EXPECT_EQ(f.Cursor(), std::make_pair(2, 1));
}

}  // namespace
}  // namespace electa::testing
