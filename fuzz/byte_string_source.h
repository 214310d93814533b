// The runtime's sequential reader over a byte string held in memory, with the position in
// view so a target can tell whether a read moved on.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>

#include "runtime/sequential_reader.h"

namespace electa::fuzz {

class ByteStringSource : public runtime::ByteSource {
 public:
  // With a `window`, the bytes are also offered that many at a time, as a read-ahead.
  explicit ByteStringSource(std::string bytes, size_t window = 0)
      : bytes_(std::move(bytes)), window_(window) {}
  int Peek() override { return at_end() ? -1 : uint8_t(bytes_[position_]); }
  void Skip() override {
    if (!at_end()) ++position_;
  }
  std::string_view Buffered() override {
    if (window_ == 0) return {};
    if (position_ >= window_end_) window_end_ = std::min(bytes_.size(), position_ + window_);
    return std::string_view(bytes_).substr(position_, window_end_ - position_);
  }
  void SkipBuffered(size_t count) override { position_ += count; }
  size_t position() const { return position_; }
  bool at_end() const { return position_ >= bytes_.size(); }

 private:
  std::string bytes_;
  size_t window_;
  size_t position_ = 0, window_end_ = 0;
};

}  // namespace electa::fuzz
