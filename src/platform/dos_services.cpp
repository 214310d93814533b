// DOS's register interface: INT 21h, INT 20h and the SHARE check on INT 2Fh.
#include <algorithm>

#include "platform/dos.h"
#include "platform/machine.h"
#include "platform/program_end.h"

namespace electa::platform {
namespace {

// DOS's answers of function 4400h for the standard handles: a character device, the console
// (input, output, special) for 0 to 2, the auxiliary and printer devices for 3 and 4.
constexpr uint16_t kConsoleDevice = 0x80D3;
constexpr uint16_t kOtherDevice = 0x80C0;

constexpr uint8_t kRefused = 0xFF;

// Offsets in the disk transfer area after find first.
constexpr uint32_t kDtaDrive = 0x00;
constexpr uint32_t kDtaTemplate = 0x01;  // 11 bytes
constexpr uint32_t kDtaSearchAttributes = 0x0C;
constexpr uint32_t kDtaAttribute = 0x15;
constexpr uint32_t kDtaTime = 0x16;
constexpr uint32_t kDtaDate = 0x18;
constexpr uint32_t kDtaFileSize = 0x1A;
constexpr uint32_t kDtaName = 0x1E;  // 13 bytes, zero-terminated
constexpr size_t kDtaNameLength = 12;

void Fail(Registers& regs, int error) {
  regs.carry = true;
  regs.ax = uint16_t(error);
}

std::string ProgramFileName(const std::string& path) {
  const size_t cut = path.find_last_of("\\/:");
  std::string name = cut == std::string::npos ? path : path.substr(cut + 1);
  while (!name.empty() && name.back() == ' ')
    name.pop_back();
  return name;
}

// The command a "/C" in the tail asks for; false for an interactive shell.
bool ShellCommand(const std::string& tail, std::string& command) {
  for (size_t i = 0; i + 1 < tail.size(); ++i) {
    if (tail[i] == '/' && (tail[i + 1] == 'C' || tail[i + 1] == 'c')) {
      command = tail.substr(i + 2);
      command.erase(0, command.find_first_not_of(' '));
      return true;
    }
  }
  return false;
}

}  // namespace

void Dos::InstallServices() {
  machine_.SetVector(0x21,
                     machine_.InstallRoutine([this](Registers& r) { Int21(r); }, "DOS INT 21h"));
  machine_.SetVector(0x20,
                     machine_.InstallRoutine([this](Registers& r) { Int20(r); }, "DOS INT 20h"));
  machine_.SetVector(0x2F,
                     machine_.InstallRoutine([this](Registers& r) { Int2F(r); }, "DOS INT 2Fh"));
}

void Dos::Int21(Registers& regs) {
  regs.carry = false;
  // clang-format off
  switch (regs.Ah()) {
    case 0x00: return Terminate(0);
    case 0x0E: return SelectDrive(regs);
    case 0x19: return CurrentDrive(regs);
    case 0x1A: return SetDta(regs);
    case 0x25: return SetVectorService(regs);
    case 0x2A: return GetDate(regs);
    case 0x2B: return RefuseClockChange(regs);
    case 0x2C: return GetTime(regs);
    case 0x2D: return RefuseClockChange(regs);
    case 0x30: return GetVersion(regs);
    case 0x35: return GetVectorService(regs);
    case 0x44: return Ioctl(regs);
    case 0x4B: return Exec(regs);
    case 0x4C: return Terminate(regs.Al());
    case 0x4D: return GetReturnCode(regs);
    case 0x4E: return FindFirstService(regs);
    case 0x4F: return FindNextService(regs);
    default: return Fail(regs, dos_error::kInvalidFunction);
  }
  // clang-format on
}

void Dos::Int20(Registers&) {
  Terminate(0);
}

void Dos::Int2F(Registers& regs) {
  // SHARE's installation check; nothing else answers on the multiplex interrupt.
  if (regs.ax == 0x1000 && config_.share_installed) regs.SetAl(0xFF);
}

void Dos::SetDta(Registers& regs) {
  dta_ = {regs.ds, regs.dx};
}

void Dos::WriteDta(const std::string& pattern, uint8_t attributes, const FindData& found) {
  Memory& memory = machine_.memory();
  const uint32_t at = dta_.Linear();
  for (uint32_t i = 0; i < kDtaSize; ++i)
    memory.Write8(at + i, 0);
  memory.Write8(at + kDtaDrive, uint8_t(paths_.current_drive() + 1));
  std::string search = UpperAscii(pattern.substr(pattern.find_last_of("\\/:") + 1));
  search.resize(11, ' ');
  memory.WriteBytes(at + kDtaTemplate, search);
  memory.Write8(at + kDtaSearchAttributes, attributes);
  memory.Write8(at + kDtaAttribute, found.attributes);
  memory.Write16(at + kDtaTime, found.time);
  memory.Write16(at + kDtaDate, found.date);
  memory.Write32(at + kDtaFileSize, found.size);
  // DOS names are in capitals; a long host name is cut to the field.
  memory.WriteBytes(at + kDtaName, UpperAscii(found.name.substr(0, kDtaNameLength)));
}

void Dos::FindFirstService(Registers& regs) {
  const std::string pattern = machine_.memory().ReadAsciiz(FarPtr{regs.ds, regs.dx}.Linear(), 128);
  FindData found;
  if (const int error = FindFirst(pattern, regs.Cl(), found)) return Fail(regs, error);
  WriteDta(pattern, regs.Cl(), found);
  regs.ax = 0;
}

void Dos::FindNextService(Registers& regs) {
  FindData found;
  if (const int error = FindNext(found)) return Fail(regs, error);
  const uint32_t at = dta_.Linear();
  const std::string search = machine_.memory().ReadBytes(at + kDtaTemplate, 11);
  WriteDta(search, machine_.memory().Read8(at + kDtaSearchAttributes), found);
  regs.ax = 0;
}

void Dos::GetVersion(Registers& regs) {
  regs.SetAl(config_.dos_major);
  regs.SetAh(config_.dos_minor);
  regs.bx = 0;
  regs.cx = 0;
}

void Dos::Ioctl(Registers& regs) {
  switch (regs.Al()) {
    case 0x00:  // device information
      if (regs.bx < DosFileTable::kFirstHandle) {
        regs.dx = regs.bx <= 2 ? kConsoleDevice : kOtherDevice;
      } else if (files_.IsOpen(regs.bx)) {
        regs.dx = uint16_t(paths_.current_drive());  // a disk file, not yet written
      } else {
        return Fail(regs, dos_error::kInvalidHandle);
      }
      regs.ax = regs.dx;
      return;
    case 0x0B:  // sharing retry count
      sharing_retries_ = regs.dx;
      sharing_delay_ = regs.cx;
      regs.ax = 0;
      return;
    default:
      return Fail(regs, dos_error::kInvalidFunction);
  }
}

void Dos::SetVectorService(Registers& regs) {
  machine_.SetVector(regs.Al(), {regs.ds, regs.dx});
}

void Dos::GetVectorService(Registers& regs) {
  const FarPtr vector = machine_.GetVector(regs.Al());
  regs.es = vector.segment;
  regs.bx = vector.offset;
}

void Dos::GetDate(Registers& regs) {
  const CivilTime now = ToCivil(machine_.ReadClock());
  regs.cx = uint16_t(now.year);
  regs.SetDh(uint8_t(now.month));
  regs.SetDl(uint8_t(now.day));
  regs.SetAl(uint8_t(now.weekday));
}

void Dos::GetTime(Registers& regs) {
  const CivilTime now = ToCivil(machine_.ReadClock());
  regs.SetCh(uint8_t(now.hour));
  regs.SetCl(uint8_t(now.minute));
  regs.SetDh(uint8_t(now.second));
  regs.SetDl(uint8_t(now.microsecond / 10'000));
}

// A DOS program never sets the host's clock. The refusal is also how a multitasker's
// presence query (set date with its signature) learns that there is none.
void Dos::RefuseClockChange(Registers& regs) {
  regs.SetAl(kRefused);
}

void Dos::CurrentDrive(Registers& regs) {
  regs.SetAl(uint8_t(paths_.current_drive()));
}

void Dos::SelectDrive(Registers& regs) {
  paths_.SelectDrive(regs.Dl());
  regs.SetAl(uint8_t(paths_.drive_count()));
}

void Dos::Exec(Registers& regs) {
  if (regs.Al() != 0x00) return Fail(regs, dos_error::kInvalidFunction);
  Memory& memory = machine_.memory();
  const std::string program = memory.ReadAsciiz(FarPtr{regs.ds, regs.dx}.Linear(), 128);
  const uint32_t block = FarPtr{regs.es, regs.bx}.Linear();
  const FarPtr tail_at = {memory.Read16(block + 4), memory.Read16(block + 2)};
  std::string tail = memory.ReadBytes(tail_at.Linear() + 1, memory.Read8(tail_at));
  tail = tail.substr(0, tail.find('\r'));
  // The only program there is to run is the command processor, which is the host's shell.
  if (!EqualIgnoringCase(ProgramFileName(program), "COMMAND.COM"))
    return Fail(regs, dos_error::kFileNotFound);
  if (!RunCommandProcessor(tail)) return Fail(regs, dos_error::kFileNotFound);
  regs.carry = false;
  regs.ax = 0;
}

bool Dos::RunCommandProcessor(const std::string& command_tail) {
  ShellRunner* shell = machine_.wiring().shell;
  if (!shell) return false;
  std::string command;
  const bool one_command = ShellCommand(command_tail, command);
  // The caller should see what was sent before the sysop went away.
  machine_.FlushLines();
  const int depth = child_depth_;
  ++child_depth_;
  // "/C" and nothing after it is a command processor that ends at once.
  const int status = one_command && command.empty() ? 0 : shell->RunShell(command);
  // The child ends as any child does, through the vector, so the hooks on INT 21h see it.
  Registers end;
  end.ax = Registers::Word(0x4C, uint8_t(status));
  machine_.Int(0x21, end);
  // A hook that kept the end from DOS does not leave a child behind that no longer runs.
  if (child_depth_ > depth) {
    child_depth_ = depth;
    return_code_ = uint8_t(status);
  }
  return true;
}

void Dos::GetReturnCode(Registers& regs) {
  // Normal termination; DOS hands the code out once.
  regs.ax = return_code_;
  return_code_ = 0;
}

void Dos::Terminate(uint8_t exit_code) {
  if (child_depth_ > 0) {
    --child_depth_;
    return_code_ = exit_code;
    return;
  }
  CloseAll();
  throw ProgramEnd{exit_code};
}

}  // namespace electa::platform
