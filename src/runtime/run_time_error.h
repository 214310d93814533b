// The run-time errors of the program's language runtime: an exception carrying the classic
// error number and its message, so that the poll's failure path and start-up's error report
// can catch them.
#pragma once

#include <exception>
#include <string>

namespace electa::runtime {

namespace error_number {
constexpr int kIllegalFunctionCall = 5;
constexpr int kOverflow = 6;
constexpr int kOutOfMemory = 7;
constexpr int kSubscriptOutOfRange = 9;
constexpr int kDivisionByZero = 11;
constexpr int kTypeMismatch = 13;
constexpr int kFieldOverflow = 50;
constexpr int kBadFileNameOrNumber = 52;
constexpr int kFileNotFound = 53;
constexpr int kBadFileMode = 54;
constexpr int kFileAlreadyOpen = 55;
constexpr int kDeviceIoError = 57;
constexpr int kFileAlreadyExists = 58;
constexpr int kDiskFull = 61;
constexpr int kInputPastEnd = 62;
constexpr int kBadRecordNumber = 63;
constexpr int kBadFileName = 64;
constexpr int kTooManyFiles = 67;
constexpr int kPermissionDenied = 70;
constexpr int kPathFileAccessError = 75;
constexpr int kPathNotFound = 76;
}  // namespace error_number

// The classic message of an error number ("Input past end of file").
std::string ErrorMessage(int number);

class RunTimeError : public std::exception {
 public:
  explicit RunTimeError(int number) : number_(number), message_(ErrorMessage(number)) {}

  int number() const { return number_; }
  const std::string& message() const { return message_; }
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  int number_;
  std::string message_;
};

// The run-time error for a DOS error code. `otherwise` is the number for a code that has no
// closer meaning: a device I/O error in general, a full disk when writing.
int ErrorFromDos(int dos_code, int otherwise = error_number::kDeviceIoError);

// Throws the run-time error for a DOS result other than 0.
void CheckDos(int dos_code, int otherwise = error_number::kDeviceIoError);

}  // namespace electa::runtime
