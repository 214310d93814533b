// The runtime's sequential readers over bytes already in memory: a line taken from a file,
// or a whole small file read at once. The bytes stay the caller's and must outlive it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "runtime/sequential_reader.h"

namespace electa::runtime {

class TextSource : public ByteSource {
 public:
  explicit TextSource(std::string_view bytes) : bytes_(bytes) {}
  int Peek() override { return at_ < bytes_.size() ? uint8_t(bytes_[at_]) : -1; }
  void Skip() override { ++at_; }

 private:
  std::string_view bytes_;
  size_t at_ = 0;
};

}  // namespace electa::runtime
