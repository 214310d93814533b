#include "terminal/macros.h"

#include <cmath>
#include <cstdint>

#include "runtime/clock.h"
#include "runtime/number_text.h"
#include "terminal/door.h"
#include "terminal/door_service.h"
#include "terminal/output_engine.h"
#include "terminal/screen_pieces.h"
#include "terminal/time_limit.h"

namespace electa::terminal {
namespace {

using runtime::Str;

// The integer form, " 25" or "-5".
std::string Integer(int32_t value) {
  return Str(value);
}

// A fixed-width field with all its bytes. One that no reader ever stored still holds the
// zero bytes of the fresh record: that shows as empty text rather than as NULs on the wire.
template <size_t N>
std::string Field(const runtime::FixedText<N>& field) {
  const std::string& bytes = field.text();
  return bytes.find_first_not_of('\0') == std::string::npos ? std::string() : bytes;
}

std::string Service(Door& door, const std::string& command) {
  door.service.ServiceCommand = command;
  DoorService(door);
  return {};
}

std::string FirstProperCase(Door& door) {
  door.service.ServiceCommand = "NAME";
  door.service.ServiceArgument = door.caller.FirstName;
  DoorService(door);
  return door.service.ServiceResult;
}

std::string MinutesLeft(Door& door) {
  return Str(ComputeMinutesLeft(door));
}

struct Macro {
  const char* token;
  std::string (*value)(Door&);
};

// In the order ExpandMacro has always tested them.
const Macro kMacros[] = {
    {"@BYTESLEFT@", [](Door& d) { return Str(d.caller.BytesLeft); }},
    {"@BYTELIMIT@", [](Door& d) { return Str(d.caller.ByteLimit); }},
    {"@CITY@", [](Door& d) { return Field(d.caller.City); }},
    {"@DATAPHONE@", [](Door& d) { return Field(d.caller.DataPhone); }},
    {"@DLBYTES@", [](Door& d) { return Str(d.caller.DownloadBytes); }},
    {"@DLFILES@", [](Door& d) { return Integer(d.caller.Downloads); }},
    {"@EXPDATE@", [](Door& d) { return Field(d.caller.ExpirationDate); }},
    {"@FIRST@", FirstProperCase},
    {"@FIRSTU@", [](Door& d) { return d.caller.FirstName; }},
    {"@HOMEPHONE@", [](Door& d) { return Field(d.caller.HomePhone); }},
    {"@KBLEFT@", [](Door& d) { return Str(std::floor(d.caller.BytesLeft / 1024.0)); }},
    {"@LASTDATEON@", [](Door& d) { return Field(d.caller.LastDateOn); }},
    {"@LASTTIMEON@", [](Door& d) { return Field(d.caller.LastTimeOn); }},
    {"@MINLEFT@", MinutesLeft},  // MinutesLeft itself is not updated
    {"@NUMTIMESON@", [](Door& d) { return Integer(d.caller.TimesOn); }},
    {"@SECURITY@", [](Door& d) { return Integer(d.caller.SecurityLevel); }},
    {"@TIMELEFT@", MinutesLeft},
    {"@UPBYTES@", [](Door& d) { return Str(d.caller.UploadBytes); }},
    {"@UPFILES@", [](Door& d) { return Integer(d.caller.Uploads); }},
    {"@USER@", [](Door& d) { return d.caller.UserName; }},
    {"@BOARDNAME@", [](Door& d) { return d.startup.BoardName; }},
    {"@NODE@", [](Door& d) { return Str(d.caller.Node); }},
    {"@SYSDATE@", [](Door& d) { return runtime::DateText(d.machine); }},
    {"@SYSTIME@", [](Door& d) { return ClockMinutes(d.machine); }},
    {"@BEEP@",
     [](Door& d) {
       Beep(d);
       return std::string();
     }},
    {"@CLS@",
     [](Door& d) {
       ClearScreen(d);
       return std::string();
     }},
    // The More prompt's answer is left in ServiceResult; nothing here looks at it.
    {"@MORE@", [](Door& d) { return Service(d, "MORE"); }},
    {"@WAIT@", [](Door& d) { return Service(d, "PRES"); }},
};

}  // namespace

std::string ExpandMacro(Door& door, const std::string& token) {
  for (const Macro& macro : kMacros) {
    if (token == macro.token) return macro.value(door);
  }
  return {};
}

}  // namespace electa::terminal
