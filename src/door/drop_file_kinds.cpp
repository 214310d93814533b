/*
 * Decides which kind of drop file the door deals with, from one table that ties each kind to its
 * file name, its door option, and its reader and writer. At start-up TakeKindOptions cuts the kind
 * options from the command tail, and SettleDropFile weighs the result against the name of the file
 * to settle path and BbsType. FindDropFileKind then leads from that BbsType back to the row with
 * the functions to call. The order of the rows matters, since the last option present wins.
 */
#include "door/drop_file_kinds.h"

#include "door/bbsdev_drp.h"
#include "door/call_info.h"
#include "door/door32_sys.h"
#include "door/door_startup.h"
#include "door/door_sys.h"
#include "door/dor_info.h"
#include "door/local_logon.h"
#include "door/pcboard_sys.h"
#include "platform/dos_path.h"
#include "terminal/door.h"

namespace electa::door {
namespace {

// The local log-on opens no port: the option texts have nothing to go to.
void LogOnLocally(terminal::Door& door, const std::string&, const std::string&) {
  LocalLogon(door);
}
// The 12.x record names no port: the option that chose the layout does.
void ReadPcboardSys121(terminal::Door& door, const std::string& irq, const std::string& addr) {
  ReadPcboardSys12(door, irq, addr, "COM1:");
}
void ReadPcboardSys122(terminal::Door& door, const std::string& irq, const std::string& addr) {
  ReadPcboardSys12(door, irq, addr, "COM2:");
}

using enum NameMatch;

// A null writer marks a kind that is not written back, so test it before calling. Options are
// found anywhere in the tail and cut out row by row, so a new option must neither contain nor be
// part of another: the earlier row would cut a piece out of the longer word.
constexpr DropFileKind kKinds[] = {
    {"PCB14", "PCBOARD.SYS", kAtEnd, "", ReadPcboardSys14, WritePcboardSys14, "", ""},
    {"LOCAL", "", kNone, "LOCAL", LogOnLocally, nullptr,
     "no caller: the sysop types a name at the keyboard", ""},
    {"PCB121", "", kNone, "PCB121", ReadPcboardSys121, WritePcboardSys12,
     "the drop file is PCBOARD.SYS in its older 12.x layout, the caller on COM1", ""},
    {"PCB122", "", kNone, "PCB122", ReadPcboardSys122, WritePcboardSys12,
     "the same, the caller on COM2", ""},
    {"DOORSYS", "DOOR.SYS", kAtEnd, "DOORSYS", ReadDoorSys, WriteDoorSys,
     "the drop file is DOOR.SYS", ""},
    {"RBBS", "DORINFO", kAnywhere, "RBBS", ReadDorInfo, WriteDorInfo,
     "the drop file is a DORINFO file", "DORINFOn.DEF"},
    {"WILDCAT", "CALLINFO.BBS", kAtEnd, "WILDCAT", ReadCallInfo, WriteCallInfo,
     "the drop file is CALLINFO.BBS", ""},
    {kDoor32BbsType, "DOOR32.SYS", kAtEnd, "DOOR32", ReadDoor32Sys, nullptr,
     "the drop file is DOOR32.SYS", ""},
    // Last, so that the file the environment names outranks a kind option of the tail.
    {kBbsDevBbsType, "BBSDEV.DRP", kAtEnd, "BBSDEV", ReadBbsDevDrp, nullptr,
     "the drop file is BBSDEV.DRP", ""},
};

// The size test must come first: with a shorter text the subtraction would wrap round and substr
// would throw.
constexpr bool EndsWith(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// Two names at the end where one ends the other would make the row order decide.
constexpr bool EndNamesApart() {
  // Each pair is met in both orders, so testing one direction is enough; the address test keeps a
  // row from being compared with itself.
  for (const DropFileKind& a : kKinds) {
    for (const DropFileKind& b : kKinds) {
      if (&a == &b || a.name_match != kAtEnd || b.name_match != kAtEnd) continue;
      if (EndsWith(a.name, b.name)) return false;
    }
  }
  return true;
}
// A new row matched at the end as "SYS", say, would stop the build, because "DOOR.SYS" ends in it.
static_assert(EndNamesApart());

}  // namespace

std::span<const DropFileKind> DropFileKinds() {
  return kKinds;
}

// The match is exact, case included, and an unknown type gives null. The pointer leads into the
// constant table, so it stays valid and is not the caller's to free.
const DropFileKind* FindDropFileKind(std::string_view bbs_type) {
  for (const DropFileKind& kind : kKinds) {
    if (kind.bbs_type == bbs_type) return &kind;
  }
  return nullptr;
}

// A name matched anywhere returns at once and so beats a match at the end, whichever row comes
// first: "/bbs/dorinfo1.def" gives RBBS. The result views the table's text, not the local
// capitals, so it outlives the call. Empty means that no kind fits.
std::string_view BbsTypeFromName(std::string_view written) {
  // Boards on Linux write their drop files in lower case, and an editor may leave blanks
  // around the name: neither changes the kind.
  const size_t first = written.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  const size_t last = written.find_last_not_of(' ');
  const std::string upper =
      platform::UpperAscii(std::string(written.substr(first, last - first + 1)));
  const std::string_view path = upper;
  std::string_view at_end;
  for (const DropFileKind& kind : kKinds) {
    if (kind.name_match == kAnywhere && path.find(kind.name) != std::string_view::npos) {
      return kind.bbs_type;
    }
    // Only noted, not returned, since a later row may still match anywhere.
    if (kind.name_match == kAtEnd && EndsWith(path, kind.name)) at_end = kind.bbs_type;
  }
  return at_end;
}

SettledDropFile SettleDropFile(std::string_view line_1, std::string_view option,
                               std::string_view kind_option) {
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  SettledDropFile settled;
  if (!option.empty()) {
    settled.path = option;
  } else {
    // The mark has to go before trimming, which removes blanks only; left in place, its three
    // bytes would become part of the path.
    if (line_1.starts_with(kByteOrderMark)) line_1.remove_prefix(kByteOrderMark.size());
    settled.path = Trim(std::string(line_1));
  }
  // Needs the path settled above, since the name is judged only when no kind option was given.
  settled.bbs_type = !kind_option.empty() ? kind_option : BbsTypeFromName(settled.path);
  if (settled.bbs_type.empty()) settled.bbs_type = kDefaultBbsType;
  return settled;
}

// Both lists are built from the table, so a new row shows up here by itself. DORINFO is only part
// of a name, so its row supplies "DORINFOn.DEF" to show instead.
std::string NotThisKindHint() {
  std::string names, options;
  for (const DropFileKind& kind : kKinds) {
    if (!kind.name.empty()) {
      names += (names.empty() ? "" : ", ") +
               std::string(kind.file_name.empty() ? kind.name : kind.file_name);
    }
    // A local call reads no file.
    if (!kind.option.empty() && kind.bbs_type != kLocalBbsType) {
      options += (options.empty() ? "" : ", ") + std::string(kind.option);
    }
  }
  return "Its bytes are no PCBOARD.SYS record (the kind of a file so named, or named as no "
         "other kind is): name the file as its board does (" +
         names + "), or choose its kind with a door option after the configuration's name (" +
         options + ").";
}

std::string_view TakeKindOptions(std::string& tail) {
  std::string_view chosen;
  for (const DropFileKind& kind : kKinds) {
    // The loop does not stop at a hit, so every kind option present is cut from the tail and the
    // lowest row wins: "RBBS DOORSYS" gives RBBS, whatever the order typed.
    if (!kind.option.empty() && TakeKeyword(tail, kind.option)) chosen = kind.bbs_type;
  }
  return chosen;
}

}  // namespace electa::door
