/*
 * Turns the bytes of a drop file into fields of the caller record, or ends with a message naming
 * the fault. ReadBbsDevDrp fetches the bytes through the door's DOS layer; ParseBbsDevDrp judges
 * them without touching the door, so it needs nothing but the text. Checks run from the whole to
 * the parts: encoding and line ends, version, line count, then fields in file order, and the first
 * fault is the one reported. The split lines are views into the caller's bytes, so those bytes
 * must outlive the parse. A deadline in UTC becomes minutes by comparison with the machine's
 * clock.
 */
#include "door/bbsdev_drp.h"

#include <charconv>
#include <ctime>
#include <vector>

#include "door/drop_file_message.h"
#include "door/read_drop_file.h"
#include "platform/dos.h"
#include "platform/machine.h"
#include "platform/machine_time.h"
#include "terminal/door.h"

namespace electa::door {
namespace {

// Exactly this many lines for minor version 0, at least this many for a later one.
constexpr size_t kLines = 19;
constexpr int kMajorVersion = 1;
// More than any such file needs; a bigger one is no drop file.
constexpr size_t kLargestFile = 64 * 1024;
constexpr double kMinutesUnlimited = 1439;  // the most a minute of the day can hold
constexpr float kCallerPort = 1;            // the host wires the caller to COM1
// No speed is taken from the file, so a stdio or socket caller is put down at this one.
constexpr int32_t kSocketRate = 38400;

bool ValidUtf8(std::string_view bytes) {
  for (size_t i = 0; i < bytes.size();) {
    const auto b = uint8_t(bytes[i]);
    // The lead byte's high bits give the sequence length. A stray continuation byte (80 to BF)
    // matches none of the patterns and gets 0, which the next line refuses, as it does a sequence
    // running past the end.
    size_t length = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    if (length == 0 || i + length > bytes.size()) return false;
    // The mask keeps the lead byte's payload: 1F, 0F or 07 for lengths 2, 3 and 4. C3 A9 gives 3,
    // then 3 << 6 | 29 hex, which is E9.
    uint32_t code = length == 1 ? b : b & (0x7F >> length);
    for (size_t k = 1; k < length; ++k) {
      const auto c = uint8_t(bytes[i + k]);
      if ((c & 0xC0) != 0x80) return false;
      code = code << 6 | (c & 0x3F);
    }
    // Indexed by length: the smallest code that needs that many bytes. C0 80 decodes to 0, below
    // 80 hex, and is refused as overlong.
    constexpr uint32_t kLowest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < kLowest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
      return false;
    }
    i += length;
  }
  return true;
}

// The text must be a number from end to end: from_chars takes no leading blank or plus sign, and
// anything left over fails the `end` test. A number too big for 64 bits fails through `ec`. `out`
// is written only on success.
bool WholeNumber(std::string_view text, int64_t low, int64_t high, int64_t& out) {
  if (text.empty()) return false;
  int64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value < low || value > high) {
    return false;
  }
  out = value;
  return true;
}

// "YYYY-MM-DDTHH:MM:SSZ" as seconds since 1970.
bool ParseDeadline(std::string_view text, int64_t& seconds) {
  // The length is tested first, so the fixed positions indexed here and cut out below all exist.
  if (text.size() != 20 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' ||
      text[16] != ':' || text[19] != 'Z') {
    return false;
  }
  int64_t year, month, day, hour, minute, second;
  if (!WholeNumber(text.substr(0, 4), 1970, 9999, year) ||
      !WholeNumber(text.substr(5, 2), 1, 12, month) ||
      !WholeNumber(text.substr(8, 2), 1, 31, day) ||
      !WholeNumber(text.substr(11, 2), 0, 23, hour) ||
      !WholeNumber(text.substr(14, 2), 0, 59, minute) ||
      !WholeNumber(text.substr(17, 2), 0, 59, second) ||
      !platform::RealDay(int(year), int(month), int(day))) {
    return false;
  }
  // Days from the civil date, so no time zone of the host's comes into it.
  const int64_t y = year - (month <= 2 ? 1 : 0);
  // The year is counted from March, so January and February belong to the year before and a leap
  // day comes last. The calendar repeats every 400 years, or 146097 days.
  const int64_t era = y / 400;
  const int64_t year_of_era = y - era * 400;
  // March counts as month 0 and February as 11; the fraction yields the days before the month: 0
  // for March, 31 for April, 61 for May.
  const int64_t day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int64_t day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  // The last number moves day 0 to 1970-01-01. That date has y 1969, era 4, year_of_era 369,
  // day_of_year 306 and day_of_era 135080; 584388 + 135080 - 719468 is 0.
  const int64_t days = era * 146097 + day_of_era - 719468;
  seconds = days * 86400 + hour * 3600 + minute * 60 + second;
  return true;
}

