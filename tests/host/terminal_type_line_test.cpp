// A line on which the door is the caller's telnet server, opened with what the client already
// said about its terminal type: the characters the door sends and reads follow it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "host/line/ansi_clear_codec.h"
#include "host/line/line_opener.h"
#include "host/line/link.h"

namespace electa::host {
namespace {

using namespace std::string_literals;

// IAC WILL TERMINAL-TYPE and IAC WONT TERMINAL-TYPE.
const std::string kWillType = "\xff\xfb\x18", kWontType = "\xff\xfc\x18";
// Builds the client's whole IS answer. The `s` suffix keeps the 0 that means IS; without it the
// string would end before that byte.
std::string Is(const std::string& type) {
  return "\xff\xfa\x18\x00"s + type + "\xff\xf0";
}

// Everything the client's end holds now.
std::string Drain(int fd) {
  std::string got;
  char buffer[4096];
  // Ends once 100 ms pass with nothing to read, or when the other end has closed. Polling before
  // each read keeps the blocking socket from stalling the test.
  for (pollfd p{fd, POLLIN, 0}; poll(&p, 1, 100) > 0;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    got.append(buffer, size_t(n));
  }
  return got;
}

TEST(TerminalTypeLine, TheClientsTypeChoosesTheCharactersBothWays) {
  struct Case {
    const char* what;
    const char* link;
    std::string client_says;  // before the door asks, as a quick client's answers arrive
    std::string door_sends_as;
    char key_reaches_door;
  };
  // DF is the upper half block in code page 437, U+2580 or E2 96 80 in UTF-8, and the form feed
  // reaches a UTF-8 terminal as the ANSI clear sequence. In the other direction C3 A9 is é, which
  // the door reads as 82.
  const std::string door_sends = "\xdf\f";
  for (const Case& c : {
           Case{"a UTF-8 terminal", "listen:23", kWillType + Is("XTERM") + "\xc3\xa9",
                "\xe2\x96\x80"s + std::string(kAnsiClearScreen), '\x82'},
           Case{"a PC-style terminal", "listen:23", kWillType + Is("SYNCTERM") + "\x82", door_sends,
                '\x82'},
           Case{"a client that will not say", "listen:23", kWontType + "\x82", door_sends, '\x82'},
           Case{",cp437 whatever the client says", "listen:23,cp437",
                kWillType + Is("XTERM") + "\x82", door_sends, '\x82'},
       }) {
    SCOPED_TRACE(c.what);
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
    // One thread plays both ends, so a read on the line's side that found nothing would otherwise
    // wait for good.
    fcntl(pair[1], F_SETFL, O_NONBLOCK);
    ASSERT_EQ(write(pair[0], c.client_says.data(), c.client_says.size()),
              ssize_t(c.client_says.size()));
    const Result<Link> link = ParseLink(c.link);
    ASSERT_TRUE(link.ok());
    OpenedLine line = OpenStreamLine(*link, {pair[1], nullptr, -1});
    ASSERT_TRUE(line.ok()) << line.message();
    // Taken out before the door writes, so the negotiation bytes cannot turn up in `sent`.
    const std::string opening = Drain(pair[0]);
    const bool asked = opening.find("\xff\xfd\x18") != std::string::npos;
    // With ,cp437 the characters are already decided, so the question is not asked.
    EXPECT_EQ(asked, !link->cp437) << "DO TERMINAL-TYPE";
    for (char b : door_sends)
      EXPECT_TRUE((*line)->PutByte(uint8_t(b)));
    (*line)->Flush();
    const std::string sent = Drain(pair[0]);
    EXPECT_NE(sent.find(c.door_sends_as), std::string::npos) << sent;
    // The other form must be absent too: no E2 where the bytes go out unchanged, and no raw DF 0C
    // where they are translated.
    EXPECT_EQ(sent.find(door_sends == c.door_sends_as ? "\xe2" : door_sends), std::string::npos)
        << sent;
    uint8_t key = 0;
    ASSERT_TRUE((*line)->TakeByte(key));
    EXPECT_EQ(char(key), c.key_reaches_door) << "the key typed before the type was known";
    close(pair[0]);
  }
}

}  // namespace
}  // namespace electa::host
