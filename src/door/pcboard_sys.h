// PCBOARD.SYS, the binary drop file of the PCBoard family: the first 128-byte record in its
// 12.x and 14.x layouts, read into the caller record at start and patched in place at the end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>

namespace electa::terminal {
struct Door;
}

namespace electa::door {

namespace pcboard_sys {

constexpr size_t kRecordLength = 128;

// A field of the record: its byte offset from the start of the file and its width.
struct Field {
  size_t offset;
  size_t width;
};

// The fields of one layout, in the order they lie: none overlaps the next, all lie in the
// record.
constexpr bool FieldsInOrder(std::initializer_list<Field> fields) {
  size_t end = 0;
  for (const Field& field : fields) {
    if (field.width == 0 || field.offset < end) return false;
    end = field.offset + field.width;
  }
  return end <= kRecordLength;
}

// The 12.x layout. Text numbers hold "-1" or "0 "; the speed is a text or begins with "L"
// for a local call; the time left is a real32 count of seconds.
namespace v12 {
constexpr Field kDisplay{0, 2};
constexpr Field kPrinter{2, 2};
constexpr Field kPageBell{4, 2};
constexpr Field kCallerAlarm{6, 2};
constexpr Field kSysopFlag{8, 2};  // "N ", "X " or two blanks
constexpr Field kSpeed{10, 4};
constexpr Field kUserName{14, 27};
constexpr Field kGraphics{56, 2};  // "Y " for ANSI
constexpr Field kUserRecord{70, 2};
constexpr Field kSecondsLeft{76, 4};
static_assert(FieldsInOrder({kDisplay, kPrinter, kPageBell, kCallerAlarm, kSysopFlag, kSpeed,
                             kUserName, kGraphics, kUserRecord, kSecondsLeft}));
}  // namespace v12

// The 14.x layout. Integers are int16 little-endian; the conference and node are byte codes.
namespace v14 {
constexpr Field kDisplay{0, 2};
constexpr Field kPrinter{2, 2};
constexpr Field kPageBell{4, 2};
constexpr Field kCallerAlarm{6, 2};
constexpr Field kSysopFlag{8, 1};   // "N", "X" or a blank
constexpr Field kGraphics{11, 1};   // "Y" ANSI, "7" plain with seven data bits
constexpr Field kPortSpeed{13, 5};  // between computer and modem
constexpr Field kCallSpeed{18, 5};  // of the call, or "Local"
constexpr Field kUserRecord{23, 2};
constexpr Field kPassword{40, 12};
constexpr Field kByteLimit{63, 2};
constexpr Field kConference{65, 1};
constexpr Field kCreditMinutes{78, 2};
constexpr Field kUserName{84, 25};
constexpr Field kMinutesLeft{109, 2};
constexpr Field kNode{111, 1};
constexpr Field kPortDigit{125, 1};  // "0" or a blank: none
static_assert(FieldsInOrder({kDisplay, kPrinter, kPageBell, kCallerAlarm, kSysopFlag, kGraphics,
                             kPortSpeed, kCallSpeed, kUserRecord, kPassword, kByteLimit,
                             kConference, kCreditMinutes, kUserName, kMinutesLeft, kNode,
                             kPortDigit}));
}  // namespace v14

// Reading and writing the encodings of a record held as its 128 bytes.
std::string Text(const std::string& record, Field field);
int16_t Int16(const std::string& record, Field field);
float Real32(const std::string& record, Field field);
void SetText(std::string& record, Field field, const std::string& text);  // padded or cut
void SetInt16(std::string& record, Field field, int16_t value);
void SetReal32(std::string& record, Field field, float value);

// A flag written into a 2-byte text: "-1", or "0" and a blank.
std::string FlagText(float flag);
// "N" for the sysop next, "X" (which wins) for an exit to DOS, else a blank.
std::string SysopFlagLetter(float sysop_next, float exit_to_dos);

}  // namespace pcboard_sys

// The 12.x record names no port: `port_name` ("COM1:" or "COM2:") comes from the kind.
void ReadPcboardSys12(terminal::Door& door, const std::string& irq_option_text,
                      const std::string& addr_option_text, const std::string& port_name);
void ReadPcboardSys14(terminal::Door& door, const std::string& irq_option_text,
                      const std::string& addr_option_text);

// Patch record 1 in place; every byte they do not own stays. A file that no longer holds a
// whole record is left alone (a run-time error), so no bytes are invented for the board.
void WritePcboardSys12(terminal::Door& door);
void WritePcboardSys14(terminal::Door& door);

}  // namespace electa::door