// Exactly one capital letter; "y" or a trailing blank is refused and `on` stays as it was.
bool Flag(std::string_view text, bool& on) {
  if (text != "Y" && text != "N") return false;
  on = text == "Y";
  return true;
}

// `lines` can be relied on only while `problem` is empty: a fault in the line ends leaves the
// lines before it in place.
struct Lines {
  std::vector<std::string_view> lines;
  std::string problem;
};

Lines SplitLines(std::string_view bytes) {
  Lines out;
  // Tested before the encoding because the mark is itself valid UTF-8 and would otherwise end up
  // in the version field.
  if (bytes.starts_with("\xEF\xBB\xBF")) {
    out.problem = "it begins with a byte-order mark";
    return out;
  }
  if (!ValidUtf8(bytes)) {
    out.problem = "it is not UTF-8";
    return out;
  }
  size_t start = 0;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\r') {
      if (i + 1 >= bytes.size() || bytes[i + 1] != '\n') {
        out.problem = "line " + std::to_string(out.lines.size() + 1) + ": a CR without its LF";
        return out;
      }
      out.lines.push_back(bytes.substr(start, i - start));
      // Steps over the LF of the pair; left to the loop, it would count as the end of a second,
      // empty line.
      start = ++i + 1;
    } else if (bytes[i] == '\n') {
      out.lines.push_back(bytes.substr(start, i - start));
      start = i + 1;
    }
  }
  // A last line without a line end still counts, while a line end at the very end of the file
  // starts no empty line after it.
  if (start < bytes.size()) out.lines.push_back(bytes.substr(start));
  return out;
}

// Returns false every time, so a check can set the problem and leave in one statement.
bool Fail(std::string& problem, size_t line, const std::string& reason) {
  problem = "line " + std::to_string(line) + ": " + reason;
  return false;
}

bool ParseVersion(std::string_view text, int64_t& minor, std::string& problem) {
  const size_t dot = text.find('.');
  int64_t major = 0;
  // The minor part is everything after the first dot, so "1.2.3" fails on "2.3".
  if (dot == std::string_view::npos || !WholeNumber(text.substr(0, dot), 0, 999, major) ||
      !WholeNumber(text.substr(dot + 1), 0, 999, minor)) {
    return Fail(problem, 1, "the format version is not MAJOR.MINOR");
  }
  if (major != kMajorVersion) {
    return Fail(problem, 1,
                "format version " + std::string(text) + " is not one the door reads (1.x)");
  }
  return true;
}

bool ParseComm(std::string_view type, std::string_view parameter, BbsDevDrp& drop,
               std::string& problem) {
  if (type == "local" || type == "stdio") {
    drop.comm = type == "local" ? BbsDevDrp::Comm::kLocal : BbsDevDrp::Comm::kStdio;
    if (!parameter.empty())
      return Fail(problem, 3, "comm type " + std::string(type) + " takes no parameter");
    return true;
  }
  if (type == "socket") {
    drop.comm = BbsDevDrp::Comm::kSocket;
    int64_t fd = 0;
    if (!WholeNumber(parameter, 0, 1 << 20, fd)) return Fail(problem, 3, "no socket descriptor");
    drop.socket = int(fd);
    return true;
  }
  if (type.empty()) return Fail(problem, 2, "no comm type");
  return Fail(
      problem, 2,
      "comm type " + std::string(type) + " is not one the door serves (local, stdio, socket)");
}

