// Filling the caller record at start-up: the reader that BbsType names (or the local log-on),
// and the frame every reader runs around its own field map.
#pragma once

#include <string>

#include "door/drop_file_lines.h"

namespace electa::terminal {
struct CallerRecord;
struct Door;
}  // namespace electa::terminal

namespace electa::door {

// The reader of BbsType's row of the drop-file kinds (the local log-on for "LOCAL"), given
// IrqOptionText and AddrOptionText.
void ReadDropFile(terminal::Door& door);

// The frame, first part: StartCallerRecord, and the drop file must be there; when it is not,
// "Could not find ( DropFilePath )!" and the end of a start-up that cannot go on.
void BeginDropFileReading(terminal::Door& door);
// What every caller record starts with, the local log-on's too: DataBits 8 and SysopName.
void StartCallerRecord(terminal::Door& door);

// The drop file's lines; a file that exists but cannot be read ends the program as a
// missing one does, with "Could not read ( DropFilePath )!".
DropFileLines ReadDropFileLinesOrEnd(terminal::Door& door);

// How a reader derives the first and last name from UserName when it has no blank.
enum class OneWordName {
  kLastNameEmpty,  // PCBOARD.SYS: LastName stays as it is
  kLastNameToo,    // DOOR.SYS, CALLINFO.BBS: LastName is the one word as well
};
// FirstName is the text before the first blank, LastName all after it.
void SplitUserName(terminal::CallerRecord& caller, OneWordName one_word);

// A name that is something more than blanks and quotes.
bool NamesSomeone(const std::string& user_name);
// "( path ) names no caller!"
std::string NoCallerMessage(const std::string& path);

// The frame, last part: a drop file's name that NamesSomeone refuses ends the door as a file
// that names no caller does; the port opened unless the call is local, LogoffTime from the
// minutes the drop file grants, MinutesLeft, StartTime and CurrentForeground 7.
void FinishDropFileReading(terminal::Door& door, const std::string& irq_option_text,
                           const std::string& addr_option_text, double minutes_granted);

// What a reader takes of a line file, in the standard layout: its lines, and the lines of
// the caller's name and of the minutes left.
struct LineFileNeeds {
  size_t lines;
  size_t name_line;
  size_t minutes_line;
};
// The minutes a line file grants: `minutes` as read, or 60 when the file ends before their
// line. A file that ends before the last line its reader takes is served all the same, and
// whoever started the door gets one notice naming the file and what it lacks, with `more`
// (other things missing) when that is not empty; a file that ends before the caller's name
// names nobody to serve and ends the door with "( DropFilePath ) names no caller!".
double CheckLineFile(terminal::Door& door, const DropFileLines& file, LineFileNeeds needs,
                     double minutes, const std::string& more = {});

// For a drop file that holds no board flags and no node: page bell and caller alarm off,
// node 1.
void SetFlaglessDefaults(terminal::CallerRecord& caller);

// The minute of the day at which a grant made at `minute_of_day` runs out. A minute of the
// day cannot hold a whole day or more: a larger grant (32767 often means "unlimited") is held
// at 1439 minutes, so the log-off minute never wraps round onto the minute of the log-on and
// ends the call at once. A grant below 0 is none at all.
float LogoffMinute(int minute_of_day, double minutes_granted);

}  // namespace electa::door
