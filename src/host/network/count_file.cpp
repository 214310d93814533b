/*
 * Writes a board's count as signed text and reads such text back under strict rules. CountFileText
 * builds the lines in a fixed order and signs all of them before adding the signature line;
 * ParseCountFile walks the same order and hands back the exact bytes above that line. It decodes
 * the signature but does not verify it, which is left to the caller with signed_part. Numbers,
 * times and addresses are accepted only in the spelling the writer gives them. PollIdentity
 * supplies the digest for the poll line, and the file name functions work on names alone.
 */
#include "host/network/count_file.h"

#include <sodium.h>

#include <charconv>
#include <ctime>

namespace electa::host::network {
namespace {

constexpr std::string_view kFirstLine = "electa count 1";
constexpr std::string_view kExtension = ".ecn";
constexpr size_t kPollIdentityBytes = 32;

// sodium_bin2hex writes a closing NUL, so the buffer has one byte more than the digits and loses
// it again at the end.
std::string Hex(const uint8_t* bytes, size_t size) {
  std::string text(size * 2 + 1, '\0');
  sodium_bin2hex(text.data(), text.size(), bytes, size);
  text.pop_back();
  return text;
}

// Takes decimal digits only, without sign, blank or leading zero, so each number has one spelling:
// "0" passes, "07" does not. Twenty digits are as many as a uint64_t can need, and from_chars
// reports the ones that still overflow. `out` may be changed even when the answer is false.
bool Unsigned(std::string_view text, uint64_t most, uint64_t& out) {
  if (text.empty() || text.size() > 20 || (text.size() > 1 && text[0] == '0')) return false;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
  }
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size() && out <= most;
}

// "2027-01-04T23:40:34Z" and nothing else.
bool ParseTime(std::string_view text, int64_t& out) {
  if (text.size() != 20 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' ||
      text[16] != ':' || text[19] != 'Z')
    return false;
  int parts[6];
  const size_t starts[6] = {0, 5, 8, 11, 14, 17}, lengths[6] = {4, 2, 2, 2, 2, 2};
  for (int p = 0; p < 6; ++p) {
    parts[p] = 0;
    for (size_t k = 0; k < lengths[p]; ++k) {
      const char d = text[starts[p] + k];
      if (d < '0' || d > '9') return false;
      parts[p] = parts[p] * 10 + (d - '0');
    }
  }
  std::tm tm{};
  tm.tm_year = parts[0] - 1900;
  tm.tm_mon = parts[1] - 1;
  tm.tm_mday = parts[2];
  tm.tm_hour = parts[3];
  tm.tm_min = parts[4];
  tm.tm_sec = parts[5];
  if (parts[0] < 1970 || parts[1] < 1 || parts[1] > 12 || parts[2] < 1 || parts[2] > 31 ||
      parts[3] > 23 || parts[4] > 59 || parts[5] > 59)
    return false;
  out = int64_t(timegm(&tm));
  // timegm carries an impossible day over: 2027-02-30 becomes March 2, whose text differs from
  // what was read.
  return TimeText(out) == text;  // a day that is no day (February 30) comes back otherwise
}

}  // namespace

// The order of the choices counts as well as their texts, so the same choices in another order
// give another identity. The texts "ab" and "c" go in as "2:ab1:c", while "a" and "bc" go in as
// "1:a2:bc".
std::string PollIdentity(const poll::Poll& poll) {
  crypto_generichash_state state;
  crypto_generichash_init(&state, nullptr, 0, kPollIdentityBytes);
  auto add = [&](const std::string& text) {
    // Each text with its length before it, so that no two polls' texts run together alike.
    const std::string length = std::to_string(text.size()) + ":";
    crypto_generichash_update(&state, reinterpret_cast<const uint8_t*>(length.data()),
                              length.size());
    crypto_generichash_update(&state, reinterpret_cast<const uint8_t*>(text.data()), text.size());
  };
  add(poll.question);
  for (const poll::Choice& choice : poll.choices)
    add(choice.name);
  uint8_t digest[kPollIdentityBytes];
  crypto_generichash_final(&state, digest, sizeof digest);
  return Hex(digest, sizeof digest);
}

std::string TimeText(int64_t time) {
  const std::time_t t = std::time_t(time);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return text;
}

std::string CountFileText(const BoardCount& count, const SecretKey& key) {
  std::string text = std::string(kFirstLine) + "\n";
  text += "network = " + count.network + "\n";
  text += "poll = " + count.poll + "\n";
  text += "board = " + AddressText(count.board) + "\n";
  text += "sequence = " + std::to_string(count.sequence) + "\n";
  text += "time = " + TimeText(count.time) + "\n";
  text += "counts =";
  for (const uint64_t c : count.counts)
    text += " " + std::to_string(c);
  text += "\n";
  // The signature covers the text up to and including the line end after the counts. A change to
  // the wording or spacing of any line above has to be made in ParseCountFile too.
  const Signature signature = key.Sign(text);
  return text + "signature = " + Hex(signature.data(), signature.size()) + "\n";
}

