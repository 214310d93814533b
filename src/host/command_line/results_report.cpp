/*
 * Reads a poll's tally and voter list from a folder and prints the standing as aligned text with
 * bars or as one JSON object. RunResults drives it: it checks the folder and data files, opens the
 * network if a file names one, reads the standing, lets the network add its boards, and only then
 * writes to standard output. ReadStanding builds on ReadTallyCounts, which turns a bad tally into
 * an error naming the file's path. Both formatters work from the finished Standing and read no
 * files. A data file that is missing counts as empty, so the folder itself is checked separately.
 */
#include "host/command_line/results_report.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "host/command_line/board_network.h"
#include "host/console/stderr_console.h"
#include "host/console/sysop_lines.h"
#include "host/cp437.h"
#include "platform/dos_path.h"
#include "platform/regular_file.h"
#include "poll/poll_definition.h"
#include "poll/poll_files.h"
#include "runtime/run_time_error.h"
#include "runtime/sequential_reader.h"
#include "runtime/text_source.h"

namespace electa::host {
namespace {

// A bar of this many blocks is 100 per cent.
constexpr int kBarWidth = 40;
constexpr char32_t kFullBlock = U'\u2588';

// The file's whole content, and in `path` where it was found; `path` stays empty, and the
// content with it, for a file that is not there. One that is there but cannot be read is an
// error.
Result<std::string> ReadFile(const std::string& folder, const char* name, std::string& path) {
  // The name is matched without regard to case, and `path` then carries the spelling found in the
  // folder, so messages name the real file.
  std::string host_name;
  if (!platform::FindEntryIgnoringCase(folder, name, host_name)) return std::string();
  path = (folder.ends_with('/') ? folder : folder + "/") + host_name;
  std::string kind;
  const int fd = platform::OpenRegularFile(path, O_RDONLY, 0, &kind);
  if (fd < 0) {
    // Copied at once, since building strings or closing a file may change errno.
    const int cause = errno;
    // A filled `kind` means the entry was refused for what it is, so errno is reported only when
    // `kind` is empty.
    if (!kind.empty()) return Error{path + ": is " + kind + ", not a regular file"};
    return SystemError(path, cause);
  }
  std::string content;
  char buffer[65536];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n > 0) {
      content.append(buffer, size_t(n));
    } else if (n < 0 && errno == EINTR) {
      // A signal interrupted the read before any byte came; nothing is lost, so it is tried again.
      continue;
    } else if (n < 0) {
      const int cause = errno;
      close(fd);
      return SystemError(path, cause);
    } else {
      break;
    }
  }
  close(fd);
  return content;
}

// The shortest digits that read back as the same float, whatever the locale: 12.5 gives "12.5" and
// 3 gives "3". The JSON relies on this, as a decimal comma would break it.
std::string Number(float value) {
  char buffer[32];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  return ec == std::errc() ? std::string(buffer, end) : "0";
}

// Width is counted in bytes, so this suits ASCII text such as numbers and addresses; names are
// padded by Columns instead. Text already wide enough is returned whole, never cut.
std::string Padded(const std::string& text, size_t width, bool right) {
  if (text.size() >= width) return text;
  const std::string pad(width - text.size(), ' ');
  return right ? pad + text : text + pad;
}

// Rounds to the nearest block, halves upward: 33.3 per cent is 13.32, so 13 blocks, and 1 per cent
// is 0.4, so none. The clamp keeps a percentage below 0 or above 100 within 0 to 40 blocks.
std::string Bar(float percent) {
  const long blocks =
      std::clamp(std::lround(double(percent) * kBarWidth / 100), 0L, long(kBarWidth));
  std::string bar;
  for (long i = 0; i < blocks; ++i)
    AppendUtf8(bar, kFullBlock);
  return bar;
}

// A poll's text in UTF-8, for the terminal and for JSON.
std::string Utf8(const std::string& cp437) {
  // Each byte is one glyph. The cast matters where char is signed: bytes from 0x80 up would
  // otherwise turn negative.
  std::string text;
  for (const char c : cp437)
    AppendUtf8(text, Cp437Glyph(uint8_t(c)));
  return text;
}

// A JSON string's contents: quotes, backslashes and controls escaped.
std::string JsonEscaped(const std::string& utf8) {
  std::string text;
  for (const char c : utf8) {
    if (c == '"' || c == '\\') {
      text += '\\';
      // The cast keeps UTF-8 bytes, which are 0x80 and above, from passing for controls where char
      // is signed; they are copied unchanged.
      text += c;
    } else if (uint8_t(c) < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", unsigned(uint8_t(c)));
      text += escape;
    } else {
      text += c;
    }
  }
  return text;
}

// Display columns of UTF-8 text: its characters.
size_t Columns(const std::string& utf8) {
  // Continuation bytes have the form 10xxxxxx and are skipped, so a two-byte letter such as C3 A9
  // counts once.
  size_t columns = 0;
  for (const char c : utf8)
    columns += (uint8_t(c) & 0xC0) != 0x80;
  return columns;
}

}  // namespace

