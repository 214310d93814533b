// What the fuzz targets share: a rule check that the fuzzer keeps as a crash, and a reader
// that takes a target's choices (where to cut, which reader) from the front of the input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace electa::fuzz {

// A broken rule ends the run with an abort, which the fuzzer records with the input and
// the replay reports as a crashed test.
inline void Check(bool holds, const char* rule) {
  if (holds) return;
  std::fprintf(stderr, "fuzz rule broken: %s\n", rule);
  std::abort();
}

class FuzzInput {
 public:
  FuzzInput(const uint8_t* data, size_t size) : bytes_(reinterpret_cast<const char*>(data), size) {}

  // The next byte, or 0 when the input is used up, so every input is a valid one.
  uint8_t TakeByte() {
    if (bytes_.empty()) return 0;
    const uint8_t b = uint8_t(bytes_.front());
    bytes_.remove_prefix(1);
    return b;
  }
  // What is left, as the byte string the parser gets.
  std::string Rest() const { return std::string(bytes_); }

 private:
  std::string_view bytes_;
};

// Cuts `text` into pieces at up to three places chosen by the input's next bytes, so a
// sequence split over several calls gets tried as well as a whole one.
inline std::vector<std::string> CutIntoPieces(FuzzInput& input, const std::string& text) {
  const int cuts = input.TakeByte() % 4;
  std::vector<size_t> at;
  for (int i = 0; i < cuts; ++i)
    at.push_back(size_t(input.TakeByte()) * text.size() / 255);
  std::vector<std::string> pieces;
  size_t from = 0;
  for (size_t cut : at) {
    if (cut < from) continue;  // positions out of order just merge pieces
    pieces.push_back(text.substr(from, cut - from));
    from = cut;
  }
  pieces.push_back(text.substr(from));
  return pieces;
}

}  // namespace electa::fuzz
