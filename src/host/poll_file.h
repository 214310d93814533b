// A sysop's poll file: the door's question, choices and art in place of its own poll.
//
//   # A line whose first character (blanks aside) is # is a comment; blank lines are skipped.
//   title    = Pizza Poll
//   question = Which pizza should the next meeting have?
//   prompt   = Your choice:
//   choice   = Margherita
//   choice   = Funghi
//   closes   = 2027-03-31
//   art      = pizza.ans
//
// Blanks around keys and values go; the prompt gets one blank after it. There are 2 to 9
// choices, in ballot order (keys 1 to 9). From the day `closes` names on there is no ballot;
// `art` is ANSI art in code page 437, found beside the poll file, shown to ANSI callers in
// place of the door's own. The file is UTF-8; every text is turned into code page 437 here,
// and a character the PC cannot show is refused, as is anything else the door could not use,
// with the file, the line and the reason. Nothing of it reaches the door until all is good.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "host/status.h"
#include "poll/poll_definition.h"

namespace electa::host {

// The widest each text may be, in columns: the title leaves room for the board's name before
// it, the prompt for the key typed after it, a choice for its key on the ballot and for its
// count, percentage and bar in the bulletin.
constexpr size_t kWidestTitle = 60;
constexpr size_t kWidestQuestion = 79;
constexpr size_t kWidestPrompt = 78;
constexpr size_t kWidestChoice = 40;
// Larger files are no poll file or no art a door shows.
constexpr size_t kLargestPollFile = 64 * 1024;
constexpr size_t kLargestArtFile = 1024 * 1024;

// Reads a whole regular file of at most `largest` bytes, of the kind `what` names, as
// base::ReadWholeFile() does; a failure reads "PATH: reason".
using FileReader = std::function<Result<std::string>(const std::string& path, size_t largest,
                                                     std::string_view what)>;
// How a poll file and its art are read from the disk: whole, one folder at a time, another
// user's link refused (base::ReadWholeWalkedFile()).
Result<std::string> ReadPollFileBytes(const std::string& path, size_t largest,
                                      std::string_view what);

// The poll from the file's bytes; `path` names it in messages, and an art file named in it
// is found beside it and read through `read`. A failure reads "PATH:LINE: reason".
Result<poll::Poll> ParsePollFile(const std::string& path, std::string_view bytes,
                                 const FileReader& read);
// The same from the file on the disk.
Result<poll::Poll> ReadPollFile(const std::string& path);

// The picture of an ANSI art file: the bytes before its end-of-file mark and SAUCE record,
// cut into lines (CR LF or LF ends one).
std::vector<std::string> ArtLines(std::string_view bytes);

}  // namespace electa::host
