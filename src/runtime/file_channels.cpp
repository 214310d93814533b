#include "runtime/file_channels.h"

#include "platform/dos.h"
#include "platform/machine.h"
#include "runtime/run_time_error.h"
#include "runtime/sequential_reader.h"

namespace electa::runtime {
namespace {

// Sequential input reads ahead this much at a time: first a piece the size of most files the
// door reads (a drop file, the tally, a short voter list), then, for a file that goes on past
// it, a large one. A file of a few hundred bytes so never holds 64 kB of the door's memory.
constexpr size_t kFirstReadAhead = 4 * 1024;
// Sequential input reads ahead this much at a time.
constexpr size_t kReadAhead = 64 * 1024;
constexpr int kMaxRecordLength = 32767;

platform::OpenMode DosMode(FileMode mode) {
  switch (mode) {
    case FileMode::kInput:
      return platform::OpenMode::kRead;
    case FileMode::kOutput:
      return platform::OpenMode::kWrite;
    case FileMode::kAppend:
      return platform::OpenMode::kAppend;
    case FileMode::kRandom:
      return platform::OpenMode::kReadWrite;
  }
  return platform::OpenMode::kRead;
}

}  // namespace

struct FileChannels::Channel : ByteSource {
  Channel(platform::Dos& dos_in, int handle_in, FileMode mode_in, int record_length_in)
      : dos(dos_in), handle(handle_in), mode(mode_in), record_length(record_length_in) {}

  int Peek() override {
    if (pos == filled) Refill();
    // The cast keeps byte 0xFF at 255, apart from the -1 that marks the end of the file.
    return pos < filled ? static_cast<unsigned char>(buffer[pos]) : -1;
  }
  // Valid only after Peek has returned a byte: if pos passed filled, the equality test that
  // triggers a refill would no longer match.
  void Skip() override { ++pos; }
  // The view points into the buffer, so it holds only until the next refill; it is empty at the
  // end of the file. SkipBuffered may take at most its length.
  std::string_view Buffered() override {
    if (pos == filled) Refill();
    return std::string_view(buffer.get() + pos, filled - pos);
  }
  void SkipBuffered(size_t count) override { pos += count; }

  // Asks DOS again each time the buffer is empty, so data that another process appended
  // meanwhile is seen, and the end of the file is the file's end as it stands now.
  void Refill() {
    // Allocated on the first read, and again larger once a read filled it; never cleared:
    // DOS fills what it reads.
    if (!buffer || (capacity < kReadAhead && filled == capacity)) {
      capacity = buffer ? kReadAhead : kFirstReadAhead;
      buffer.reset(new char[capacity]);
    }
    size_t done = 0;
    const int result = dos.Read(handle, buffer.get(), capacity, done);
    filled = result == platform::dos_error::kNone ? done : 0;
    pos = 0;
    CheckDos(result);
  }

