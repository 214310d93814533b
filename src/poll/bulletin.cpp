/*
 * Lays out a poll's results as coloured ANSI text, one bar line per choice, and puts that text in
 * a file. BulletinText only builds the string: a first pass over the choices measures the columns,
 * a second writes the lines with those widths. WriteBulletin settles whether the poll is closed,
 * hands the text to a file replacement and turns a run-time error into a returned message, where
 * an empty string means success.
 */
#include "poll/bulletin.h"

#include <algorithm>

#include "door/door_startup.h"
#include "platform/dos.h"
#include "platform/machine.h"
#include "poll/poll_files.h"
#include "runtime/clock.h"
#include "runtime/file_commands.h"
#include "runtime/number_text.h"
#include "runtime/run_time_error.h"
#include "terminal/door.h"

namespace electa::poll {
namespace {

// Every colour below starts with 0, which drops the previous attributes; without it dark blue
// would stay bold after bright blue.
constexpr const char* kReset = "\x1B[0m";
constexpr const char* kWhite = "\x1B[0;1;37m";
constexpr const char* kYellow = "\x1B[0;1;33m";
constexpr const char* kCyan = "\x1B[0;1;36m";
constexpr const char* kBlue = "\x1B[0;1;34m";
constexpr const char* kDarkBlue = "\x1B[0;34m";
constexpr const char* kLineEnd = "\r\n";
constexpr char kFullBlock = '\xDB';
constexpr char kLightShade = '\xB0';
// A line of the bulletin leaves the screen's last column free, so it never wraps.
constexpr size_t kWidestLine = 79;

// The standard number text without its leading blank.
std::string Number(float value) {
  std::string text = runtime::Str(value);
  if (!text.empty() && text[0] == ' ') text.erase(0, 1);
  return text;
}

std::string PaddedRight(const std::string& text, size_t width) {
  // Text as wide as the column is returned whole, never cut, which also keeps the unsigned
  // subtraction from wrapping.
  return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

}  // namespace

std::string BulletinText(const Poll& poll, const std::string& board_name, const Counts& counts,
                         bool closed, const std::string& network_line) {
  const float total = TotalVotes(counts);
  const Counts percents = PercentsShown(counts, total);
  // The percent column starts at 4, room for "100%"; the + 1 below counts the percent sign.
  size_t name_width = 0, count_width = 0, percent_width = 4;
  for (size_t i = 0; i < poll.choices.size(); ++i) {
    name_width = std::max(name_width, poll.choices[i].results_name.size());
    count_width = std::max(count_width, Number(counts[i]).size());
    percent_width = std::max(percent_width, Number(percents[i]).size() + 1);
  }
  // The bar takes what the line leaves of the screen, up to its full width.
  const size_t used = name_width + 2 + count_width + 2 + percent_width + 2;
  // Widths of 57, 3 and 4 make used 70, so the bar gets at most 9 cells. Comparing first keeps the
  // unsigned difference from wrapping; an overlong name leaves no bar.
  const size_t bar_width = used < kWidestLine ? std::min(kBulletinBarWidth, kWidestLine - used) : 0;
  std::string text = kWhite + board_name + poll.title_after_board_name + kLineEnd + kLineEnd;
  text += kYellow + poll.question + kLineEnd + kLineEnd;
  for (size_t i = 0; i < poll.choices.size(); ++i) {
    const std::string& name = poll.choices[i].results_name;
    // The clamp keeps blocks within bar_width, on which the shade count below relies. At 50
    // percent of 9 cells, 4.5 rounds up to 5 blocks and 4 shades.
    const float percent = std::clamp(percents[i], 0.0f, 100.0f);
    const size_t blocks = size_t(percent * float(bar_width) / 100 + 0.5f);
    text += kWhite + name + std::string(name_width - name.size(), ' ') + "  " + kCyan +
            PaddedRight(Number(counts[i]), count_width) + "  " +
            PaddedRight(Number(percents[i]) + "%", percent_width) + "  " + kBlue +
            std::string(blocks, kFullBlock) + kDarkBlue +
            std::string(bar_width - blocks, kLightShade) + kLineEnd;
  }
  text += std::string(kLineEnd) + kWhite + "Total votes: " + kCyan + Number(total) + kLineEnd;
  if (!network_line.empty()) text += kCyan + network_line + kLineEnd;
  if (closed) text += kYellow + std::string(kClosedLine) + kLineEnd;
  return text + kReset;
}

std::string WriteBulletin(terminal::Door& door, const std::string& name, const Poll& poll,
                          const Tally& tally, const std::string& network_line) {
  // Cleared first, so that the handler below does not report a failure from earlier work.
  door.machine.dos().ClearLastFailure();
  try {
    // A closing date of 0 means the poll has none, and ClosedOn is not asked.
    const bool closed = poll.closes != 0 && ClosedOn(poll, runtime::DateText(door.machine));
    // The bulletin may lie in a folder others write (the board's text folder): a file
    // another user put at its name is not the board's bulletin, and is left alone.
    runtime::FileReplacement bulletin(
        door.machine, name,
        BulletinText(poll, door.startup.BoardName, tally.counts, closed, network_line),
        kVoterListFile);
    bulletin.Put();
    return {};
  } catch (const runtime::RunTimeError& error) {
    // The recorded file failure is preferred; without one, the host path and the error's own
    // message are joined.
    std::string failure = runtime::LastFileFailure(door.machine);
    return failure.empty() ? door.machine.dos().HostPath(name) + ": " + error.message() : failure;
  }
}

}  // namespace electa::poll
