/*
 * Reads a line-oriented file whole into memory, hands out its lines as text, name or number
 * values, and puts an updated set of lines back in the file's own shape. ReadDropFileLines drains
 * a channel through ChannelLines, which queues the lines found in each piece the runtime gives.
 * Line numbers count from 1 in whatever layout the DropFileLines holds, so a shifted file goes
 * through InStandardLayout before standard numbers fit it. RewriteDropFile makes that same
 * conversion, adds the board's remaining lines to the owned ones, undoes the shift and hands the
 * result to ReplaceDropFile.
 */
#include "door/drop_file_lines.h"

#include <algorithm>

#include "door/number_kinds.h"
#include "runtime/file_channels.h"
#include "runtime/file_commands.h"
#include "runtime/number_text.h"
#include "runtime/run_time_error.h"
#include "runtime/sequential_reader.h"
#include "runtime/text_source.h"
#include "terminal/caller_record.h"

namespace electa::door {
namespace {

using runtime::FileChannels;
using runtime::RunTimeError;

constexpr char kLineFeed = '\n';
constexpr char kBlank = ' ';

// One line's bytes for the runtime's value readers.
using runtime::TextSource;

}  // namespace

bool BlankLine(const std::string& line) {
  return line.find_first_not_of(kBlank) == std::string::npos;
}

// A sign may lead but a digit must follow: for a lone "-", i starts past last and the line is
// refused. Blanks may stand only at the ends, so " -12 " passes while "1 2" and "1.5" do not.
bool NumberLine(const std::string& line) {
  const size_t first = line.find_first_not_of(kBlank);
  if (first == std::string::npos) return false;
  const size_t last = line.find_last_not_of(kBlank);
  size_t i = first + (line[first] == '-' || line[first] == '+' ? 1 : 0);
  if (i > last) return false;
  for (; i <= last; ++i) {
    if (line[i] < '0' || line[i] > '9') return false;
  }
  return true;
}

DropFileLines InStandardLayout(const DropFileLines& file, LineShift shift) {
  DropFileLines standard = file;
  std::vector<std::string>& lines = standard.lines;
  // The extra line is numbered as in the file and the missing one as in the standard, so the extra
  // one has to go first.
  if (shift.extra >= 1 && shift.extra <= lines.size())
    lines.erase(lines.begin() + long(shift.extra - 1));
  // The missing line may be the one just past the end, hence the + 1; a number further out changes
  // nothing.
  if (shift.missing >= 1 && shift.missing <= lines.size() + 1) {
    lines.insert(lines.begin() + long(shift.missing - 1), std::string());
  }
  return standard;
}

// Only a line with a comma can be kept. SMITH, JOHN reads as SMITH, which is not the whole trimmed
// line, so the board's line stays; a quoted "A,B" differs by its quotes and stays too.
std::string KeptText(const DropFileLines& old, size_t n, const std::string& written) {
  const std::string line = old.Line(n);
  const size_t first = line.find_first_not_of(kBlank);
  if (line.find(',') == std::string::npos || first == std::string::npos) return written;
  const size_t last = line.find_last_not_of(kBlank);
  const bool whole = old.TextValue(n) == line.substr(first, last - first + 1);
  return whole ? written : line;
}

// The comma alone decides: 3,5,7 goes back whole, although NumberValue takes only the 3.
std::string KeptNumber(const DropFileLines& old, size_t n, const std::string& written) {
  return old.Line(n).find(',') == std::string::npos ? written : old.Line(n);
}

std::string ChannelLines::Next() {
  // AtEnd also fills the queue, so once it returns false there is a line at the front.
  if (AtEnd()) throw RunTimeError(runtime::error_number::kInputPastEnd);
  std::string line = std::move(pending_.front());
  pending_.pop_front();
  return line;
}

bool ChannelLines::AtEnd() {
  while (pending_.empty()) {
    if (files_.Eof(channel_)) return true;
    const std::string chunk = files_.LineInput(channel_);
    size_t start = 0;
    // The piece A LF B LF queues A and B and leaves start at the piece's length. A piece without a
    // line feed leaves start at 0, so even an empty one counts as a line.
    for (size_t lf = chunk.find(kLineFeed); lf != std::string::npos;
         lf = chunk.find(kLineFeed, start)) {
      saw_lf_only_ = true;
      pending_.push_back(chunk.substr(start, lf - start));
      start = lf + 1;
    }
    // A line feed at the end of the piece ended its last line; nothing follows it.
    if (start < chunk.size() || start == 0) pending_.push_back(chunk.substr(start));
  }
  return false;
}

std::string DropFileLines::Line(size_t n) const {
  return n >= 1 && n <= lines.size() ? lines[n - 1] : std::string();
}

std::string DropFileLines::TextValue(size_t n) const {
  const std::string line = Line(n);
  if (BlankLine(line)) return {};
  TextSource source(line);
  return runtime::ReadTextValue(source);
}

std::string DropFileLines::NameValue(size_t n) const {
  const std::string line = Line(n);
  const size_t first = line.find_first_not_of(kBlank);
  if (first == std::string::npos) return {};
  // A quoted name is the text inside its quotes, as value read takes it.
  if (line[first] == '"') return TextValue(n);
  return line.substr(first, line.find_last_not_of(kBlank) - first + 1);
}

double DropFileLines::NumberValue(size_t n) const {
  const std::string line = Line(n);
  const size_t first = line.find_first_not_of(kBlank);
  if (first == std::string::npos) return 0;
  // With no blank or comma after the number, end is npos and substr stops at the line's end. From
  // " 2400,8" the number's text is 2400.
  const size_t end = line.find_first_of(" ,", first);
  return TextNumberHeld(std::string_view(line).substr(first, end - first));
}

int FreeChannel(FileChannels& files) {
  if (const std::optional<int> channel = files.FreeChannel()) return *channel;
  throw RunTimeError(runtime::error_number::kTooManyFiles);
}

DropFileLines ReadDropFileLines(FileChannels& files, const std::string& path) {
  // Taken outside the try: when no channel is free, there is none to close.
  const int channel = FreeChannel(files);
  DropFileLines file;
  // A failed open, a file over the limit and a failed read all pass through the catch, which gives
  // the channel back before the error goes on.
  try {
    files.Open(channel, path, runtime::FileMode::kInput);
    if (files.Length(channel) > kLargestDropFile)
      throw RunTimeError(runtime::error_number::kPathFileAccessError);
    ChannelLines lines(files, channel);
    while (!lines.AtEnd())
      file.lines.push_back(lines.Next());
    // Asked only after the last line is read. One bare line feed marks the whole file, so a file
    // of mixed ends is rewritten with line feeds throughout.
    if (lines.saw_lf_only()) file.line_end = LineEnd::kLf;
  } catch (const RunTimeError&) {
    files.Close(channel);
    throw;
  }
  files.Close(channel);
  return file;
}

void ReplaceDropFile(platform::Machine& machine, const std::string& path,
                     const std::vector<std::string>& lines, LineEnd line_end) {
  const char* const end = line_end == LineEnd::kLf ? "\n" : "\r\n";
  std::string contents;
  for (const std::string& line : lines) {
    contents += line;
    contents += end;
  }
  // The file is the board's: written where it is, whatever its links, owner and mode, and
  // whole in one write, so the board never finds half of one.
  runtime::RewriteFile(machine, path, contents);
}

void RewriteDropFile(platform::Machine& machine, const std::string& path, const DropFileLines& old,
                     std::vector<std::string> lines, LineShift shift) {
  // The owned lines are numbered by the standard layout, so the old ones must be too before they
  // are joined. With 30 owned lines and 52 old ones, 31 to 52 are added.
  const DropFileLines standard = InStandardLayout(old, shift);
  for (size_t n = lines.size() + 1; n <= standard.count(); ++n)
    lines.push_back(standard.Line(n));
  // Back in the board's own shape.
  if (shift.extra >= 1) {
    // The position is held at the end of the list, since an insert beyond it would be undefined.
    lines.insert(lines.begin() + long(std::min(shift.extra - 1, lines.size())),
                 old.Line(shift.extra));
  }
  if (shift.missing >= 1 && shift.missing <= lines.size()) {
    lines.erase(lines.begin() + long(shift.missing - 1));
  }
  // With 30 owned lines and an old file of 20, the last 10 are dropped.
  if (lines.size() > old.count()) lines.resize(old.count());
  ReplaceDropFile(machine, path, lines, old.line_end);
}

std::string NumberForm(int32_t value) {
  return runtime::Str(value) + ' ';
}

std::string NumberForm(float value) {
  return runtime::Str(value) + ' ';
}

std::string NumberForm(double value) {
  return runtime::Str(value) + ' ';
}

// The flag must equal kFlagOn exactly: 1 gives "N" just as 0 does.
std::string YesNo(float flag) {
  return flag == terminal::kFlagOn ? "Y" : "N";
}

}  // namespace electa::door
