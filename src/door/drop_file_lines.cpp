#include "door/drop_file_lines.h"

#include "door/number_kinds.h"
#include "platform/dos_path.h"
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

bool Blank(const std::string& line) {
  return line.find_first_not_of(kBlank) == std::string::npos;
}

}  // namespace

std::string ChannelLines::Next() {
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
  if (Blank(line)) return {};
  TextSource source(line);
  return runtime::ReadTextValue(source);
}

double DropFileLines::NumberValue(size_t n) const {
  const std::string line = Line(n);
  const size_t first = line.find_first_not_of(kBlank);
  if (first == std::string::npos) return 0;
  const size_t end = line.find_first_of(" ,", first);
  return TextNumberHeld(std::string_view(line).substr(first, end - first));
}

int FreeChannel(FileChannels& files) {
  if (const std::optional<int> channel = files.FreeChannel()) return *channel;
  throw RunTimeError(runtime::error_number::kTooManyFiles);
}

DropFileLines ReadDropFileLines(FileChannels& files, const std::string& path) {
  const int channel = FreeChannel(files);
  DropFileLines file;
  try {
    files.Open(channel, path, runtime::FileMode::kInput);
    ChannelLines lines(files, channel);
    while (!lines.AtEnd())
      file.lines.push_back(lines.Next());
    if (lines.saw_lf_only()) file.line_end = LineEnd::kLf;
  } catch (const RunTimeError&) {
    files.Close(channel);
    throw;
  }
  files.Close(channel);
  return file;
}

std::string TemporaryNameBeside(const std::string& path) {
  const size_t folder_end = path.find_last_of("\\/:");
  const size_t name_start = folder_end == std::string::npos ? 0 : folder_end + 1;
  const size_t dot = path.find('.', name_start);
  const std::string stem = path.substr(0, dot);
  // A drop file that is itself called *.$$$ must not be written over before it is renamed.
  const std::string extension =
      dot != std::string::npos && platform::EqualIgnoringCase(path.substr(dot), ".$$$") ? ".$$1"
                                                                                        : ".$$$";
  return stem + extension;
}

void ReplaceDropFile(platform::Machine& machine, FileChannels& files, const std::string& path,
                     const std::vector<std::string>& lines, LineEnd line_end) {
  const char* const end = line_end == LineEnd::kLf ? "\n" : "\r\n";
  std::string contents;
  for (const std::string& line : lines) {
    contents += line;
    contents += end;
  }
  const std::string temporary = TemporaryNameBeside(path);
  const int channel = FreeChannel(files);
  try {
    files.Open(channel, temporary, runtime::FileMode::kOutput);
    files.Print(channel, contents);
    files.Commit(channel);  // on the disk before it takes the drop file's place
    files.Close(channel);
    runtime::RenameFile(machine, temporary, path);
  } catch (const RunTimeError&) {
    files.Close(channel);
    try {
      runtime::DeleteFile(machine, temporary);
    } catch (const RunTimeError&) {
      // Never created: nothing to remove.
    }
    throw;
  }
}

void RewriteDropFile(platform::Machine& machine, FileChannels& files, const std::string& path,
                     const DropFileLines& old, std::vector<std::string> lines) {
  const size_t owned = lines.size();
  for (size_t n = owned + 1; n <= old.count(); ++n)
    lines.push_back(old.Line(n));
  ReplaceDropFile(machine, files, path, lines, old.line_end);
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

std::string YesNo(float flag) {
  return flag == terminal::kFlagOn ? "Y" : "N";
}

}  // namespace electa::door
