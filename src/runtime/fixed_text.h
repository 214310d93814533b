// A fixed-width text field of N bytes: storing pads with blanks or cuts to N bytes, reading
// yields all N bytes, padding included. Before anything is stored the bytes are zero, as in
// a record that was created zeroed.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace electa::runtime {

template <size_t N>
class FixedText {
 public:
  static constexpr size_t kSize = N;

  FixedText() : text_(N, '\0') {}
  explicit FixedText(std::string_view value) { *this = value; }

  FixedText& operator=(std::string_view value) {
    text_.assign(value.substr(0, N));
    text_.resize(N, ' ');
    return *this;
  }

  const std::string& text() const { return text_; }
  operator const std::string&() const { return text_; }
  bool operator==(const FixedText&) const = default;

 private:
  std::string text_;
};

}  // namespace electa::runtime
