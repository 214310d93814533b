#include "poll/run_poll.h"

#include "door/door_startup.h"
#include "door/drop_file_message.h"
#include "platform/dos.h"
#include "platform/machine.h"
#include "platform/text_colours.h"
#include "poll/poll_definition.h"
#include "poll/poll_files.h"
#include "poll/title_art.h"
#include "runtime/number_text.h"
#include "runtime/run_time_error.h"
#include "runtime/runtime.h"
#include "terminal/door.h"
#include "terminal/input_line.h"
#include "terminal/output_engine.h"
#include "terminal/screen_pieces.h"

namespace electa::poll {
namespace {

using platform::kLightBlue, platform::kLightGreen, platform::kLightGrey, platform::kLightRed,
    platform::kWhite, platform::kYellow;

// The poll's every print: no bell, one line break.
void Print(terminal::Door& door, std::string& text, float colour) {
  terminal::PrintText(door, text, terminal::kNoBeep, 1, colour);
}
void Print(terminal::Door& door, const char* literal, float colour) {
  std::string text = literal;
  Print(door, text, colour);
}

void ShowArt(terminal::Door& door) {
  const auto& art = door.caller.AnsiMode == terminal::kAnsiGraphics ? ColourArt() : PlainArt();
  for (std::string line : art)
    terminal::PrintArtLine(door, line, 1);
}

// Steps up to the ballot's end; a run-time failure anywhere here abandons them. While a data
// file is read and its counts worked with, `in_use` names it.
void PollSequence(terminal::Door& door, const char*& in_use) {
  door.ProgramName = "ELECTA.EXE";
  door.ProgramVersion = "1.0";
  terminal::ClearScreen(door);
  door.rt.files().Close(1);  // the configuration file start-up left open

  in_use = kVoterListFile;
  const bool already_voted = HasVoted(door, door.caller.UserName);
  in_use = kTallyFile;
  Tally tally = LoadTally(door);
  const float total = TotalVotes(tally.counts);
  std::string results_line = BuildResultsLine(PercentsShown(tally.counts, total), total);
  in_use = nullptr;
  std::string title_line = door.startup.BoardName + kTitleAfterBoardName;

  terminal::CenterNextLine(door, title_line);
  Print(door, title_line, kWhite);
  ShowArt(door);
  std::string upper_rule = UpperRule(), lower_rule = LowerRule();
  Print(door, upper_rule, kLightBlue);
  terminal::CenterNextLine(door, results_line);
  Print(door, results_line, kWhite);
  Print(door, lower_rule, kLightBlue);
  Print(door, "", kLightGrey);
  std::string wait = "@WAIT@";
  terminal::PrintArtLine(door, wait, 1);

  if (!already_voted) {
    terminal::ClearScreen(door);
    terminal::NewLines(door, 1);
    Print(door, title_line, kWhite);  // keeps the indentation it was given above
    Print(door, upper_rule, kLightBlue);
    terminal::NewLines(door, 2);
    Print(door, kQuestion, kYellow);
    terminal::NewLines(door, 1);
    for (const Choice& c : kChoiceList) {
      std::string line = std::string(1, c.key) + "> " + c.ballot_name;
      Print(door, line, kLightGreen);
    }
    terminal::NewLines(door, 1);
    int choice = 0;
    while (choice == 0) {
      door.startup.AllowedKeys = BallotKeys();
      // One character, then Enter.
      choice = ChoiceForAnswer(terminal::InputLine(door, kBallotPrompt, 0, 1, kYellow));
    }
    // Stored before a word of thanks: a vote that did not reach the disk is never thanked.
    const StoredVote vote = StoreVote(door, door.caller.UserName, choice);
    terminal::NewLines(door, 1);
    if (!vote.stored) {
      door::TellSysop(door, "vote not stored: " + vote.failure);
      door.ending.Name("vote not stored: " + vote.failure);
      Print(door, "Sorry, your vote could not be stored. Please tell the sysop.", kLightRed);
      return;
    }
    // The same caller on another node at once: that node's vote is the one counted.
    door.ending.Name(vote.listed_meanwhile ? "had voted on another node meanwhile"
                                           : "voted for " + std::to_string(choice));
    Print(door, title_line, kLightBlue);
    terminal::NewLines(door, 1);
    Print(door, kThanks, kYellow);
    terminal::NewLines(door, 1);
  } else {
    door.ending.Name("had voted");
  }
  Print(door, kLastLine, kWhite);
  terminal::NewLines(door, 1);
}

}  // namespace

std::string BuildResultsLine(const Counts& percents, float total) {
  std::string line;
  for (size_t i = 0; i < kChoiceList.size(); ++i)
    line += std::string(i == 0 ? "" : "  ") + kChoiceList[i].results_name + ":@X0B" +
            runtime::Str(percents[i]) + "%@X0F";
  return line + "  Total Votes:@X0B" + runtime::Str(total);
}

void RunPoll(terminal::Door& door) {
  door.machine.dos().ClearLastFailure();
  try {
    door::DoorStartup(door);
  } catch (const runtime::RunTimeError& error) {
    // The runtime's report names the DOS error; what the system said (no descriptors left,
    // no memory) goes to whoever started the door as well.
    const std::string failure = door::TellFileFailure(door, "start-up failed: ");
    door.ending.Name("start-up failed: " + error.message() +
                     (failure.empty() ? "" : " (" + failure + ")"));
    door.rt.ReportAndEnd(error);
  }
  // Said before the caller is served, who may still see the standing.
  if (const std::string unwritable = UnwritablePollFile(door); !unwritable.empty())
    door::TellSysop(door, "votes cannot be stored: " + unwritable);
  const char* in_use = nullptr;
  door.machine.dos().ClearLastFailure();
  try {
    PollSequence(door, in_use);
  } catch (const runtime::RunTimeError& error) {
    // Any failure after start-up abandons the poll without a word to the caller; the door
    // still closes. A data file it cannot use is said to whoever started it, and the exit
    // code tells the board.
    std::string reason = error.message();
    if (in_use != nullptr) {
      const std::string failure = door.machine.dos().last_failure();
      reason = !failure.empty() ? failure
                                : door.machine.dos().HostPath(in_use) +
                                      ": the door cannot use it (" + error.message() + ")";
      door::TellSysop(door, "poll stopped: " + reason);
      door.exit_code = 1;
    }
    door.ending.Name("failed: " + reason);
  }
  terminal::EndDoor(door);
}

}  // namespace electa::poll
