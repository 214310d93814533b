// The program's file channels #1 to #15: open and close, sequential input of items, values
// and lines, output, random records, whole-file locks and the end-of-file test, over the
// emulated DOS's files.
//
// A channel holds a DOS handle from Open to Close and nothing else between operations that
// another process could see: writes go to DOS at once, and reading ahead is only a buffer of
// what DOS already gave, refilled from the file's current contents when it runs out. Every
// fault is a RunTimeError with the classic number: 52 for a channel number outside 1..15 or
// not open, 54 for an operation the channel's mode does not allow, 55 for opening a channel
// that is open, the DOS errors mapped as ErrorFromDos does.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace electa::platform {
class Machine;
}

namespace electa::runtime {

enum class FileMode {
  kInput,   // an existing file, read from the start
  kOutput,  // created, or emptied when it exists
  kAppend,  // created when missing; written at the end
  kRandom,  // records of a fixed length; created when missing
};

class FileChannels {
 public:
  static constexpr int kFirstChannel = 1;
  static constexpr int kLastChannel = 15;
  static constexpr int kDefaultRecordLength = 128;

  explicit FileChannels(platform::Machine& machine);
  ~FileChannels();
  FileChannels(const FileChannels&) = delete;
  FileChannels& operator=(const FileChannels&) = delete;

  // The record length counts for kRandom only: 1 to 32767.
  void Open(int channel, const std::string& name, FileMode mode,
            int record_length = kDefaultRecordLength);
  // A channel that is not open is left alone.
  void Close(int channel);
  void CloseAll();
  bool IsOpen(int channel) const;
  // The lowest channel nobody holds; none when every one is open.
  std::optional<int> FreeChannel() const;

  // Sequential input (sequential_reader.h tells the rules).
  // True when nothing more can be read; on a random channel, when the last Get read past
  // the end of the data; on an output channel always.
  bool Eof(int channel);
  std::string InputItem(int channel);
  void InputItem(int channel, std::string& item);  // into `item`, keeping its room
  // Every item of one of these lengths to the end of the file, each handed to `take`
  // (ReadItemsToEnd()).
  void InputItemsToEnd(int channel, std::span<const size_t> lengths,
                       const std::function<void(std::string_view)>& take);
  std::string InputTextValue(int channel);
  double InputNumber(int channel);
  std::string LineInput(int channel);

  // Output and append channels. A disk that takes less than all is full (error 61).
  void Print(int channel, std::string_view text);
  void PrintLine(int channel, std::string_view text);  // the text and CR LF

  // Random channels; records count from 1 (error 63 below that). A record that lies past the
  // end of the file, wholly or partly, reads as zero bytes where the file has no data.
  std::string Get(int channel, int64_t record);
  // Data shorter than the record is padded with zero bytes; longer is error 50.
  void Put(int channel, int64_t record, std::string_view data);

  // Whole-file locks between processes, for any mode. TryLock never waits: false when another
  // holds the file, so the program can go on running while it tries again.
  bool TryLock(int channel);
  void Unlock(int channel);
  // The file's length in bytes, and setting it (a shorter length cuts the file there).
  int64_t Length(int channel);
  void Truncate(int channel, int64_t length);
  // The channel's data reaches the disk.
  void Commit(int channel);

 private:
  struct Channel;
  // The channel's place, empty when it is not open; error 52 outside 1..15.
  std::unique_ptr<Channel>& Slot(int channel);
  Channel& Opened(int channel);
  Channel& Reading(int channel);
  Channel& Writing(int channel);
  Channel& RandomAccess(int channel);
  void Write(Channel& ch, std::string_view bytes);

  platform::Machine& machine_;
  std::array<std::unique_ptr<Channel>, kLastChannel + 1> channels_;
};

}  // namespace electa::runtime
