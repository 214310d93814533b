// The lines of a settings file as the poll file and the network file are written: UTF-8 with
// or without a byte-order mark, lines ended by LF or CR LF, counted from 1 for the messages.
#pragma once

#include <string_view>

namespace electa::host {

class SettingsLines {
 public:
  explicit SettingsLines(std::string_view bytes) : rest_(bytes) {
    if (rest_.starts_with("\xEF\xBB\xBF")) rest_.remove_prefix(3);
  }
  // The next line without its end; false once every line was given.
  bool Next(std::string_view& line) {
    if (rest_.empty()) return false;
    ++number_;
    const size_t end = rest_.find('\n');
    line = rest_.substr(0, end);
    rest_.remove_prefix(end == std::string_view::npos ? rest_.size() : end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    return true;
  }
  // The number of the line Next gave last; after the last, how many lines there are.
  int number() const { return number_; }

 private:
  std::string_view rest_;
  int number_ = 0;
};

}  // namespace electa::host
