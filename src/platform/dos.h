// The emulated DOS: its services through INT 21h, INT 20h and INT 2Fh, and its file layer.
//
// INT 21h serves what the door or the serial driver's hooks see by function number: 00h and
// 4Ch terminate, 0Eh/19h select and report the drive, 1Ah set disk transfer area, 25h/35h
// set and get vector, 2Ah/2Ch get date and time, 2Bh/2Dh set date and time (refused with
// FFh: a DOS program does not set the host's clock), 30h version, 4400h device information,
// 440Bh sharing retry count, 4Bh load and execute (the command processor is the host's
// shell, run as a child program), 4Dh the child's return code, 4Eh/4Fh find first and next.
// Anything else fails with error 1. INT 20h terminates; INT 2Fh 1000h answers the SHARE
// installation check.
//
// Terminating closes every file and throws ProgramEnd; the end of a child program instead
// returns to the 4Bh that started it.
//
// File input and output is this plain C++ interface, not a register interface. DOS paths map
// to host paths: backslashes and slashes separate components, a drive letter maps through the
// drive table, a relative path starts in the working folder, and every component is looked up
// without regard to case, as DOS does. A new file takes the case it was given; opening an
// existing file for output, in whatever case it is named, rewrites that file rather than
// creating a second one. Blanks at the end of a component are not significant.
//
// Every call is an instruction boundary. Results are DOS error codes: 0 for success.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/dos_file_table.h"
#include "platform/dos_path.h"
#include "platform/file_replace.h"
#include "platform/registers.h"

namespace electa::platform {

class Machine;
struct MachineConfig;

namespace dos_error {
constexpr int kNone = 0;
constexpr int kInvalidFunction = 1;
constexpr int kFileNotFound = 2;
constexpr int kPathNotFound = 3;
constexpr int kTooManyOpenFiles = 4;
constexpr int kAccessDenied = 5;
constexpr int kInvalidHandle = 6;
constexpr int kInvalidDrive = 15;
constexpr int kNotSameDevice = 17;
constexpr int kNoMoreFiles = 18;
constexpr int kWriteProtected = 19;
constexpr int kGeneralFailure = 31;
constexpr int kSharingViolation = 32;
constexpr int kLockViolation = 33;
constexpr int kDiskFull = 39;
constexpr int kFileExists = 80;
}  // namespace dos_error

namespace dos_attribute {
constexpr uint8_t kReadOnly = 0x01;
constexpr uint8_t kHidden = 0x02;
constexpr uint8_t kSystem = 0x04;
constexpr uint8_t kVolumeLabel = 0x08;
constexpr uint8_t kDirectory = 0x10;
constexpr uint8_t kArchive = 0x20;
}  // namespace dos_attribute

enum class OpenMode {
  kRead,       // an existing file, for reading
  kWrite,      // created, or emptied when it exists
  kAppend,     // created when missing; writes go to the end
  kReadWrite,  // an existing file for reading and writing, created when missing
};

// A test's way to make the disk misbehave: consulted before every open, read, write, rename
// and delete with the host path it concerns (for a rename, the source). A replacement asks
// about an open and a write of the file as named when it is prepared and about a rename
// when it is put in place; a rewrite asks about an open and a write. It returns a DOS
// error code to fail the operation with, or 0 to let it run; it may also change the host's
// files first (remove one, put a folder in its place). For a write, kDiskFull is a full disk
// as DOS reports one: a short count and no error. Nothing in the program sets one.
enum class DosOp { kOpen, kRead, kWrite, kRename, kDelete };

class DosFaults {
 public:
  virtual ~DosFaults() = default;
  // `mode` is the open's mode; for the other operations, what the handle was opened with.
  virtual int Before(DosOp op, const std::string& host_path, OpenMode mode) = 0;
};

// What find first and find next report (the disk transfer area's fields).
struct FindData {
  uint8_t attributes = 0;
  uint16_t time = 0, date = 0;  // DOS packed forms
  uint32_t size = 0;
  std::string name;  // as on the host
};

class Dos {
 public:
  Dos(Machine& machine, const MachineConfig& config);
  ~Dos();

  // Files. Handles are small numbers from 5 up.
  int Open(const std::string& path, OpenMode mode, int& handle);
  int Read(int handle, void* buffer, size_t count, size_t& done);
  // done < count with result 0 means the disk took no more (disk full).
  int Write(int handle, const void* data, size_t count, size_t& done);
  int Seek(int handle, int64_t offset, int whence, int64_t& position);  // whence 0, 1, 2
  int Size(int handle, int64_t& size);
  int Commit(int handle);  // the data reaches the disk
  // The file's length becomes `size`, as DOS's write of no bytes at that place sets it.
  int Truncate(int handle, int64_t size);
  // Whole-file locks between processes. A lock held elsewhere is not waited for: the answer
  // is kLockViolation at once, and the program retries as it sees fit.
  int Lock(int handle, bool exclusive);
  // What the host can wait on between those tries: readable once the file is closed by
  // anyone, as a holder lets go (DosFileTable::CloseSignal); -1 for none.
  int CloseSignal(int handle) { return files_.CloseSignal(handle); }
  // The program's own lock file `path` for the files it guards, the first of which is
  // `guarded` (DosFileTable::OpenLock): its group shares it when the umask lets the group
  // write new files or `guarded` is writable by its group; run as root, it takes the owner
  // and group of `guarded`.
  int OpenLockFile(const std::string& path, const std::string& guarded, int& handle);
  int Unlock(int handle);
  int Close(int handle);
  void CloseAll();
  int Delete(const std::string& path);
  // Renames; an existing file of the new name is replaced in one step.
  int Rename(const std::string& from, const std::string& to);
  // Whole contents for a file, which stays as the board and the sysop set it up
  // (file_replace.h): PrepareReplace writes them beside the file and on the disk, PutReplace
  // makes them the file's, DropReplace forgets them. One replacement at a time.
  // With `owner_of` (a DOS path), an existing file whose owner is neither the program's
  // user, root nor the owner of that file is refused: a file another user put there.
  int PrepareReplace(const std::string& path, std::string_view contents,
                     const std::string& owner_of = {});
  int PutReplace();
  void DropReplace();
  // An existing file rewritten in place with whole contents, on the disk when it returns.
  int Rewrite(const std::string& path, std::string_view contents);
  // From now on `path` stands for the file it names at its next open (the drop file, read at
  // the start and written back at the end): an open or a rewrite that finds another file
  // there (swapped for a link to another, or a new one) fails and leaves that file alone.
  void HoldFile(const std::string& path);
  // 0 when the program may write the file `path` names, or make it in its folder when there is
  // none; otherwise the reason is the last failure.
  int CheckWritable(const std::string& path);
  // The host file and the system's reason for the last file operation that failed, as
  // "PATH: reason" (what DOS's extended error would tell, in the host's words).
  const std::string& last_failure() const { return last_failure_; }
  void ClearLastFailure() { last_failure_.clear(); }