// `ok` tells a failed open or read from an empty file, both of which return an empty string; the
// empty file is refused later by the parser.
std::string ReadWholeFile(terminal::Door& door, const std::string& path, bool& ok) {
  platform::Dos& dos = door.machine.dos();
  int handle = -1;
  ok = false;
  if (dos.Open(path, platform::OpenMode::kRead, handle) != 0) return {};
  // One byte beyond the limit: a file that fills the buffer comes back longer than kLargestFile,
  // which is how the caller knows it is too large without reading more.
  std::string bytes(kLargestFile + 1, '\0');
  size_t total = 0;
  for (;;) {
    size_t done = 0;
    if (dos.Read(handle, bytes.data() + total, bytes.size() - total, done) != 0) {
      dos.Close(handle);
      return {};
    }
    // A short read is not the end, only a read of nothing is. A full buffer stops the loop too.
    if (done == 0 || (total += done) == bytes.size()) break;
  }
  dos.Close(handle);
  bytes.resize(total);
  ok = true;
  return bytes;
}

// The seconds since 1970 (UTC) of the PC's clock, which keeps local time.
int64_t UtcNow(platform::Machine& machine) {
  const platform::CivilTime now = platform::ToCivil(machine.Now());
  std::tm local{};
  local.tm_year = now.year - 1900;
  local.tm_mon = now.month - 1;
  local.tm_mday = now.day;
  local.tm_hour = now.hour;
  local.tm_min = now.minute;
  local.tm_sec = now.second;
  // Leaves it to mktime to work out whether summer time applies on that date.
  local.tm_isdst = -1;
  return int64_t(std::mktime(&local));
}

}  // namespace

bool ParseBbsDevDrp(std::string_view bytes, BbsDevDrp& drop, std::string& problem) {
  const Lines file = SplitLines(bytes);
  if (!file.problem.empty()) {
    problem = file.problem;
    return false;
  }
  const std::vector<std::string_view>& line = file.lines;
  // Counts from 1, as the format and the messages do; a line that does not exist reads as empty.
  auto at = [&](size_t n) { return n <= line.size() ? line[n - 1] : std::string_view(); };
  int64_t minor = 0;
  if (line.empty()) {
    problem = "it is empty";
    return false;
  }
  // The version must come before the line count, because it decides whether more lines are
  // allowed: 20 lines are refused in 1.0 but accepted in 1.1, with the last one ignored.
  if (!ParseVersion(at(1), minor, problem)) return false;
  // A newer minor version only appends lines.
  if (line.size() < kLines || (minor == 0 && line.size() > kLines)) {
    problem = "it has " + std::to_string(line.size()) + " lines, not the 19 of its version";
    return false;
  }
  if (!ParseComm(at(2), at(3), drop, problem)) return false;
  drop.alias = std::string(at(4));
  if (drop.alias.empty()) return Fail(problem, 4, "no alias");
  for (const char c : drop.alias) {
    // The voter list and the caller's screen take code page 437; a name beyond ASCII is not
    // taken on a guess.
    if (uint8_t(c) >= 0x80 || uint8_t(c) < 0x20) {
      return Fail(problem, 4, "the alias holds characters the door cannot store (ASCII only)");
    }
  }
  // Required to be there, but not kept. Width, height, RIP, board name, access level and
  // operator's display are likewise checked and dropped.
  if (at(5).empty()) return Fail(problem, 5, "no user key");
  int64_t size = 0;
  if (!WholeNumber(at(6), 1, 65535, size)) return Fail(problem, 6, "the width is not 1 to 65535");
  if (!WholeNumber(at(7), 1, 65535, size)) return Fail(problem, 7, "the height is not 1 to 65535");
  bool rip = false;
  if (!Flag(at(8), drop.ansi)) return Fail(problem, 8, "ANSI is not Y or N");
  if (!Flag(at(9), rip)) return Fail(problem, 9, "RIP is not Y or N");
  if (!at(11).empty()) {
    int64_t deadline = 0;
    if (!ParseDeadline(at(11), deadline)) {
      return Fail(problem, 11, "the logoff deadline is not YYYY-MM-DDTHH:MM:SSZ");
    }
    drop.deadline = deadline;
  }
  const std::string_view charset = at(12);
  if (charset == "UTF-8") {
    drop.utf8 = true;
  } else if (charset == "IBM437") {
    drop.utf8 = false;
  } else {
    return Fail(problem, 12,
                charset.empty() ? "no character set"
                                : "character set " + std::string(charset) +
                                      " is not one the door speaks (IBM437, UTF-8)");
  }
  if (at(15).empty()) return Fail(problem, 15, "no board name");
  int64_t level = 0;
  if (at(17) != "sysop" && at(17) != "cosysop" && !WholeNumber(at(17), 0, INT32_MAX, level)) {
    return Fail(problem, 17, "the access level is no number, sysop or cosysop");
  }
  int64_t node = 0;
  if (!WholeNumber(at(18), 0, 65535, node)) return Fail(problem, 18, "the node is no number");
  drop.node = int(node);
  bool display = false;
  if (!Flag(at(19), display)) return Fail(problem, 19, "the operator's display is not Y or N");
  return true;
}

