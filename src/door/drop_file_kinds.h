// The kinds of drop file the door serves, one row each: the BbsType it goes by, the name of
// the drop file that implies it, the door option that chooses it, its reader and its writer.
// Start-up settles BbsType from the name and the options, then runs the row's reader; the
// door's end runs the row's writer. A new kind is one row here and its own reader and writer.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace electa::terminal {
struct Door;
}

namespace electa::door {

// Fills the caller record from the drop file (or, for a local call, from the keyboard) and
// opens the port; the two texts are IrqOptionText and AddrOptionText, for OpenCommPort.
using DropFileReader = void (*)(terminal::Door& door, const std::string& irq_option_text,
                                const std::string& addr_option_text);
// Brings the drop file up to date from the caller record at the door's end.
using DropFileWriter = void (*)(terminal::Door& door);

enum class NameMatch {
  kNone,      // no name implies the kind
  kAtEnd,     // the drop file's path ends in `name`
  kAnywhere,  // `name` stands anywhere in the path; this outranks a match at the end
};

struct DropFileKind {
  std::string_view bbs_type;
  std::string_view name;  // in capitals; the name as written is matched without regard to case
  NameMatch name_match;
  std::string_view option;  // empty: no option chooses it
  DropFileReader read;
  DropFileWriter write;  // null: nothing is written back
  // What the door option means, for --help and the refusal of a file of no kind; for a kind
  // whose name is matched anywhere, the name as the files are called (DORINFOn.DEF).
  std::string_view help;
  std::string_view file_name;  // empty: `name`
};

// The kind when neither the name nor an option names one.
inline constexpr std::string_view kDefaultBbsType = "PCB14";
inline constexpr std::string_view kLocalBbsType = "LOCAL";
// The kind whose caller the host wires from the file itself.
inline constexpr std::string_view kDoor32BbsType = "DOOR32";
inline constexpr std::string_view kBbsDevBbsType = "BBSDEV";

// Every row, in the order the options are looked for in the command tail.
std::span<const DropFileKind> DropFileKinds();
// The row of a BbsType; null for none.
const DropFileKind* FindDropFileKind(std::string_view bbs_type);

// The BbsType the drop file's path implies, or empty when it implies none; case and the
// blanks around the path do not count. No two names at the end are the end of one another,
// so at most one of them matches.
std::string_view BbsTypeFromName(std::string_view path);

// The drop file of this call and its kind, settled in this one place for the host, which
// wires the caller a DOOR32.SYS or BBSDEV.DRP names before the PC starts, and for the door's
// reader, so that the two never disagree. `option` is the drop file named outside the
// configuration (--drop-file, or the file BBSDEV_DRP names), which takes the place of the
// configuration's `line_1`; of line 1, a byte-order mark an editor put before it and the
// blanks around the name are no part of it. The kind comes from the name, in whatever case
// it is written, unless `kind_option` (the BbsType the door's kind options name, or empty)
// names one; kDefaultBbsType when neither does.
struct SettledDropFile {
  std::string path;
  std::string bbs_type;
};
SettledDropFile SettleDropFile(std::string_view line_1, std::string_view option,
                               std::string_view kind_option);

// The words for a drop file whose bytes are not its kind: the names and the door options
// that choose the other kinds.
std::string NotThisKindHint();

// The kind options of the tail, each cut out at its first occurrence, found anywhere (also
// inside a longer word), in table order; the BbsType of the last one present, or empty.
std::string_view TakeKindOptions(std::string& tail);

}  // namespace electa::door