  platform::Dos& dos;
  int handle;
  FileMode mode;
  int record_length;
  bool read_past_end = false;      // random: the last Get found less than a whole record
  std::unique_ptr<char[]> buffer;  // sequential input read ahead
  size_t capacity = 0;             // its size
  size_t filled = 0;               // of its bytes, those read
  size_t pos = 0;
};

FileChannels::FileChannels(platform::Machine& machine) : machine_(machine) {}

// The handles belong to DOS, which closes them at the program's end.
FileChannels::~FileChannels() = default;

// Returns the slot itself, empty or not, so that Open can fill it and Close can empty it.
std::unique_ptr<FileChannels::Channel>& FileChannels::Slot(int channel) {
  if (channel < kFirstChannel || channel > kLastChannel)
    throw RunTimeError(error_number::kBadFileNameOrNumber);
  return channels_[size_t(channel)];
}

FileChannels::Channel& FileChannels::Opened(int channel) {
  const std::unique_ptr<Channel>& ch = Slot(channel);
  if (!ch) throw RunTimeError(error_number::kBadFileNameOrNumber);
  return *ch;
}

FileChannels::Channel& FileChannels::Reading(int channel) {
  Channel& ch = Opened(channel);
  if (ch.mode != FileMode::kInput) throw RunTimeError(error_number::kBadFileMode);
  return ch;
}

FileChannels::Channel& FileChannels::Writing(int channel) {
  Channel& ch = Opened(channel);
  if (ch.mode != FileMode::kOutput && ch.mode != FileMode::kAppend)
    throw RunTimeError(error_number::kBadFileMode);
  return ch;
}

FileChannels::Channel& FileChannels::RandomAccess(int channel) {
  Channel& ch = Opened(channel);
  if (ch.mode != FileMode::kRandom) throw RunTimeError(error_number::kBadFileMode);
  return ch;
}

// All arguments are checked before DOS opens anything, so a rejected call leaves no handle behind.
// The slot is filled only after DOS succeeds, so a failed open leaves the channel free.
void FileChannels::Open(int channel, const std::string& name, FileMode mode, int record_length) {
  std::unique_ptr<Channel>& slot = Slot(channel);
  if (slot) throw RunTimeError(error_number::kFileAlreadyOpen);
  if (name.empty()) throw RunTimeError(error_number::kBadFileName);
  if (mode == FileMode::kRandom && (record_length < 1 || record_length > kMaxRecordLength))
    throw RunTimeError(error_number::kIllegalFunctionCall);
  int handle = -1;
  CheckDos(machine_.dos().Open(name, DosMode(mode), handle), error_number::kPathFileAccessError);
  slot = std::make_unique<Channel>(machine_.dos(), handle, mode, record_length);
}

void FileChannels::Close(int channel) {
  // Moving the channel out frees the slot at once. Closing a channel that is not open does
  // nothing, but a number out of range still throws.
  std::unique_ptr<Channel> ch = std::move(Slot(channel));
  // Closing only fails for a handle DOS does not know; the channel is free either way.
  if (ch) machine_.dos().Close(ch->handle);
}

void FileChannels::CloseAll() {
  for (int channel = kFirstChannel; channel <= kLastChannel; ++channel)
    Close(channel);
}

// Unlike Slot, answers false for a number out of range instead of throwing.
bool FileChannels::IsOpen(int channel) const {
  return channel >= kFirstChannel && channel <= kLastChannel && channels_[size_t(channel)];
}

std::optional<int> FileChannels::FreeChannel() const {
  for (int n = kFirstChannel; n <= kLastChannel; ++n) {
    if (!IsOpen(n)) return n;
  }
  return std::nullopt;
}

// For sequential input this may read from DOS to find out. For random files it reports on the last
// Get, and for output and append it is true.
bool FileChannels::Eof(int channel) {
  Channel& ch = Opened(channel);
  switch (ch.mode) {
    case FileMode::kInput:
      return ch.Peek() < 0;
    case FileMode::kRandom:
      return ch.read_past_end;
    default:
      return true;
  }
}

// The position lives in the channel, so the different input calls can follow one another on the
// same file, each starting where the last one stopped.
std::string FileChannels::InputItem(int channel) {
  return ReadItem(Reading(channel));
}

void FileChannels::InputItem(int channel, std::string& item) {
  ReadItem(Reading(channel), item);
}

void FileChannels::InputItemsToEnd(int channel, std::span<const size_t> lengths,
                                   const std::function<void(std::string_view)>& take) {
  ReadItemsToEnd(Reading(channel), lengths, take);
}

std::string FileChannels::InputTextValue(int channel) {
  return ReadTextValue(Reading(channel));
}

double FileChannels::InputNumber(int channel) {
  return ReadNumberValue(Reading(channel));
}

std::string FileChannels::LineInput(int channel) {
  return ReadLine(Reading(channel));
}

void FileChannels::Write(Channel& ch, std::string_view bytes) {
  // DOS takes a write of zero bytes as an order to cut the file at the current position.
  if (bytes.empty()) return;
  size_t done = 0;
  CheckDos(ch.dos.Write(ch.handle, bytes.data(), bytes.size(), done), error_number::kDiskFull);
  // DOS reports a full disk as success with fewer bytes written, so the count must be checked too.
  if (done < bytes.size()) throw RunTimeError(error_number::kDiskFull);
}

void FileChannels::Print(int channel, std::string_view text) {
  Write(Writing(channel), text);
}

void FileChannels::PrintLine(int channel, std::string_view text) {
  // One write, so a line reaches a shared file whole.
  std::string line(text);
  line += "\r\n";
  Write(Writing(channel), line);
}

namespace {

// Records count from 1: record 3 of length 128 starts at byte 256. The product is formed in 64
// bits, so it cannot overflow for the largest record number.
void SeekRecord(platform::Dos& dos, int handle, int64_t record, int record_length) {
  if (record < 1 || record > INT32_MAX) throw RunTimeError(error_number::kBadRecordNumber);
  int64_t position = 0;
  CheckDos(dos.Seek(handle, (record - 1) * record_length, 0, position));
}

}  // namespace

std::string FileChannels::Get(int channel, int64_t record) {
  Channel& ch = RandomAccess(channel);
  SeekRecord(ch.dos, ch.handle, record, ch.record_length);
  std::string data(size_t(ch.record_length), '\0');
  size_t got = 0;
  // A read may bring less than was asked, so only a read of nothing ends the loop early. With 100
  // bytes left of a 128-byte record, the result is those 100 and 28 NULs, and Eof then answers
  // true.
  while (got < data.size()) {
    size_t done = 0;
    CheckDos(ch.dos.Read(ch.handle, data.data() + got, data.size() - got, done));
    if (done == 0) break;
    got += done;
  }
  ch.read_past_end = got < data.size();
  return data;
}

// Shorter data is filled up with NULs to the whole record, so nothing of the old record remains
// behind it; longer data is an error and nothing is written.
void FileChannels::Put(int channel, int64_t record, std::string_view data) {
  Channel& ch = RandomAccess(channel);
  if (data.size() > size_t(ch.record_length)) throw RunTimeError(error_number::kFieldOverflow);
  SeekRecord(ch.dos, ch.handle, record, ch.record_length);
  std::string full(data);
  full.resize(size_t(ch.record_length), '\0');
  Write(ch, full);
}

// False means only that the lock conflicts with another, so the caller may try again; any other
// failure throws.
bool FileChannels::TryLock(int channel) {
  Channel& ch = Opened(channel);
  const int result = ch.dos.Lock(ch.handle, true);
  if (result == platform::dos_error::kLockViolation) return false;
  CheckDos(result, error_number::kPermissionDenied);
  return true;
}

int64_t FileChannels::Length(int channel) {
  Channel& ch = Opened(channel);
  int64_t size = 0;
  CheckDos(ch.dos.Size(ch.handle, size));
  return size;
}

void FileChannels::Truncate(int channel, int64_t length) {
  Channel& ch = Opened(channel);
  CheckDos(ch.dos.Truncate(ch.handle, length), error_number::kPermissionDenied);
}

void FileChannels::Unlock(int channel) {
  Channel& ch = Opened(channel);
  CheckDos(ch.dos.Unlock(ch.handle), error_number::kPermissionDenied);
}

void FileChannels::Commit(int channel) {
  Channel& ch = Opened(channel);
  CheckDos(ch.dos.Commit(ch.handle));
}

}  // namespace electa::runtime
