// Any bytes as what a telnet client sends, fed in pieces after the session's opening offers.
// An FFh byte reaches the door only for a doubled IAC, so the door never gets more of them
// than the input holds IAC IAC pairs; and input with no IAC in it reaches the door as sent,
// each CR NUL or CR LF as a lone CR, however it was cut; a session that asks the terminal
// type reads the same.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "host/line/telnet_session.h"

namespace {

using electa::fuzz::Check;

size_t DoubledIacs(const std::string& bytes) {
  size_t pairs = 0;
  for (size_t i = 0; i + 1 < bytes.size(); ++i) {
    if (bytes[i] == '\xFF' && bytes[i + 1] == '\xFF') ++pairs, ++i;
  }
  return pairs;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  electa::fuzz::FuzzInput input(data, size);
  const std::vector<std::string> pieces = electa::fuzz::CutIntoPieces(input, text);

  electa::host::TelnetSession session;
  std::string to_door, to_caller;
  session.Start(to_caller);
  for (const std::string& piece : pieces)
    session.FromCaller(piece, to_door, to_caller);

  // Asking the terminal type changes the answers, never what the door reads; the type kept
  // is a name of at most 40 visible characters.
  electa::host::TelnetSession asking(electa::host::TelnetSession::Role::kServer,
                                     electa::host::TelnetSession::AskType::kYes);
  std::string asking_to_door, asking_to_caller;
  asking.Start(asking_to_caller);
  for (const std::string& piece : pieces)
    asking.FromCaller(piece, asking_to_door, asking_to_caller);
  Check(asking_to_door == to_door, "asking the terminal type leaves the door's bytes alone");
  Check(asking.terminal_type().size() <= 40, "a terminal type of at most 40 characters");
  for (char c : asking.terminal_type())
    Check(c > ' ' && c < 0x7F, "a terminal type of visible characters");

  size_t iacs = 0;
  for (char c : to_door)
    iacs += c == '\xFF';
  Check(iacs <= DoubledIacs(text), "an FFh byte reaches the door only for a doubled IAC");

  if (text.find('\xFF') != std::string::npos) return 0;
  std::string expected;
  bool after_cr = false;
  for (char c : text) {
    if (!(after_cr && (c == '\0' || c == '\n'))) expected.push_back(c);
    after_cr = c == '\r';
  }
  Check(to_door == expected, "bytes with no IAC reach the door as sent, Enter as one CR");
  return 0;
}