Result<ParsedCountFile> ParseCountFile(std::string_view bytes) {
  if (bytes.size() > kLargestCountFile) {
    return Error{"larger than a count file can be (" + std::to_string(bytes.size()) + " bytes)"};
  }
  ParsedCountFile parsed;
  BoardCount& count = parsed.count;
  static constexpr std::string_view kKeys[] = {"network", "poll",   "board",    "sequence",
                                               "time",    "counts", "signature"};
  std::string_view rest = bytes;
  auto next_line = [&](std::string_view& line) {
    const size_t end = rest.find('\n');
    // A line without its LF is no line, so a file cut off in its last line is refused.
    if (end == std::string_view::npos) return false;
    line = rest.substr(0, end);
    rest.remove_prefix(end + 1);
    return true;
  };
  std::string_view line;
  if (!next_line(line) || line != kFirstLine) return Error{"is no count file"};
  for (const std::string_view key : kKeys) {
    // Where the line about to be read begins; at the signature line this is the length of the
    // signed bytes.
    const size_t signed_end = bytes.size() - rest.size();
    if (!next_line(line) || !line.starts_with(key) || !line.substr(key.size()).starts_with(" = ")) {
      return Error{"is no count file: line " + std::string(key) + " = is missing"};
    }
    const std::string_view value = line.substr(key.size() + 3);
    auto bad = [&] { return Error{"is no count file: " + std::string(key) + " is not one"}; };
    if (key == "network") {
      if (value.empty() || value.size() > 32) return bad();
      count.network = std::string(value);
    } else if (key == "poll") {
      if (value.size() != kPollIdentityBytes * 2 ||
          value.find_first_not_of("0123456789abcdef") != std::string_view::npos)
        return bad();
      count.poll = std::string(value);
    } else if (key == "board") {
      const std::optional<FtnAddress> board = ParseFtnAddress(value);
      // Writing the address back refuses other spellings of it: 21:1/100.0 would come back as
      // 21:1/100.
      if (!board || AddressText(*board) != value) return bad();
      count.board = *board;
    } else if (key == "sequence") {
      // Half the range keeps a sequence within what an int64_t can hold; zero is refused.
      if (!Unsigned(value, UINT64_MAX / 2, count.sequence) || count.sequence == 0) return bad();
    } else if (key == "time") {
      if (!ParseTime(value, count.time)) return bad();
    } else if (key == "counts") {
      // Whole numbers, one blank between them.
      std::string_view numbers = value;
      for (;;) {
        const size_t blank = numbers.find(' ');
        uint64_t n = 0;
        // With no blank left, substr takes the rest as the last number. Two blanks in a row, or
        // one at the end, leave an empty number, which Unsigned refuses.
        if (!Unsigned(numbers.substr(0, blank), kMostVotes, n)) return bad();
        if (count.counts.size() == size_t(poll::kMostChoices)) return bad();
        count.counts.push_back(n);
        if (blank == std::string_view::npos) break;
        numbers.remove_prefix(blank + 1);
      }
    } else {
      parsed.signed_part = std::string(bytes.substr(0, signed_end));
      size_t length = 0;
      const char* end = nullptr;
      // Because `end` is passed, sodium_hex2bin stops at a character that is no hex digit without
      // failing, so the decoded length has to be checked as well.
      if (value.size() != parsed.signature.size() * 2 ||
          sodium_hex2bin(parsed.signature.data(), parsed.signature.size(), value.data(),
                         value.size(), nullptr, &length, &end) != 0 ||
          length != parsed.signature.size()) {
        return bad();
      }
    }
  }
  if (!rest.empty()) return Error{"is no count file: something follows its signature"};
  return parsed;
}

// Board 21:1/100 with sequence 1767571234 in network FSX2027 gives
// FSX2027_21-1-100_1767571234.ecn.
std::string CountFileName(const std::string& network, const FtnAddress& b, uint64_t sequence) {
  std::string name = network + "_" + std::to_string(b.zone) + "-" + std::to_string(b.net) + "-" +
                     std::to_string(b.node);
  if (b.point != 0) name += "-" + std::to_string(b.point);
  return name + "_" + std::to_string(sequence) + std::string(kExtension);
}

bool IsCountFileName(const std::string& network, std::string_view name) {
  // The size test comes first: it asks for at least one character between the underscore and the
  // extension, and keeps the index into `name` in range.
  return name.size() > network.size() + 1 + kExtension.size() && name.starts_with(network) &&
         name[network.size()] == '_' && name.ends_with(kExtension);
}

}  // namespace electa::host::network
