/*
 * Holds the two tables behind run-time errors: error number to message, and DOS result code to
 * error number. CheckDos joins them: a nonzero DOS code goes through ErrorFromDos, and the number
 * it yields goes to RunTimeError, whose constructor fetches the text from ErrorMessage.
 */
#include "runtime/run_time_error.h"

#include "platform/dos.h"

namespace electa::runtime {
namespace {

// Load and execute answers this when the child does not fit.
constexpr int kDosInsufficientMemory = 8;

}  // namespace

// The RunTimeError constructor calls this for whatever number it is given, so a number without a
// case, such as 99, must still yield a text: it falls out of the switch to the general message.
std::string ErrorMessage(int number) {
  using namespace error_number;
  switch (number) {
    case kIllegalFunctionCall:
      return "Illegal function call";
    case kOverflow:
      return "Overflow";
    case kOutOfMemory:
      return "Out of memory";
    case kSubscriptOutOfRange:
      return "Subscript out of range";
    case kDivisionByZero:
      return "Division by zero";
    case kTypeMismatch:
      return "Type mismatch";
    case kFieldOverflow:
      return "FIELD overflow";
    case kBadFileNameOrNumber:
      return "Bad file name or number";
    case kFileNotFound:
      return "File not found";
    case kBadFileMode:
      return "Bad file mode";
    case kFileAlreadyOpen:
      return "File already open";
    case kDeviceIoError:
      return "Device I/O error";
    case kFileAlreadyExists:
      return "File already exists";
    case kDiskFull:
      return "Disk full";
    case kInputPastEnd:
      return "Input past end of file";
    case kBadRecordNumber:
      return "Bad record number";
    case kBadFileName:
      return "Bad file name";
    case kTooManyFiles:
      return "Too many files";
    case kPermissionDenied:
      return "Permission denied";
    case kPathFileAccessError:
      return "Path/File access error";
    case kPathNotFound:
      return "Path not found";
  }
  return "Unprintable error";
}

// Several DOS codes can share one number, so the original code cannot be recovered from the error:
// a missing file and an exhausted search both give 53. The caller's `otherwise` is returned only
// when no case matches; it never overrides a mapped code.
int ErrorFromDos(int dos_code, int otherwise) {
  namespace dos = platform::dos_error;
  switch (dos_code) {
    case dos::kInvalidFunction:
      return error_number::kIllegalFunctionCall;
    case dos::kFileNotFound:
    case dos::kNoMoreFiles:
      return error_number::kFileNotFound;
    case dos::kPathNotFound:
    case dos::kInvalidDrive:
      return error_number::kPathNotFound;
    case dos::kTooManyOpenFiles:
      return error_number::kTooManyFiles;
    // Access denied is what DOS says for a directory or a read-only file: the runtime has
    // always called that a path/file access error, and kept "permission denied" for files
    // that another program holds.
    case dos::kAccessDenied:
      return error_number::kPathFileAccessError;
    case dos::kInvalidHandle:
      return error_number::kBadFileNameOrNumber;
    case kDosInsufficientMemory:
      return error_number::kOutOfMemory;
    case dos::kWriteProtected:
    case dos::kSharingViolation:
    case dos::kLockViolation:
      return error_number::kPermissionDenied;
    case dos::kDiskFull:
      return error_number::kDiskFull;
    case dos::kFileExists:
      return error_number::kFileAlreadyExists;
  }
  return otherwise;
}

// Returns quietly on kNone, so callers can wrap a DOS call directly and go on in the next
// statement. The fallback does not fix the number thrown: DeleteFile passes 75, yet a sharing
// violation there still raises 70.
void CheckDos(int dos_code, int otherwise) {
  if (dos_code != platform::dos_error::kNone) throw RunTimeError(ErrorFromDos(dos_code, otherwise));
}

}  // namespace electa::runtime
