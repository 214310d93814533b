// The runtime's sequential reader over a byte string held in memory, with the position in
// view so a target can tell whether a read moved on.
#pragma once

#include <string>
#include <utility>

#include "runtime/sequential_reader.h"

namespace electa::fuzz {

class ByteStringSource : public runtime::ByteSource {
 public:
  explicit ByteStringSource(std::string bytes) : bytes_(std::move(bytes)) {}
  int Peek() override { return at_end() ? -1 : uint8_t(bytes_[position_]); }
  void Skip() override {
    if (!at_end()) ++position_;
  }
  size_t position() const { return position_; }
  bool at_end() const { return position_ >= bytes_.size(); }

 private:
  std::string bytes_;
  size_t position_ = 0;
};

}  // namespace electa::fuzz