// A missing tally gives a zero for each choice, while a file that is there but empty goes to the
// reader and may fail. `path` is declared outside the try so that the handlers can name the file.
Result<poll::Counts> ReadTallyCounts(const std::string& folder_arg, const poll::Poll& poll) {
  const std::string folder = folder_arg.empty() ? "." : folder_arg;
  poll::Counts counts(poll.choices.size(), 0);
  std::string path;
  try {
    const Result<std::string> tally = ReadFile(folder, poll::kTallyFile, path);
    if (!tally.ok()) return tally.error();
    if (!path.empty()) {
      runtime::TextSource source(*tally);
      counts = poll::ReadTally([&] { return runtime::ReadItem(source); }, poll,
                               [&] { return source.Peek() < 0; })
                   .counts;
    }
    const float total = poll::TotalVotes(counts);
    // Thrown to the handler below, so that a total beyond a float's range is reported like the
    // other run-time errors.
    if (!std::isfinite(total)) throw runtime::RunTimeError(runtime::error_number::kOverflow);
    // Counts the door could not show are no tally to give either.
    poll::PercentsShown(counts, total);
  } catch (const poll::UnusableTally& wrong) {
    return Error{path + ": " + wrong.why};
  } catch (const runtime::RunTimeError& e) {
    // Running out of items has its own message with the number of counts expected: the poll's own
    // number of choices, or four.
    if (e.number() == runtime::error_number::kInputPastEnd) {
      return Error{path + ": the tally holds fewer than " +
                   (poll.own ? std::to_string(poll.choices.size()) : std::string("four")) +
                   " counts"};
    }
    return Error{path + ": the door cannot show this tally (" + e.message() + ")"};
  }
  return counts;
}

// The result keeps a pointer to `poll`, not a copy, so the poll must outlive the Standing.
Result<Standing> ReadStanding(const std::string& folder_arg, const poll::Poll& poll) {
  const std::string folder = folder_arg.empty() ? "." : folder_arg;
  Standing standing;
  standing.poll = &poll;
  // A folder that is not there is a mistake, not an empty poll.
  struct stat st {};
  if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    return Error{folder + ": no such folder"};
  }
  const Result<poll::Counts> counts = ReadTallyCounts(folder, poll);
  if (!counts.ok()) return counts.error();
  standing.counts = *counts;
  // Outside a try block because ReadTallyCounts has already put these same counts through both
  // calls and turned what they threw into an error.
  standing.total = poll::TotalVotes(standing.counts);
  standing.percents = poll::PercentsShown(standing.counts, standing.total);
  std::string path;
  try {
    const Result<std::string> voters = ReadFile(folder, poll::kVoterListFile, path);
    if (!voters.ok()) return voters.error();
    if (!path.empty()) {
      runtime::TextSource source(*voters);
      while (source.Peek() >= 0) {
        // Only the number of items matters; their text is dropped and repeated entries are not
        // merged. A missing or empty list leaves the count at zero.
        runtime::ReadItem(source);
        ++standing.voters;
      }
    }
  } catch (const runtime::RunTimeError& e) {
    return Error{path + ": the door cannot read this voter list (" + e.message() + ")"};
  }
  return standing;
}

// Two passes: the first formats every cell and finds the widest of each column, the second lays
// out the lines. Counts of 7 and 120 give a width of 3, so the 7 gets two blanks before it.
std::string StandingText(const Standing& standing) {
  const poll::Poll& poll = *standing.poll;
  const size_t choices = poll.choices.size();
  std::vector<std::string> counts(choices), percents(choices), names(choices);
  size_t count_width = 0, percent_width = 0, name_width = 0;
  for (size_t i = 0; i < choices; ++i) {
    counts[i] = Number(standing.counts[i]);
    percents[i] = Number(standing.percents[i]) + "%";
    names[i] = Utf8(poll.choices[i].name);
    count_width = std::max(count_width, counts[i].size());
    percent_width = std::max(percent_width, percents[i].size());
    name_width = std::max(name_width, Columns(names[i]));
  }
  std::string text = poll.own ? Utf8(poll.question) + "\n" : "";
  for (size_t i = 0; i < choices; ++i) {
    // Padded by display columns, since a name with multi-byte characters has more bytes than
    // columns and would push the numbers out of line.
    const std::string name = names[i] + std::string(name_width - Columns(names[i]), ' ');
    std::string line = name + "  " + Padded(counts[i], count_width, true) + "  " +
                       Padded(percents[i], percent_width, true) + "  " + Bar(standing.percents[i]);
    // A choice with no bar would otherwise end in the two blanks that separate the columns. The
    // percent sign is never a blank, so the line cannot be emptied.
    line.erase(line.find_last_not_of(' ') + 1);
    text += line + "\n";
  }
  text += "Total votes: " + Number(standing.total) + "\n";
  text += "Voters: " + std::to_string(standing.voters) + "\n";
  if (standing.network) {
    // Each board's counts in the choices' order, after its address.
    text += standing.network->standing_line + "\n";
    size_t address_width = 0;
    for (const NetworkBoardReport& board : standing.network->boards)
      address_width = std::max(address_width, board.address.size());
    for (const NetworkBoardReport& board : standing.network->boards) {
      text += Padded(board.address, address_width, false) + " ";
      for (const float count : board.counts)
        text += " " + Number(count);
      text += "  sequence " + std::to_string(board.sequence) + "  " + board.time + "\n";
    }
  }
  return text;
}

