// The clear screen alone for boards that convert code page 437 themselves, and how a link's
// suffixes choose the telnet role and the layers.
#include "host/line/ansi_clear_codec.h"

#include <gtest/gtest.h>

#include <string>

#include "host/line/link.h"

namespace electa::host {
namespace {

using namespace std::string_literals;

// Towards the caller, a form feed becomes ESC[2J, which erases the screen, and ESC[H, which homes
// the cursor; the other bytes tried pass through. Towards the door, nothing changes.
TEST(AnsiClearCodec, OnlyTheFormFeedChanges) {
  const struct {
    const char* what;
    std::string from_door;
    std::string to_caller;
  } kCases[] = {
      {"the clear screen", "\f", "\x1b[2J\x1b[H"},
      {"art and colours as they are", "\x1b[1;33m\xdb\xdf\xdc\r\n", "\x1b[1;33m\xdb\xdf\xdc\r\n"},
      {"0xFF and NUL as they are", "\xff\x00"s, "\xff\x00"s},
      {"a clear screen among text", "a\fb", "a\x1b[2J\x1b[Hb"},
  };
  for (const auto& c : kCases) {
    // A new codec for each case, so that no state from one row of the table can reach the next.
    AnsiClearCodec codec;
    std::string sent;
    for (char byte : c.from_door)
      codec.FromDoor(uint8_t(byte), sent);
    EXPECT_EQ(sent, c.to_caller) << c.what;
  }
  // The other way, even a form feed stays as typed, C3 A9 is not turned into a single code page
  // 437 byte, and nothing is answered to the caller.
  AnsiClearCodec codec;
  std::string to_door, answers;
  codec.FromCaller("1\r\xc3\xa9\f"s, to_door, answers);
  EXPECT_EQ(to_door, "1\r\xc3\xa9\f"s);
  EXPECT_EQ(answers, "");
}

// The telnet suffix makes an fd link an inherited session, while listen:2323 is the telnet server
// with or without it.
TEST(LinkSuffixes, ChooseTheTelnetRoleAndTheClearScreen) {
  const struct {
    const char* text;
    Link::Telnet telnet;
    bool utf8, ansi_clear;
  } kCases[] = {
      {"fd:16", Link::Telnet::kNone, false, false},
      {"fd:16,telnet", Link::Telnet::kInherited, false, false},
      {"stdio,ansi-clear", Link::Telnet::kNone, false, true},
      {"fd:3,ansi-clear,telnet", Link::Telnet::kInherited, false, true},
      {"listen:2323", Link::Telnet::kServer, false, false},
      {"listen:2323,telnet,utf8", Link::Telnet::kServer, true, false},
  };
  for (const auto& c : kCases) {
    const Result<Link> link = ParseLink(c.text);
    // The checks below read the link, so a failed parse must end the test here.
    ASSERT_TRUE(link.ok()) << c.text << ": " << link.message();
    EXPECT_EQ(link->telnet, c.telnet) << c.text;
    EXPECT_EQ(link->utf8, c.utf8) << c.text;
    EXPECT_EQ(link->ansi_clear, c.ansi_clear) << c.text;
  }
  const Result<Link> none = ParseLink("none,ansi-clear");
  ASSERT_FALSE(none.ok());
  EXPECT_EQ(none.message(), "none takes no suffix");
}

}  // namespace
}  // namespace electa::host