  // One search at a time: find next continues the last find first. Errors: 2 for a name
  // that is not there, 3 for a folder or drive that is not, 18 when wildcards match nothing.
  int FindFirst(const std::string& pattern, uint8_t attributes, FindData& found);
  int FindNext(FindData& found);
  // The host path a DOS path names (the existing entry found without regard to case, else
  // the path a new file would get); empty when it cannot be mapped.
  std::string HostPath(const std::string& dos_path);

  // The fault hook, or nullptr (the default) for none.
  void set_faults(DosFaults* faults) { faults_ = faults; }

  // What the sharing retry call last set (DOS starts with 3 retries, delay 1).
  int sharing_retries() const { return sharing_retries_; }
  int sharing_delay() const { return sharing_delay_; }
  // Number of child programs started with 4Bh and not yet ended.
  int child_depth() const { return child_depth_; }
  // Where find first and find next put their results (1Ah sets it).
  FarPtr dta() const { return dta_; }

  // Until a program sets its own, the disk transfer area lies where a program's would: at
  // offset 80h of a program segment prefix, here one kept clear at 0060:0000.
  static constexpr FarPtr kDefaultDta{0x0060, 0x0080};
  static constexpr uint32_t kDtaSize = 43;

 private:
  // The register interface (dos_services.cpp): one routine per interrupt, one function per
  // service.
  void InstallServices();
  void Int21(Registers& regs);
  void Int20(Registers& regs);
  void Int2F(Registers& regs);
  void SetDta(Registers& regs);
  void FindFirstService(Registers& regs);
  void FindNextService(Registers& regs);
  void GetVersion(Registers& regs);
  void Ioctl(Registers& regs);
  void SetVectorService(Registers& regs);
  void GetVectorService(Registers& regs);
  void GetDate(Registers& regs);
  void GetTime(Registers& regs);
  void RefuseClockChange(Registers& regs);
  void CurrentDrive(Registers& regs);
  void SelectDrive(Registers& regs);
  void Exec(Registers& regs);
  void GetReturnCode(Registers& regs);
  void Terminate(uint8_t exit_code);
  // Runs the host's command processor as the child program; false when there is none.
  bool RunCommandProcessor(const std::string& command_tail);
  // The fault hook's answer for an operation on an open handle.
  int FaultAt(DosOp op, int handle);
  // Maps the path of an existing file that a delete or a rename works on, asking the fault
  // hook about it on the way.
  int ResolveExisting(const std::string& path, DosOp op, HostLocation& location);
  void WriteDta(const std::string& pattern, uint8_t attributes, const FindData& found);
  // Keeps `host_path` and the reason for a failed operation; returns the DOS error for it.
  // `host_errno` is used when it matches `dos_code`, else a reason is given for the code.
  int Failed(const std::string& host_path, int dos_code, int host_errno);
  int FailedErrno(const std::string& host_path, int host_errno);
  // A write through another user's link (LinkOfAnotherUser) is refused, with its reason.
  int RefuseLink(const std::string& host_path);
  // The owner of the file `path` names, -1 when there is none.
  long OwnerOf(const std::string& path);
  // The host path of an open handle, or empty.
  std::string HandlePath(int handle) const;

  Machine& machine_;
  const MachineConfig& config_;
  DosPathMap paths_;
  DosFileTable files_;
  std::vector<FindData> search_;  // what find next still has to report
  size_t search_next_ = 0;
  FarPtr dta_ = kDefaultDta;
  int sharing_retries_ = 3;
  int sharing_delay_ = 1;
  int child_depth_ = 0;
  uint8_t return_code_ = 0;  // of the last child, for 4Dh
  DosFaults* faults_ = nullptr;
  struct OpenName {
    std::string host_path;
    OpenMode mode;
  };
  std::map<int, OpenName> open_names_;  // what each handle is, for the hook and the reasons
  struct HeldFile {
    bool known = false;  // opened since it was held
    FileIdentity identity;
    int kept = -1;  // the file itself, kept open so that its identity stays its own
  };
  std::map<std::string, HeldFile> held_;  // by host path
  FileReplacement replacement_;
  std::string replacement_path_;  // the host path as the program named it
  std::string last_failure_;
};

}  // namespace electa::platform
