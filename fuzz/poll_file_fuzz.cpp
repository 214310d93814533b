// A sysop's poll file, any bytes, with any art beside it. A file is taken whole or refused
// with one line naming the file, the line and the reason; a poll taken has 2 to 9 choices
// keyed 1 on, texts the door can show within their widths, and a standing and bulletin that
// fit the screen.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "host/poll_file.h"
#include "poll/bulletin.h"
#include "poll/poll_definition.h"

namespace {

using electa::fuzz::Check;
using electa::fuzz::FuzzInput;
namespace host = electa::host;
namespace poll = electa::poll;

constexpr const char* kPath = "fuzz.poll";

bool Showable(const std::string& text) {
  for (const char c : text) {
    if (uint8_t(c) < 32 || c == 127 || c == '@') return false;
  }
  return true;
}

// A line's width on the screen: ANSI sequences and @X codes take none.
size_t Visible(std::string line) {
  for (size_t at; (at = line.find('\x1B')) != std::string::npos;)
    line.erase(at, line.find('m', at) - at + 1);
  for (size_t at; (at = line.find("@X")) != std::string::npos;)
    line.erase(at, 4);
  return line.size();
}

void CheckPoll(const poll::Poll& p, const std::string& bytes) {
  Check(p.own, "a poll file's poll is its own");
  Check(p.choices.size() >= 2 && p.choices.size() <= size_t(poll::kMostChoices),
        "a poll has 2 to 9 choices");
  Check(p.title_after_board_name.starts_with(' ') &&
            p.title_after_board_name.size() <= host::kWidestTitle + 1,
        "the title follows the board's name and fits");
  Check(p.question.size() <= host::kWidestQuestion, "the question fits");
  Check(p.ballot_prompt.ends_with(' ') && p.ballot_prompt.size() <= host::kWidestPrompt + 1,
        "the prompt fits with a blank before the answer");
  Check(Showable(p.title_after_board_name) && Showable(p.question) && Showable(p.ballot_prompt),
        "texts hold only what the door shows as it is");
  for (size_t i = 0; i < p.choices.size(); ++i) {
    const poll::Choice& c = p.choices[i];
    Check(c.key == char('1' + i), "the ballot key is the choice's position");
    Check(!c.name.empty() && c.name.size() <= host::kWidestChoice && Showable(c.name),
          "a choice's name fits and shows as it is");
    Check(c.results_name == c.name && c.ballot_name.size() == c.name.size(),
          "the results line names it as written, the ballot as long");
  }
  for (const std::string& line : p.art)
    Check(line.find('@') == std::string::npos && line.find('\n') == std::string::npos,
          "art lines hold no codes and no line ends");
  Check(p.closes == 0 || (p.closes >= 19800101 && p.closes <= 99991231), "a closing day");

  // Counts from the input's bytes: the standing and the bulletin fit the screen.
  poll::Counts counts;
  for (size_t i = 0; i < p.choices.size(); ++i)
    counts.push_back(float(i < bytes.size() ? uint8_t(bytes[i]) : 0));
  const float total = poll::TotalVotes(counts);
  for (const std::string& line : poll::ResultsLines(p, poll::PercentsShown(counts, total), total))
    Check(Visible(line) <= poll::kResultsWidth, "a results line fits the screen");
  const std::string bulletin = poll::BulletinText(p, "Board", counts, false);
  for (size_t start = 0, end; (end = bulletin.find("\r\n", start)) != std::string::npos;
       start = end + 2) {
    if (start == 0) continue;  // the title line carries the board's name
    Check(Visible(bulletin.substr(start, end - start)) < 80, "a bulletin line fits the screen");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput input(data, size);
  // The first byte says where the art begins; the art is the rest after the cut.
  const uint8_t split = input.TakeByte();
  const std::string rest = input.Rest();
  const size_t at = size_t(split) * rest.size() / 255;
  const std::string file = rest.substr(0, at);
  const std::string art = rest.substr(at);
  int art_reads = 0;
  const host::FileReader read = [&](const std::string& path, size_t largest,
                                    std::string_view) -> host::Result<std::string> {
    ++art_reads;
    if (path.find("missing") != std::string::npos) {
      return host::Error{path + ": No such file or directory"};
    }
    return art.substr(0, largest);
  };

  const host::Result<poll::Poll> taken = host::ParsePollFile(kPath, file, read);
  Check(art_reads <= 1, "the art is read once at most");
  if (!taken.ok()) {
    const std::string& error = taken.message();
    Check(error.starts_with(std::string(kPath) + ":"), "a refusal names the file");
    Check(error.find('\n') == std::string::npos, "a refusal is one line");
    const size_t colon = error.find(':', std::string(kPath).size() + 1);
    Check(colon != std::string::npos, "a refusal names the line");
    const std::string line =
        error.substr(std::string(kPath).size() + 1, colon - std::string(kPath).size() - 1);
    Check(!line.empty() && line.find_first_not_of("0123456789") == std::string::npos,
          "the line is a number");
    return 0;
  }
  const poll::Poll& p = *taken;
  CheckPoll(p, art);
  const host::Result<poll::Poll> again = host::ParsePollFile(kPath, file, read);
  Check(again.ok() && again->choices.size() == p.choices.size() && again->question == p.question,
        "the same file reads the same");
  return 0;
}
