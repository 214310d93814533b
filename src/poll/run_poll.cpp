#include "poll/run_poll.h"

#include "door/door_startup.h"
#include "poll/poll_files.h"
#include "poll/title_art.h"
#include "runtime/arithmetic.h"
#include "runtime/number_text.h"
#include "runtime/rounding.h"
#include "runtime/run_time_error.h"
#include "runtime/runtime.h"
#include "terminal/door.h"
#include "terminal/input_line.h"
#include "terminal/output_engine.h"
#include "terminal/screen_pieces.h"

namespace electa::poll {
namespace {

constexpr float kBright = 15, kLightBlue = 9, kGrey = 7, kYellow = 14, kLightGreen = 10;

// The poll's every print: no bell, one line break.
void Print(terminal::Door& door, std::string& text, float colour) {
  terminal::PrintText(door, text, 0, 1, colour);
}
void Print(terminal::Door& door, const char* literal, float colour) {
  std::string text = literal;
  Print(door, text, colour);
}

void ShowArt(terminal::Door& door) {
  const auto& art = door.caller.AnsiMode == 1 ? ColourArt() : PlainArt();
  for (std::string line : art)
    terminal::PrintArtLine(door, line, 1);
}

// Steps up to the ballot's end; a run-time failure anywhere here abandons them silently.
void PollSequence(terminal::Door& door) {
  door.ProgramName = "ELECTA.EXE";
  door.ProgramVersion = "1.0";
  terminal::ClearScreen(door);
  door.rt.files().Close(1);  // the configuration file start-up left open

  const bool already_voted = HasVoted(door, door.caller.UserName);
  Tally tally = LoadTally(door);
  float total = tally.counts[0];
  for (int i = 1; i < kChoices; ++i)
    total += tally.counts[size_t(i)];
  std::string results_line = BuildResultsLine(PercentsShown(tally.counts, total), total);
  std::string title_line = door.startup.BoardName + " President Election Poll";

  terminal::CenterNextLine(door, title_line);
  Print(door, title_line, kBright);
  ShowArt(door);
  std::string upper_rule = UpperRule(), lower_rule = LowerRule();
  Print(door, upper_rule, kLightBlue);
  terminal::CenterNextLine(door, results_line);
  Print(door, results_line, kBright);
  Print(door, lower_rule, kLightBlue);
  Print(door, "", kGrey);
  std::string wait = "@WAIT@";
  terminal::PrintArtLine(door, wait, 1);

  if (!already_voted) {
    terminal::ClearScreen(door);
    terminal::NewLines(door, 1);
    Print(door, title_line, kBright);  // keeps the indentation it was given above
    Print(door, upper_rule, kLightBlue);
    terminal::NewLines(door, 2);
    Print(door, "Cast your vote for one of the following candidates:", kYellow);
    terminal::NewLines(door, 1);
    for (const char* choice : {"1> VOSK", "2> MARRICK", "3> DELMA", "4> UNDECIDED"})
      Print(door, choice, kLightGreen);
    terminal::NewLines(door, 1);
    int choice = 0;
    while (choice == 0) {
      door.startup.AllowedKeys = "1234";
      terminal::InputLine(door, "Enter candidates number: ", 0, 1, kYellow);
      const std::string& answer = door.input.InputText;
      for (int i = 1; i <= kChoices && choice == 0; ++i) {
        if (answer == std::to_string(i)) choice = i;
      }
    }
    terminal::NewLines(door, 1);
    Print(door, title_line, kLightBlue);
    terminal::NewLines(door, 1);
    Print(door, "                          Thanks you for your vote!", kYellow);
    terminal::NewLines(door, 1);
    StoreVote(door, door.caller.UserName, choice);
  }
  Print(door, "                   The results will be updated each log-on!", kBright);
  terminal::NewLines(door, 1);
}

}  // namespace

std::array<float, 4> PercentsShown(const std::array<float, 4>& counts, float total) {
  std::array<float, 4> percents{0, 0, 0, 0};
  for (size_t i = 0; i < counts.size(); ++i) {
    if (counts[i] < 1) continue;
    const float share = runtime::Divide(counts[i], total);
    const float percent = share * 100.0f;
    percents[i] = float(runtime::CInt(percent));
  }
  return percents;
}

std::string BuildResultsLine(const std::array<float, 4>& p, float total) {
  using runtime::Str;
  return "VOSK:@X0B" + Str(p[0]) + "%@X0F  Marrick:@X0B" + Str(p[1]) + "%@X0F  Delma:@X0B" +
         Str(p[2]) + "%@X0F  Undecided:@X0B" + Str(p[3]) + "%@X0F  Total Votes:@X0B" + Str(total);
}

void RunPoll(terminal::Door& door) {
  try {
    door::DoorStartup(door);
  } catch (const runtime::RunTimeError& error) {
    door.rt.ReportAndEnd(error);
  }
  try {
    PollSequence(door);
  } catch (const runtime::RunTimeError&) {
    // Any failure after start-up abandons the poll without a word; the door still closes.
  }
  terminal::EndDoor(door);
}

}  // namespace electa::poll
