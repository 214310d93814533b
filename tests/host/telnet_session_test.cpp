// The telnet layer against what clients send: IAC sequences of every kind, the two forms of
// Enter, and all of them split across reads at every point.
#include "host/line/telnet_session.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness/case_name.h"

namespace electa::host {
namespace {

using namespace std::string_literals;

// IAC and the codes around it, spelled out so the cases read like the protocol.
const std::string kIac = "\xff";
// Each code is a string of one byte, so a sequence is built by adding them: kIac + kDo + kNaws is
// FF FD 1F.
const std::string kWill = "\xfb", kWont = "\xfc", kDo = "\xfd", kDont = "\xfe";
const std::string kSb = "\xfa", kSe = "\xf0";
// Binary is option 0, so it needs the `s` suffix: a plain "\x00" would convert to an empty string
// and the option byte would vanish from each sequence built with it.
const std::string kBinary = "\x00"s, kEcho = "\x01", kSga = "\x03", kTtype = "\x18";
const std::string kNaws = "\x1f", kLinemode = "\x22", kCompress2 = "\x56";

// A session that has made its opening offers, as on a new connection.
struct Started {
  // The opening goes to a string of its own, so `answers` holds just what the session says in
  // reply to the client.
  Started() { session.Start(opening); }
  // Feeds `pieces` one read at a time; returns what the door reads.
  std::string Feed(const std::vector<std::string>& pieces) {
    // Fresh for each call, whereas `answers` and the session's place inside a sequence carry over
    // from one piece, and one call, to the next.
    std::string to_door;
    for (const std::string& p : pieces)
      session.FromCaller(p, to_door, answers);
    return to_door;
  }
  TelnetSession session;
  std::string opening, answers;
};

TEST(TelnetSession, OffersACharacterAtATimeBinarySessionWithTheDoorEchoing) {
  Started s;
  // In order: WILL ECHO, WILL SGA, DO SGA, WILL BINARY, DO BINARY. The client's agreement mirrors
  // it, DO for each WILL and WILL for each DO.
  EXPECT_EQ(s.opening, kIac + kWill + kEcho + kIac + kWill + kSga + kIac + kDo + kSga + kIac +
                           kWill + kBinary + kIac + kDo + kBinary);
  // A client that agrees to everything gets no further word: no negotiation loop.
  s.Feed({kIac + kDo + kEcho + kIac + kDo + kSga + kIac + kWill + kSga + kIac + kDo + kBinary +
          kIac + kWill + kBinary});
  EXPECT_EQ(s.answers, "");
}

struct FilterCase {
  const char* what;
  std::string from_caller;
  std::string to_door;
  std::string answers;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// FilterCase. Failures then show the case's name instead of its raw bytes.
void PrintTo(const FilterCase& c, std::ostream* os) {
  *os << c.what;
}

class TelnetFilter : public ::testing::TestWithParam<FilterCase> {};

TEST_P(TelnetFilter, WholeAndSplitAtEveryByte) {
  const FilterCase& c = GetParam();
  {
    Started s;
    EXPECT_EQ(s.Feed({c.from_caller}), c.to_door) << c.what;
    EXPECT_EQ(s.answers, c.answers) << c.what;
  }
  // The same bytes in two reads, cut at each place in turn.
  for (size_t cut = 1; cut < c.from_caller.size(); ++cut) {
    // A new session for each cut, as a used one remembers options and half-read sequences.
    // "A\r\nB" is cut after 1, 2 and 3 bytes; the cut after 2 leaves CR at the end of one read and
    // LF at the start of the next, and the door must still get "A\rB".
    Started s;
    EXPECT_EQ(s.Feed({c.from_caller.substr(0, cut), c.from_caller.substr(cut)}), c.to_door)
        << c.what << ", cut after " << cut;
    EXPECT_EQ(s.answers, c.answers) << c.what << ", cut after " << cut;
  }
}

// Literals are broken up after some hex escapes because an escape takes in every hex digit that
// follows: "\xffb" would be one oversized character, not FF and 'b'. In the case without an SE,
// IAC F1 ends the first subnegotiation, so "ok" passes; the second is ended by IAC DO NAWS, which
// is still answered with WONT NAWS.
INSTANTIATE_TEST_SUITE_P(
    Table, TelnetFilter,
    ::testing::Values(
        FilterCase{"plain text passes", "Yes\x1b[A\x08", "Yes\x1b[A\x08", ""},
        FilterCase{"IAC IAC is one 0xFF", "a" + kIac + kIac + "b", "a\xff"s + "b", ""},
        FilterCase{"an option the door does not do is refused", "x" + kIac + kDo + kNaws + "y",
                   "xy", kIac + kWont + kNaws},
        FilterCase{"an option the client offers is declined",
                   kIac + kWill + kTtype + kIac + kWill + kNaws, "",
                   kIac + kDont + kTtype + kIac + kDont + kNaws},
        FilterCase{"the client's line mode is declined", kIac + kWill + kLinemode + "k", "k",
                   kIac + kDont + kLinemode},
        FilterCase{"the client may not echo: the door does", kIac + kWill + kEcho, "",
                   kIac + kDont + kEcho},
        FilterCase{"a subnegotiation is removed",
                   "a" + kIac + kSb + kTtype + "\x00"s + "xterm" + kIac + kSe + "b", "ab", ""},
        FilterCase{"an 0xFF inside a subnegotiation does not end it",
                   kIac + kSb + kNaws + "\x00\x50"s + kIac + kIac + "\x00\x19"s + kIac + kSe + "z",
                   "z", ""},
        FilterCase{"a subnegotiation without its SE ends at the next command",
                   kIac + kSb + kTtype + "vt" + kIac + "\xf1" + "ok" + kIac + kSb + kNaws + kIac +
                       kDo + kNaws + "!",
                   "ok!", kIac + kWont + kNaws},
        FilterCase{"a compression start the door never agreed to changes nothing after it",
                   kIac + kSb + kCompress2 + kIac + kSe + "plain" + kIac + kSb + kCompress2 +
                       "\x17" + kIac + "\x3f" + "\x06" + kIac + kSb + "\x46\x17" + kIac + "\x06",
                   "plain\x06", ""},
        FilterCase{"commands are removed (NOP, AYT, IP, GA)",
                   "1" + kIac + "\xf1" + "2" + kIac + "\xf6" + "3" + kIac + "\xf4" + kIac + "\xf9",
                   "123", ""},
        FilterCase{"CR NUL is Enter", "A\r\x00"s + "B", "A\rB", ""},
        FilterCase{"CR LF is Enter", "A\r\nB", "A\rB", ""},
        FilterCase{"Enter twice", "\r\x00\r\x00"s, "\r\r", ""},
        FilterCase{"a bare CR is Enter too", "\r1", "\r1", ""},
        FilterCase{"NUL and LF on their own pass", "\x00"s + "\n", "\x00\n"s, ""},
        FilterCase{"only the one byte after CR is its pair", "\r\n\n", "\r\n", ""}),
    electa::testing::CaseName{});

TEST(TelnetSession, AnswersOnlyWhatChangesAnOption) {
  struct Case {
    const char* what;
    std::string from_caller;
    std::string answers;
  };
  // The replies depend on the state each option has reached. After the opening's WILL ECHO, DO
  // ECHO switches it on silently; the first DONT ECHO switches it off and gets WONT ECHO, and the
  // second finds it off and gets nothing. DONT SGA merely turns down an offer, so it is met with
  // silence, but a later DO SGA changes the option and has to be confirmed with WILL SGA. An
  // option the door lacks, such as NAWS, never changes state, so two requests get two refusals.
  for (const Case& c : {
           Case{"asked twice for what is on: one silence", kIac + kDo + kEcho + kIac + kDo + kEcho,
                ""},
           Case{"switching the door's echo off after agreeing to it",
                kIac + kDo + kEcho + kIac + kDont + kEcho + kIac + kDont + kEcho,
                kIac + kWont + kEcho},
           Case{"a refused offer needs no reply", kIac + kDont + kSga + kIac + kWont + kBinary, ""},
           Case{"what the door offered and was refused may be asked for later",
                kIac + kDont + kSga + kIac + kDo + kSga, kIac + kWill + kSga},
           Case{"the client stops binary after agreeing to it",
                kIac + kWill + kBinary + kIac + kWont + kBinary + kIac + kWont + kBinary,
                kIac + kDont + kBinary},
           Case{"a refused option is refused again each time it is asked",
                kIac + kDo + kNaws + kIac + kDo + kNaws,
                kIac + kWont + kNaws + kIac + kWont + kNaws},
       }) {
    Started s;
    s.Feed({c.from_caller});
    EXPECT_EQ(s.answers, c.answers) << c.what;
  }
}

TEST(TelnetSession, DoublesIacInWhatTheDoorSends) {
  struct Case {
    uint8_t byte;
    std::string sent;
  };
  // FF is the one byte doubled; its neighbour FE, a command code only after an IAC, goes out once.
  // CR is sent as it is, with no NUL or LF added.
  for (const Case& c : {Case{'A', "A"}, Case{0xFF, "\xff\xff"}, Case{'\r', "\r"},
                        Case{0x00, "\x00"s}, Case{0xFE, "\xfe"}}) {
    Started s;
    std::string sent;
    s.session.FromDoor(c.byte, sent);
    // Cast to int because a uint8_t would be printed as a character.
    EXPECT_EQ(sent, c.sent) << int(c.byte);
  }
}

// Asking the client's terminal type: DO TERMINAL-TYPE with the opening, one SEND once the
// client agrees, and its IS answer, whole or split anywhere; a refusal settles it too.
TEST(TelnetSession, AsksTheTerminalTypeAndTakesTheFirstAnswer) {
  // After the option byte, 1 is SEND and 0 is IS. kIs is left open: each case adds the name and
  // the closing IAC SE.
  const std::string kSend = kIac + kSb + kTtype + "\x01" + kIac + kSe;
  const std::string kIs = kIac + kSb + kTtype + "\x00"s;
  struct Case {
    const char* what;
    std::string from_caller;
    std::string answers;
    bool settled;
    std::string type;
  };
  // In the 40-character case the limit counts what arrives, not what is kept. "AN", ESC, "SI" and
  // the space are 6 characters, so 34 of the 60 X's fit; dropping ESC and the space leaves "ANSI"
  // and 34 X's, 38 in all. Filtering first would have let 36 X's through.
  for (const Case& c : {
           Case{"no answer yet", "", "", false, ""},
           Case{"agreed, asked, answered",
                kIac + kWill + kTtype + kIs + "XTERM-256COLOR" + kIac + kSe, kSend, true,
                "XTERM-256COLOR"},
           Case{"refused", kIac + kWont + kTtype, "", true, ""},
           Case{"agreed and not yet answered", kIac + kWill + kTtype, kSend, false, ""},
           Case{"a second answer changes nothing",
                kIac + kWill + kTtype + kIs + "SYNCTERM" + kIac + kSe + kIs + "XTERM" + kIac + kSe,
                kSend, true, "SYNCTERM"},
           Case{"of its first 40 characters, the visible ones",
                kIac + kWill + kTtype + kIs + "AN\x1bSI " + std::string(60, 'X') + kIac + kSe,
                kSend, true, "ANSI" + std::string(34, 'X')},
           Case{"another option's subnegotiation is no answer",
                kIac + kWill + kTtype + kIac + kSb + kNaws + "\x00\x50\x00\x19"s + kIac + kSe,
                kSend, false, ""},
       }) {
    // Both ends are included, so the answer also comes whole with an empty read before or after
    // it, and the case with no bytes still runs once.
    for (size_t cut = 0; cut <= c.from_caller.size(); ++cut) {
      TelnetSession session(TelnetSession::Role::kServer, TelnetSession::AskType::kYes);
      std::string opening, to_door, answers;
      session.Start(opening);
      // The question is the last thing in the opening, after the usual offers.
      EXPECT_EQ(opening.substr(opening.size() - 3), kIac + kDo + kTtype) << c.what;
      session.FromCaller(c.from_caller.substr(0, cut), to_door, answers);
      session.FromCaller(c.from_caller.substr(cut), to_door, answers);
      EXPECT_EQ(to_door, "") << c.what << ", cut after " << cut;
      EXPECT_EQ(answers, c.answers) << c.what << ", cut after " << cut;
      // An empty type does not tell a refusal from an answer still to come; the settled flag does.
      EXPECT_EQ(session.terminal_type_settled(), c.settled) << c.what << ", cut after " << cut;
      EXPECT_EQ(session.terminal_type(), c.type) << c.what << ", cut after " << cut;
    }
  }
  // Not asked, the type is settled from the start and the client's offer declined.
  Started s;
  EXPECT_TRUE(s.session.terminal_type_settled());
  EXPECT_EQ(s.opening.find(kDo + kTtype), std::string::npos);
}

// A socket the board negotiated on at log-on: the same framing, and not a byte of the
// door's own, whatever the client says.
TEST(TelnetSession, OnAnInheritedSocketItStripsAndDoublesButNeverNegotiates) {
  TelnetSession session(TelnetSession::Role::kInherited);
  std::string opening;
  session.Start(opening);
  EXPECT_EQ(opening, "");
  std::string to_door, answers;
  // A server session would answer the first two requests with WONT NAWS and DONT TERMINAL-TYPE.
  // Here they are removed in silence, while IAC IAC still becomes one FF and CR NUL one CR.
  session.FromCaller("1" + kIac + kDo + kNaws + kIac + kWill + kTtype + kIac + kDo + kEcho + kIac +
                         kSb + kNaws + "\x00\x50"s + kIac + kSe + kIac + kIac + "2\r\x00"s,
                     to_door, answers);
  EXPECT_EQ(to_door,
            "1\xff"
            "2\r");
  EXPECT_EQ(answers, "");
  std::string sent;
  session.FromDoor(0xFF, sent);
  EXPECT_EQ(sent, kIac + kIac);
}

}  // namespace
}  // namespace electa::host
