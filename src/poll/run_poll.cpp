#include "poll/run_poll.h"

#include "door/door_startup.h"
#include "door/drop_file_message.h"
#include "platform/dos.h"
#include "platform/machine.h"
#include "platform/program_end.h"
#include "platform/text_colours.h"
#include "poll/bulletin.h"
#include "poll/poll_definition.h"
#include "poll/poll_files.h"
#include "poll/title_art.h"
#include "runtime/clock.h"
#include "runtime/number_text.h"
#include "runtime/run_time_error.h"
#include "runtime/runtime.h"
#include "terminal/door.h"
#include "terminal/input_line.h"
#include "terminal/output_engine.h"
#include "terminal/screen_pieces.h"

namespace electa::poll {
namespace {

using platform::kLightBlue, platform::kLightCyan, platform::kLightGreen, platform::kLightGrey,
    platform::kLightRed, platform::kWhite, platform::kYellow;

// The poll's every print: no bell, one line break.
void Print(terminal::Door& door, std::string& text, float colour) {
  terminal::PrintText(door, text, terminal::kNoBeep, 1, colour);
}
void Print(terminal::Door& door, const char* literal, float colour) {
  std::string text = literal;
  Print(door, text, colour);
}

// A poll file's art is ANSI: a caller without ANSI gets none.
void ShowArt(terminal::Door& door, const Poll& poll) {
  const bool ansi = door.caller.AnsiMode == terminal::kAnsiGraphics;
  if (!poll.art.empty()) {
    if (!ansi) return;
    for (std::string line : poll.art)
      terminal::PrintArtLine(door, line, 1);
    return;
  }
  for (std::string line : ansi ? ColourArt() : PlainArt())
    terminal::PrintArtLine(door, line, 1);
}

void TellIfNotWritten(terminal::Door& door, const std::string& failure) {
  if (!failure.empty()) door::TellSysop(door, "bulletin not written: " + failure);
}

// The bulletin of this board's tally, with the other boards' counts on a network.
std::string WriteNetworkBulletin(terminal::Door& door, const PollSetup& setup, const Tally& tally) {
  if (!setup.network) return WriteBulletin(door, setup.bulletin, *setup.poll, tally);
  Tally network_tally = tally;
  network_tally.counts = WithOtherBoards(tally.counts, setup.network);
  return WriteBulletin(door, setup.bulletin, *setup.poll, network_tally,
                       setup.network->standing_line);
}

// Steps up to the ballot's end; a run-time failure anywhere here abandons them. While a data
// file is read and its counts worked with, `in_use` names it.
void PollSequence(terminal::Door& door, const PollSetup& setup, const char*& in_use) {
  const Poll& poll = *setup.poll;
  door.ProgramName = "ELECTA.EXE";
  door.ProgramVersion = "1.0";
  terminal::ClearScreen(door);
  door.runtime.files().Close(1);  // the configuration file start-up left open

  // Only a poll that closes reads the date: the door's own poll keeps its clock readings.
  const bool closed = poll.closes != 0 && ClosedOn(poll, runtime::DateText(door.machine));
  in_use = kVoterListFile;
  const bool already_voted = !closed && HasVoted(door, door.caller.UserName);
  in_use = kTallyFile;
  Tally tally;
  try {
    tally = LoadTally(door, poll);
  } catch (const UnusableTally& wrong) {
    throw UnusableTally{door.machine.dos().HostPath(kTallyFile) + ": " + wrong.why};
  }
  const NetworkPart* network = setup.network;
  // A network's standing moves with other boards' counts as well: its bulletin is made anew.
  if (!setup.bulletin.empty() && (network || door::FileExists(door.machine, setup.bulletin) == 0))
    TellIfNotWritten(door, WriteNetworkBulletin(door, setup, tally));
  const Counts shown = WithOtherBoards(tally.counts, network);
  const float total = TotalVotes(shown);
  std::vector<std::string> results_lines = ResultsLines(poll, PercentsShown(shown, total), total);
  in_use = nullptr;
  std::string title_line = door.startup.BoardName + poll.title_after_board_name;

  terminal::CenterNextLine(door, title_line);
  Print(door, title_line, kWhite);
  ShowArt(door, poll);
  std::string upper_rule = UpperRule(), lower_rule = LowerRule();
  Print(door, upper_rule, kLightBlue);
  for (std::string& results_line : results_lines) {
    terminal::CenterNextLine(door, results_line);
    Print(door, results_line, kWhite);
  }
  Print(door, lower_rule, kLightBlue);
  if (network) {
    // In the blank line's place, so the screen keeps its rows.
    std::string standing_line = network->standing_line;
    terminal::CenterNextLine(door, standing_line);
    Print(door, standing_line, kLightCyan);
  } else {
    Print(door, "", kLightGrey);
  }
  if (closed) {
    std::string closed_line = kClosedLine;
    terminal::CenterNextLine(door, closed_line);
    Print(door, closed_line, kYellow);
  }
  std::string wait = "@WAIT@";
  terminal::PrintArtLine(door, wait, 1);

  if (closed) {
    door.ending.Name("poll closed");
    return;
  }
  if (!already_voted) {
    terminal::ClearScreen(door);
    terminal::NewLines(door, 1);
    Print(door, title_line, kWhite);  // keeps the indentation it was given above
    Print(door, upper_rule, kLightBlue);
    terminal::NewLines(door, 2);
    Print(door, poll.question.c_str(), kYellow);
    terminal::NewLines(door, 1);
    for (const Choice& c : poll.choices) {
      std::string line = std::string(1, c.key) + "> " + c.ballot_name;
      Print(door, line, kLightGreen);
    }
    terminal::NewLines(door, 1);
    int choice = 0;
    while (choice == 0) {
      door.startup.AllowedKeys = BallotKeys(poll);
      // One character, then Enter.
      choice = ChoiceForAnswer(terminal::InputLine(door, poll.ballot_prompt, 0, 1, kYellow), poll);
    }
    // Stored before a word of thanks: a vote that did not reach the disk is never thanked.
    const StoredVote vote = StoreVote(door, door.caller.UserName, choice, poll);
    terminal::NewLines(door, 1);
    if (!vote.stored) {
      door::TellSysop(door, "vote not stored: " + vote.failure);
      // Another poll's tally put in place meanwhile stops the poll as it does at the start.
      if (vote.unusable_tally) door.exit_code = platform::exit_code::kRunTimeError;
      door.ending.Name("vote not stored: " + vote.failure);
      Print(door, "Sorry, your vote could not be stored. Please tell the sysop.", kLightRed);
      return;
    }
    // The same caller on another node at once: that node's vote is the one counted.
    door.ending.Name(vote.listed_meanwhile ? "had voted on another node meanwhile"
                                           : "voted for " + std::to_string(choice));
    if (network && network->vote_stored) {
      if (const std::string unsent = network->vote_stored(); !unsent.empty())
        door::TellSysop(door, "network count not sent: " + unsent);
    }
    if (!setup.bulletin.empty())
      TellIfNotWritten(door, WriteNetworkBulletin(door, setup, vote.tally));
    Print(door, title_line, kLightBlue);
    terminal::NewLines(door, 1);
    Print(door, poll.thanks.c_str(), kYellow);
    terminal::NewLines(door, 1);
  } else {
    door.ending.Name("had voted");
  }
  Print(door, poll.last_line.c_str(), kWhite);
  terminal::NewLines(door, 1);
}

}  // namespace

std::string BuildResultsLine(const Counts& percents, float total) {
  return ResultsLines(DefaultPoll(), percents, total).front();
}

void RunPoll(terminal::Door& door, const PollSetup& setup) {
  door.machine.dos().ClearLastFailure();
  try {
    door::DoorStartup(door);
  } catch (const runtime::RunTimeError& error) {
    // The runtime's report names the DOS error; what the system said (no descriptors left,
    // no memory) goes to whoever started the door as well.
    const std::string failure = door::TellFileFailure(door, "start-up failed: ");
    door.ending.Name("start-up failed: " + error.message() +
                     (failure.empty() ? "" : " (" + failure + ")"));
    door.runtime.ReportAndEnd(error);
  }
  // Said before the caller is served, who may still see the standing.
  if (const std::string unwritable = UnwritablePollFile(door); !unwritable.empty())
    door::TellSysop(door, "votes cannot be stored: " + unwritable);
  const char* in_use = nullptr;
  door.machine.dos().ClearLastFailure();
  try {
    PollSequence(door, setup, in_use);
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
      door.exit_code = platform::exit_code::kRunTimeError;
    }
    door.ending.Name("failed: " + reason);
  } catch (const UnusableTally& wrong) {
    // Never read as this poll's: the caller and the sysop are told, the door closes in order
    // and its exit code says the poll could not run.
    door::TellSysop(door, "poll not shown: " + wrong.why);
    door.ending.Name("poll not shown: " + wrong.why);
    terminal::NewLines(door, 1);
    Print(door, "Sorry, the poll cannot be shown now. Please tell the sysop.", kLightRed);
    door.exit_code = platform::exit_code::kRunTimeError;
  }
  terminal::EndDoor(door);
}

}  // namespace electa::poll