void ReadBbsDevDrp(terminal::Door& door, const std::string& irq_option_text,
                   const std::string& addr_option_text) {
  BeginDropFileReading(door);
  const std::string& path = door.startup.DropFilePath;
  bool read = false;
  const std::string bytes = ReadWholeFile(door, path, read);
  if (!read) EndWithDropFileMessage(door, UnreadableDropFileMessage(path));
  BbsDevDrp drop;
  std::string problem;
  if (bytes.size() > kLargestFile) problem = "it is larger than any such file";
  double minutes = kMinutesUnlimited;
  // The order matters: an oversized file is not parsed, and the deadline is looked at only after a
  // successful parse. Without one, `minutes` keeps its unlimited value.
  if (problem.empty() && ParseBbsDevDrp(bytes, drop, problem) && drop.deadline) {
    const int64_t left = *drop.deadline - UtcNow(door.machine);
    // A deadline already gone leaves no time, and never reads as no limit.
    if (left < 60) problem = "line 11: the logoff deadline has passed";
    // Rounded down to whole minutes: 150 seconds left give 2. Fewer than 60 would give 0, hence
    // the refusal above.
    minutes = double(left / 60);
  }
  if (!problem.empty()) EndWithDropFileMessage(door, "( " + path + " ): " + problem + "!");

  terminal::CallerRecord& c = door.caller;
  if (drop.comm == BbsDevDrp::Comm::kLocal) {
    c.PortSpeed = terminal::kLocalPortSpeed;
    c.CommPort = 0;
  } else {
    // The host has wired the caller the file names to COM1 before the door ran.
    c.PortSpeed = kSocketRate;
    c.CommPort = kCallerPort;
  }
  // CloseDoor compares this name with "COM0:" to decide whether there is a port to restore.
  c.PortName = c.CommPort == 0 ? "COM0:" : "COM1:";
  c.UserName = drop.alias;
  c.AnsiMode = drop.ansi ? 1 : 0;
  SplitUserName(c, OneWordName::kLastNameToo);
  FinishDropFileReading(door, irq_option_text, addr_option_text, minutes);
  SetFlaglessDefaults(c);
  // Set after the defaults so that they cannot overwrite it. Node 0 leaves the record's own value
  // alone.
  if (drop.node > 0) c.Node = float(drop.node);
}

}  // namespace electa::door