// Counts and percentages go out as bare JSON numbers, which works because ReadTallyCounts refuses
// a total that is not finite. The question and the network object are left out, not set to null,
// when they do not apply.
std::string StandingJson(const Standing& standing) {
  const poll::Poll& poll = *standing.poll;
  std::string json = "{";
  if (poll.own) json += "\"question\": \"" + JsonEscaped(Utf8(poll.question)) + "\", ";
  json += "\"choices\": [";
  for (size_t i = 0; i < poll.choices.size(); ++i) {
    if (i > 0) json += ", ";
    json += "{\"name\": \"" + JsonEscaped(Utf8(poll.choices[i].name)) +
            "\", \"count\": " + Number(standing.counts[i]) +
            ", \"percent\": " + Number(standing.percents[i]) + "}";
  }
  json += "], \"total\": " + Number(standing.total) +
          ", \"voters\": " + std::to_string(standing.voters);
  if (standing.network) {
    const NetworkReport& network = *standing.network;
    json += ", \"network\": {\"name\": \"" + JsonEscaped(network.name) + "\", \"standing\": \"" +
            JsonEscaped(network.standing_line) + "\", \"boards\": [";
    for (size_t b = 0; b < network.boards.size(); ++b) {
      const NetworkBoardReport& board = network.boards[b];
      // The std::string wrapper is needed because two plain literals cannot be joined with +.
      json += std::string(b > 0 ? ", " : "") + "{\"address\": \"" + JsonEscaped(board.address) +
              "\", \"counts\": [";
      for (size_t i = 0; i < board.counts.size(); ++i)
        json += (i > 0 ? ", " : "") + Number(board.counts[i]);
      json += "], \"sequence\": " + std::to_string(board.sequence) + ", \"time\": \"" + board.time +
              "\"}";
    }
    json += "]}";
  }
  return json + "}\n";
}

// A folder that is not there, or is none, and a data file that is there and is no regular
// file: a set-up the report cannot use.
Status RegularDataFiles(const std::string& folder) {
  struct stat st;
  if (stat(folder.empty() ? "." : folder.c_str(), &st) != 0) {
    const int cause = errno;
    return SystemError(folder, cause);
  }
  if (!S_ISDIR(st.st_mode))
    return Error{folder + ": is " + platform::FileKindName(st.st_mode) + ", not a folder"};
  for (const char* name : {poll::kTallyFile, poll::kVoterListFile}) {
    std::string host_name;
    // A file not there yet passes: it is read later as zero counts or no voters.
    if (!platform::FindEntryIgnoringCase(folder, name, host_name)) continue;
    const std::string path = (folder.ends_with('/') ? folder : folder + "/") + host_name;
    if (std::string error = platform::NotRegularFile(path); !error.empty()) return Error{error};
  }
  return Status();
}

// Returns 2 when the set-up cannot be used (folder, file kind or network) and 1 when the data
// cannot be read or the network's part cannot be added. Checking file kinds first is what gives a
// data file of the wrong kind a 2, since ReadFile's own refusal would come back as 1.
int RunResults(const std::string& folder, bool json, const poll::Poll& poll,
               const std::string& network_file) {
  if (const Status regular = RegularDataFiles(folder); !regular.ok()) {
    Complain("--results: " + regular.message());
    return 2;
  }
  // Stays null without a network file, and the report then covers this folder's poll alone.
  std::unique_ptr<BoardNetwork> network;
  if (!network_file.empty()) {
    Result<std::unique_ptr<BoardNetwork>> opened =
        BoardNetwork::Open(network_file, folder, poll, {}, false);
    if (!opened.ok()) {
      Complain("--results: " + opened.message());
      return 2;
    }
    network = std::move(*opened);
  }
  Result<Standing> standing = ReadStanding(folder, poll);
  if (!standing.ok()) {
    Complain("--results: " + standing.message());
    return 1;
  }
  if (network) {
    // Import comes before AddToStanding, and both need the standing read above, as the boards are
    // added to it in place.
    network->Import(nullptr);
    if (const Status added = network->AddToStanding(*standing); !added.ok()) {
      Complain("--results: " + added.message());
      return 1;
    }
  }
  // Written in one piece after the last check, so a run that returns 1 or 2 puts no standing on
  // standard output.
  WriteAll(STDOUT_FILENO, json ? StandingJson(*standing) : StandingText(*standing));
  return 0;
}

}  // namespace electa::host
