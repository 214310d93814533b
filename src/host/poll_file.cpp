/*
 * Turns a poll file into a poll::Poll, or into one error with the reason. ReadPollFile loads the
 * bytes and hands them to ParsePollFile, which takes them line by line, converts each value to
 * code page 437 and stores it by its key. An art line makes it read a second file through the
 * given reader and cut that up with ArtLines. The first fault ends the parse, and required keys
 * are checked after the last line, so a caller gets a whole poll or none.
 */
#include "host/poll_file.h"

#include <algorithm>
#include <cstdio>

#include "base/folder_walk.h"
#include "base/regular_file.h"
#include "base/utf8.h"
#include "base/whole_file.h"
#include "host/cp437.h"
#include "host/settings_lines.h"
#include "platform/dos_path.h"
#include "platform/machine_time.h"

namespace electa::host {
namespace {

constexpr std::string_view kSauceId = "SAUCE00";
constexpr size_t kSauceSize = 128;
constexpr size_t kCommentLineSize = 64;
constexpr char kEndOfFile = '\x1A';

std::string_view Trimmed(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The UTF-8 text in code page 437, or why not.
Result<std::string> ToCp437(std::string_view utf8) {
  std::string cp437;
  for (size_t i = 0; i < utf8.size();) {
    char32_t c = 0;
    size_t length = 0;
    if (!base::DecodeCharacter(utf8.substr(i), c, length)) return Error{"not UTF-8 text"};
    uint8_t byte = 0;
    // A mapping alone is not enough: a character whose code page 437 byte is below 0x20 or is 0x7F
    // would go out as a control byte, so it is refused too.
    if (c < 0x20 || c == 0x7F || !Cp437FromUnicode(c, byte) || byte < 0x20 || byte == 0x7F) {
      if (c < 0x20 || c == 0x7F) return Error{"a control character cannot be shown"};
      // A C1 control is shown by its number: raw, a terminal would obey it.
      if (c >= 0x80 && c <= 0x9F) {
        char number[8];
        std::snprintf(number, sizeof number, "U+%04X", unsigned(c));
        return Error{"a control character (" + std::string(number) + ") cannot be shown"};
      }
      return Error{"the character " + std::string(utf8.substr(i, length)) +
                   " cannot be shown in code page 437"};
    }
    if (byte == '@') {
      return Error{"an @ would be read as a colour code or a macro"};
    }
    cp437 += char(byte);
    i += length;
  }
  return cp437;
}

// YYYY-MM-DD, a real day; year * 10000 + month * 100 + day.
bool ParseDate(std::string_view text, int& date) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
  int parts[3] = {0, 0, 0};
  const size_t starts[3] = {0, 5, 8}, lengths[3] = {4, 2, 2};
  for (int p = 0; p < 3; ++p) {
    for (size_t k = 0; k < lengths[p]; ++k) {
      const char d = text[starts[p] + k];
      if (d < '0' || d > '9') return false;
      parts[p] = parts[p] * 10 + (d - '0');
    }
  }
  const int year = parts[0], month = parts[1], day = parts[2];
  if (year < 1980 || !platform::RealDay(year, month, day)) return false;
  // 2027-03-31 becomes 20270331, so a later day is a larger number and dates compare as plain
  // ints. The caller's date is left alone unless the checks above pass.
  date = year * 10000 + month * 100 + day;
  return true;
}

// The ballot's form of a name: in capitals, the accented letters that code page 437 has in
// both cases among them.
std::string Capitals(const std::string& cp437) {
  static constexpr struct {
    char lower, upper;
  } kPairs[] = {{'\x87', '\x80'}, {'\x81', '\x9A'}, {'\x82', '\x90'}, {'\x84', '\x8E'},
                {'\x86', '\x8F'}, {'\x91', '\x92'}, {'\x94', '\x99'}, {'\xA4', '\xA5'}};
  std::string text = platform::UpperAscii(cp437);
  for (char& c : text) {
    for (const auto& pair : kPairs) {
      // No upper byte in the table is also a lower one, so a letter is not changed twice: 0x82 (é)
      // becomes 0x90 (É) and stays.
      if (c == pair.lower) c = pair.upper;
    }
  }
  return text;
}

// Keeps the slash, so a name can be appended directly: polls/pizza.txt gives polls/, and a bare
// pizza.txt gives an empty string, which leaves the name relative to the current folder.
std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace

std::vector<std::string> ArtLines(std::string_view bytes) {
  if (bytes.size() >= kSauceSize && bytes.substr(bytes.size() - kSauceSize, 7) == kSauceId) {
    // Read before the record is cut off, and as unsigned, so counts above 127 stay positive. With
    // 2 comments the block in front of the record is 5 + 2 * 64 = 133 bytes; it goes only if it
    // begins with COMNT, so a wrong count does not eat into the picture.
    const uint8_t comments = uint8_t(bytes[bytes.size() - kSauceSize + 104]);
    bytes.remove_suffix(kSauceSize);
    const size_t block = 5 + comments * kCommentLineSize;
    if (comments > 0 && bytes.size() >= block && bytes.substr(bytes.size() - block, 5) == "COMNT") {
      bytes.remove_suffix(block);
    }
  }
  // The first mark ends the picture, whatever follows it. The record is cut separately above
  // because a file may have one with no mark before it.
  if (const size_t end = bytes.find(kEndOfFile); end != std::string_view::npos)
    bytes = bytes.substr(0, end);
  std::vector<std::string> lines;
  while (!bytes.empty()) {
    const size_t end = bytes.find('\n');
    std::string_view line = bytes.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.emplace_back(line);
    // A last line without a newline still counts, while a newline at the very end adds no empty
    // line: a, CR LF, b, LF gives the two lines a and b.
    if (end == std::string_view::npos) break;
    bytes.remove_prefix(end + 1);
  }
  return lines;
}

Result<poll::Poll> ParsePollFile(const std::string& path, std::string_view bytes,
                                 const FileReader& read) {
  poll::Poll poll;
  poll.own = true;
  poll.thanks = poll::kPollFileThanks;
  poll.last_line = poll::kLastLine;
  bool seen_title = false, seen_question = false, seen_prompt = false, seen_closes = false,
       seen_art = false;
  auto fail = [&](int line, const std::string& reason) {
    return Error{path + ":" + std::to_string(line) + ": " + reason};
  };
  SettingsLines lines(bytes);
  std::string_view line;
  while (lines.Next(line)) {
    const int line_number = lines.number();
    const std::string_view text = Trimmed(line);
    if (text.empty() || text.starts_with('#')) continue;
    const size_t eq = text.find('=');
    if (eq == std::string_view::npos) return fail(line_number, "expected KEY = VALUE");
    const std::string key(Trimmed(text.substr(0, eq)));
    const std::string_view raw = Trimmed(text.substr(eq + 1));
    if (raw.empty()) return fail(line_number, key + " has no value");
    // Converted before the key is looked at, so the rules of ToCp437 hold for every value, a date
    // and an art name included. value refers into text_437 and is good for this pass of the loop
    // only.
    const Result<std::string> text_437 = ToCp437(raw);
    if (!text_437.ok()) return fail(line_number, text_437.message());
    const std::string& value = *text_437;
    auto once = [&](bool& seen) -> Status {
      if (seen) return fail(line_number, key + " is given twice");
      seen = true;
      return Status();
    };
    // One code page 437 byte is one column, so the byte count is the width: Café is 5 bytes in
    // UTF-8 but 4 here.
    auto fits = [&](size_t widest) -> Status {
      if (value.size() <= widest) return Status();
      return fail(line_number, key + " is " + std::to_string(value.size()) +
                                   " columns wide, at most " + std::to_string(widest) + " fit");
    };
    auto once_fitting = [&](bool& seen, size_t widest) -> Status {
      if (const Status s = once(seen); !s.ok()) return s;
      return fits(widest);
    };
    if (key == "title") {
      if (const Status s = once_fitting(seen_title, kWidestTitle); !s.ok()) return s.error();
      poll.title_after_board_name = " " + value;
    } else if (key == "question") {
      if (const Status s = once_fitting(seen_question, kWidestQuestion); !s.ok()) return s.error();
      poll.question = value;
    } else if (key == "prompt") {
      if (const Status s = once_fitting(seen_prompt, kWidestPrompt); !s.ok()) return s.error();
      poll.ballot_prompt = value + " ";
    } else if (key == "choice") {
      // Tested before the push, so the key made below stays a single digit: the first choice gets
      // '1' and, with 9 as the most, the last gets '9'.
      if (poll.choices.size() == size_t(poll::kMostChoices)) {
        return fail(line_number, "more than " + std::to_string(poll::kMostChoices) + " choices");
      }
      if (const Status s = fits(kWidestChoice); !s.ok()) return s.error();
      poll.choices.push_back({char('1' + poll.choices.size()), value, Capitals(value), value});
    } else if (key == "closes") {
      if (const Status s = once(seen_closes); !s.ok()) return s.error();
      if (!ParseDate(value, poll.closes)) {
        return fail(line_number, "closes is a day as YYYY-MM-DD, e.g. 2027-03-31");
      }
    } else if (key == "art") {
      if (const Status s = once(seen_art); !s.ok()) return s.error();
      // The art lies in the poll file's folder (or one below it): a name that leaves it
      // would let whoever may write the poll file show a caller any file the door may read.
      const std::string name(raw);
      if (name.starts_with('/')) {
        return fail(line_number,
                    "art names a file in the poll file's folder, not an absolute path");
      }
      // Looks at one part between slashes at a time. In a/../b the parts start at 0, 2 and 5, and
      // the second is exactly "..", so it is refused; a name such as a..b passes. After the last
      // part, at goes past the name's size and the loop ends.
      for (size_t at = 0; at <= name.size();) {
        const size_t stop = std::min(name.find('/', at), name.size());
        if (stop - at == 2 && name.compare(at, 2, "..") == 0) {
          return fail(line_number, "art names a file in the poll file's folder, not one above it");
        }
        at = stop + 1;
      }
      // The name is the raw UTF-8 value, not its code page 437 form, as the path must match the
      // bytes of the name on the disk.
      const std::string art_path = FolderOf(path) + name;
      const Result<std::string> art = read(art_path, kLargestArtFile, "art file");
      if (!art.ok()) return fail(line_number, art.message());
      poll.art = ArtLines(*art);
      poll.art_file = art_path;
      for (size_t k = 0; k < poll.art.size(); ++k) {
        // Art does not go through ToCp437, so the ban on @ is applied to it here; the message
        // gives the art's own line besides the poll file's.
        if (poll.art[k].find('@') != std::string::npos) {
          return fail(line_number, art_path + ": line " + std::to_string(k + 1) +
                                       " holds an @, which would be read as a colour code or "
                                       "a macro");
        }
      }
      if (poll.art.empty()) return fail(line_number, art_path + ": the art is empty");
    } else {
      return fail(line_number,
                  "unknown key " + key + " (title, question, prompt, choice, closes, art)");
    }
  }
  // A missing key has no line of its own, so the last line's number is reported, 0 for an empty
  // file. closes and art may be absent.
  const int last = lines.number();
  if (!seen_title) return fail(last, "no title = line");
  if (!seen_question) return fail(last, "no question = line");
  if (!seen_prompt) return fail(last, "no prompt = line");
  if (poll.choices.size() < 2) {
    return fail(last, "a poll has 2 to " + std::to_string(poll::kMostChoices) +
                          " choices, this one " + std::to_string(poll.choices.size()));
  }
  return poll;
}

Result<std::string> ReadPollFileBytes(const std::string& path, size_t largest,
                                      std::string_view what) {
  return base::ReadWholeWalkedFile(path, largest, what);
}

Result<poll::Poll> ReadPollFile(const std::string& path) {
  const Result<std::string> bytes = ReadPollFileBytes(path, kLargestPollFile, "poll file");
  if (!bytes.ok()) return bytes.error();
  // The same reader serves for the art, so both files are read under the same rules, each with its
  // own size limit.
  return ParsePollFile(path, *bytes, ReadPollFileBytes);
}

}  // namespace electa::host
