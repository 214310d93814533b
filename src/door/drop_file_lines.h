// The lines of a line-oriented drop file (DOOR.SYS, CALLINFO.BBS, DORINFO) and of the door's
// configuration file: read over a runtime file channel, taken apart by line read and value
// read, and written back whole.
//
// The runtime's line input ends a line only at a carriage return, as the door's language
// always did (the poll's voter list relies on it). Boards and editors on Linux often end
// lines with a line feed alone, so the lines it gives are split once more at line feeds:
// CR LF and LF-only files read alike, and a file is written back in the line ends it had.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace electa::platform {
class Machine;
}
namespace electa::runtime {
class FileChannels;
}

namespace electa::door {

enum class LineEnd { kCrLf, kLf };

// Successive lines of a file open for input on a channel.
class ChannelLines {
 public:
  ChannelLines(runtime::FileChannels& files, int channel) : files_(files), channel_(channel) {}

  // The next line without its line end; error 62 (input past end of file) when there is none.
  std::string Next();
  bool AtEnd();
  // Some line so far ended in a line feed alone.
  bool saw_lf_only() const { return saw_lf_only_; }

 private:
  runtime::FileChannels& files_;
  int channel_;
  std::deque<std::string> pending_;
  bool saw_lf_only_ = false;
};

// A whole line file as read.
struct DropFileLines {
  std::vector<std::string> lines;
  LineEnd line_end = LineEnd::kCrLf;

  size_t count() const { return lines.size(); }
  // Line n, counted from 1, as line read. A line the file does not have reads as empty, so a
  // short file gives 0 or empty texts for what it lacks instead of stopping the door.
  std::string Line(size_t n) const;
  // Value read of line n: a quoted text up to its closing quote, else the text up to a comma
  // or the line end with its blanks trimmed. What follows the value on its line is dropped.
  std::string TextValue(size_t n) const;
  // Value read of a number: up to a blank, a comma or the line end, by the numeric-text rule.
  double NumberValue(size_t n) const;
  // A name on line n: the whole line without the blanks at its ends, or the text inside its
  // quotes when it begins with one. A comma belongs to the name ("SMITH, JOHN"), so one
  // person is one voter whichever kind of file the board writes.
  std::string NameValue(size_t n) const;
};

// How a board's line file departs from the standard layout by one line, which moves every
// later line: a line of the standard the file leaves out, or a line of the file the standard
// does not have.
struct LineShift {
  size_t missing = 0;  // the standard's number of the line the file lacks; 0 for none
  size_t extra = 0;    // the file's number of the line the standard lacks; 0 for none
};

// The file's lines in the standard layout: an empty line where the missing one belongs, the
// extra one left out.
DropFileLines InStandardLayout(const DropFileLines& file, LineShift shift);

// A line of only blanks, or none at all.
bool BlankLine(const std::string& line);
// A line that holds a whole number and nothing else but blanks.
bool NumberLine(const std::string& line);

// The first file channel nobody holds; error 67 (too many files) when all are taken.
int FreeChannel(runtime::FileChannels& files);

// No real board writes a line file this long: a longer one is not read.
constexpr int64_t kLargestDropFile = 64 * 1024;

// Every line of the named file; a run-time error when it cannot be opened or read, or is
// longer than kLargestDropFile.
DropFileLines ReadDropFileLines(runtime::FileChannels& files, const std::string& path);

// Rewrites the file in place with the lines, each ended as `line_end` says: the new text is
// made whole first and goes to the file in one write, then to the disk. The file stays the
// board's: the one a link names, with its owner and mode; a file the door may not write is
// not touched. On a failure the run-time error is passed on.
void ReplaceDropFile(platform::Machine& machine, const std::string& path,
                     const std::vector<std::string>& lines, LineEnd line_end);

// ReplaceDropFile for a line file the door has read as `old`: `lines` are the lines it owns,
// from line 1 of the standard layout, and every line of `old` after as many as those is the
// board's and goes back as it stood, in the line ends `old` had. The file keeps its own shape
// (`shift`) and never gets more lines than it had: a file cut short stays as short.
void RewriteDropFile(platform::Machine& machine, const std::string& path, const DropFileLines& old,
                     std::vector<std::string> lines, LineShift shift = {});

// What goes back on line n, which the door copies without changing its meaning: `written`,
// the line's value in the form the door writes it, unless the board's line holds more than the
// value read took (a list of numbers after a comma, a quoted text with a comma in it); then
// the board's line, whole.
std::string KeptText(const DropFileLines& old, size_t n, const std::string& written);
std::string KeptNumber(const DropFileLines& old, size_t n, const std::string& written);

// The forms of a written line: a number as the runtime writes it, with one blank after it
// (" 2400 ", "-1 "); a flag as "Y" when on (-1), else "N".
std::string NumberForm(int32_t value);
std::string NumberForm(float value);
std::string NumberForm(double value);
std::string YesNo(float flag);

}  // namespace electa::door
