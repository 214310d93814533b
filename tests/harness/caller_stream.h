// What a caller has seen of a door's output so far, read in order: each wait looks for its
// text after the last one found, as a caller reads one prompt after another.
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace electa::testing {

class CallerStream {
 public:
  void Add(const std::string& bytes) { seen_ += bytes; }
  const std::string& seen() const { return seen_; }

  // Calls `pump(20)` (which reads more and returns false once the door's side is gone)
  // until `text` has come after what was waited for before, for `patience_ms` at most; on
  // failure says so with what `context()` gives then (the door's log, say).
  template <typename Pump, typename Context>
  bool WaitFor(const std::string& text, int patience_ms, Pump pump, Context context) {
    for (int waited = 0; waited < patience_ms; waited += 20) {
      const size_t at = seen_.find(text, looked_at_);
      if (at != std::string::npos) {
        looked_at_ = at + text.size();
        return true;
      }
      if (!pump(20)) break;
    }
    ADD_FAILURE() << "never saw \"" << text << "\"; " << context();
    return false;
  }

 private:
  std::string seen_;
  size_t looked_at_ = 0;
};

// A caller's keys as they go on the wire: on telnet, Enter is CR NUL.
inline std::string CallerKeys(const std::string& keys, bool telnet) {
  std::string bytes;
  for (const char c : keys) {
    bytes += c;
    if (c == '\r' && telnet) bytes += '\0';
  }
  return bytes;
}

}  // namespace electa::testing
