/*
 * Checks how raw input bytes become PC keys, each a pair of ASCII code and scan code. A table of
 * byte strings goes through a fresh decoder per case, with the wait for more bytes declared over
 * before the keys are collected. Separate tests then feed one decoder in pieces, to see what it
 * holds back between reads, and check the simpler rules for standard input. Those tests pass bytes
 * in memory; the last one reads through a pipe to tell "nothing yet" from the end of the input.
 */
#include "host/console/key_decoder.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "harness/case_name.h"
#include "host/console/stdin_keys.h"
#include "host/console/tty_keys.h"

namespace electa::host {
namespace {

using platform::PcKey;

// Timeout() comes after all bytes and before the first Take(), so an unfinished sequence at the
// end, such as a lone Esc, is settled into keys and not left out of the result.
std::vector<PcKey> Decode(const std::string& bytes, bool then_timeout = true) {
  KeyDecoder decoder;
  decoder.Feed(bytes);
  if (then_timeout) decoder.Timeout();
  std::vector<PcKey> keys;
  for (PcKey k; decoder.Take(k);)
    keys.push_back(k);
  return keys;
}

// Turns keys into text so that a mismatch prints both whole lists: 'a' with scan code 30 shows as
// "(97,30)".
std::string Show(const std::vector<PcKey>& keys) {
  std::string out;
  for (const PcKey& k : keys)
    out += "(" + std::to_string(k.ascii) + "," + std::to_string(k.scan) + ")";
  return out;
}

// A std::string built from a plain literal stops at the first NUL, so bytes holding a zero would
// need an explicit length.
struct KeyCase {
  const char* name;
  std::string bytes;
  std::vector<PcKey> keys;
};
using electa::testing::PrintTo;  // a case prints as its name

class TerminalKeys : public ::testing::TestWithParam<KeyCase> {};

TEST_P(TerminalKeys, BecomePcKeys) {
  EXPECT_EQ(Show(Decode(GetParam().bytes)), Show(GetParam().keys)) << GetParam().name;
}

// A key without a character has ASCII 0 and is known by its scan code alone, as in the PC BIOS:
// Ext(59) is F1.
constexpr PcKey Ext(uint8_t scan) {
  return {0, scan};
}

// In the modified forms the number after the semicolon is the xterm modifier: 2 Shift, 3 Alt, 5
// Ctrl. So "\x1b[15;5~" is Ctrl-F5 and gives 98, four above the 94 of Ctrl-F1. Some literals are
// split because a hex escape swallows every hex digit after it: "\x1b" directly followed by a
// letter a would read as one escape.
INSTANTIATE_TEST_SUITE_P(
    Table, TerminalKeys,
    ::testing::Values(
        KeyCase{"letters with their keys' scan codes", "aZ1", {{'a', 30}, {'Z', 44}, {'1', 2}}},
        KeyCase{"Enter as CR or LF", "\r\n", {{13, 28}, {13, 28}}},
        KeyCase{"Backspace as DEL or BS", std::string("\x7f\x08"), {{8, 14}, {8, 14}}},
        KeyCase{"Tab", "\t", {{9, 15}}}, KeyCase{"Ctrl-C", "\x03", {{3, 46}}},
        KeyCase{"a lone Esc once the wait is over", "\x1b", {{27, 1}}},
        KeyCase{"Esc Esc", "\x1b\x1b", {{27, 1}, {27, 1}}},
        // F1 to F4 in the xterm, VT220 and Linux console forms, F5 to F10 by number.
        KeyCase{"F1-F4 SS3", "\x1bOP\x1bOQ\x1bOR\x1bOS", {Ext(59), Ext(60), Ext(61), Ext(62)}},
        KeyCase{"F1-F4 CSI tilde",
                "\x1b[11~\x1b[12~\x1b[13~\x1b[14~",
                {Ext(59), Ext(60), Ext(61), Ext(62)}},
        KeyCase{"F1-F5 Linux console", "\x1b[[A\x1b[[B\x1b[[E", {Ext(59), Ext(60), Ext(63)}},
        KeyCase{"F5-F10",
                "\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~",
                {Ext(63), Ext(64), Ext(65), Ext(66), Ext(67), Ext(68)}},
        KeyCase{"F11 F12", "\x1b[23~\x1b[24~", {Ext(133), Ext(134)}},
        KeyCase{"modified F keys",
                "\x1b[1;2P\x1b[15;5~\x1b[21;3~\x1bO5Q",
                {Ext(84), Ext(98), Ext(113), Ext(95)}},
        KeyCase{"rxvt Ctrl-F1", "\x1b[11^", {Ext(94)}},
        // Alt as an Esc prefix or as the eighth bit.
        KeyCase{"Alt-X and Alt-N by Esc prefix", "\x1bx\x1bN", {Ext(45), Ext(49)}},
        KeyCase{"Alt-letters row by row",
                "\x1bq\x1bp\x1b"
                "a\x1bl\x1bz\x1bm",
                {Ext(16), Ext(25), Ext(30), Ext(38), Ext(44), Ext(50)}},
        KeyCase{"Alt-digits",
                "\x1b"
                "1\x1b"
                "0\x1b=",
                {Ext(120), Ext(129), Ext(131)}},
        KeyCase{"Alt-X by meta", "\xf8", {Ext(45)}},
        KeyCase{"Alt with a key of no Alt code", "\x1b.", {{27, 1}, {'.', 52}}},
        KeyCase{"Alt-O is no SS3 once the wait is over", "\x1bO", {Ext(24)}},
        // Cursor and editing keys in their common forms.
        KeyCase{"arrows CSI and SS3",
                "\x1b[A\x1b[B\x1b[C\x1b[D\x1bOA\x1bOD",
                {Ext(72), Ext(80), Ext(77), Ext(75), Ext(72), Ext(75)}},
        KeyCase{"Home End",
                "\x1b[H\x1b[F\x1bOH\x1bOF\x1b[1~\x1b[4~\x1b[7~\x1b[8~",
                {Ext(71), Ext(79), Ext(71), Ext(79), Ext(71), Ext(79), Ext(71), Ext(79)}},
        KeyCase{"Ins Del PgUp PgDn",
                "\x1b[2~\x1b[3~\x1b[5~\x1b[6~",
                {Ext(82), Ext(83), Ext(73), Ext(81)}},
        KeyCase{"Ctrl-arrows", "\x1b[1;5D\x1b[1;5C", {Ext(115), Ext(116)}},
        KeyCase{"Shift-Tab", "\x1b[Z", {Ext(15)}},
        KeyCase{
            "keypad in application mode", "\x1bOM\x1bOq\x1bOk", {{13, 28}, {'1', 2}, {'+', 13}}},
        // UTF-8 characters become their code page 437 byte; others are no key.
        KeyCase{"UTF-8", "\xc3\xa9\xe2\x96\x92\xe2\x94\x80", {{0x82, 0}, {0xB1, 0}, {0xC4, 0}}},
        KeyCase{"UTF-8 outside the code page",
                "\xe2\x82\xac"
                "a",
                {{'a', 30}}},
        KeyCase{"reports that are no keys",
                "\x1b[?1;2c\x1b[<0;3;4M\x1b[I"
                "b",
                {{'b', 48}}},
        KeyCase{"a sequence broken by a control", "\x1b[1\r", {{13, 28}}}),
    electa::testing::CaseName{});

TEST(TerminalKeys, TheStartOfASequenceIsHeldUntilItEndsOrTheWaitIsOver) {
  KeyDecoder decoder;
  PcKey key;
  // Could still grow into several different keys, so no key comes out; the "5~" below completes
  // "\x1b[15~", scan code 63.
  decoder.Feed("\x1b[1");
  EXPECT_TRUE(decoder.holding());
  EXPECT_FALSE(decoder.Take(key));
  decoder.Feed("5~");  // F5 arrived in two reads
  ASSERT_TRUE(decoder.Take(key));
  EXPECT_EQ(key, Ext(63));
  EXPECT_FALSE(decoder.holding());

  // A lone Esc looks just like the start of a sequence; only Timeout() decides that it was the key
  // itself.
  decoder.Feed("\x1b");
  EXPECT_TRUE(decoder.holding());
  EXPECT_FALSE(decoder.Take(key));
  decoder.Timeout();
  ASSERT_TRUE(decoder.Take(key));
  EXPECT_EQ(key, (PcKey{27, 1}));

  decoder.Feed("\xc3");  // half a UTF-8 character
  EXPECT_FALSE(decoder.Take(key));
  // Completes C3 BC, the letter u with diaeresis, which is 0x81 in code page 437. No Timeout() is
  // needed, since the character is whole.
  decoder.Feed("\xbc");
  ASSERT_TRUE(decoder.Take(key));
  EXPECT_EQ(key, (PcKey{0x81, 0}));
}

// Twelve bytes give ten keys: CR LF merges into one Enter and C3 A9 into one character. LF CR
// stays two Enters, and the lone byte 0x82 passes through as it is. KeyDecoder differs here,
// giving two Enters for CR LF.
TEST(StdinKeys, LineEndsAreEnterOnceAndBytesAreKeys) {
  StdinKeys keys(-1);
  const std::string input = "ab\r\nc\n\rd\x7f\xc3\xa9\x82";
  keys.Feed(reinterpret_cast<const uint8_t*>(input.data()), input.size());
  std::vector<PcKey> got;
  for (PcKey k; keys.TakeKey(k);)
    got.push_back(k);
  EXPECT_EQ(Show(got), Show({{'a', 30},
                             {'b', 48},
                             {13, 28},
                             {'c', 46},
                             {13, 28},
                             {13, 28},
                             {'d', 32},
                             {8, 14},
                             {0x82, 0},
                             {0x82, 0}}));
}

TEST(ReadKeyBytes, GivesWhatIsThereAndEndsOnlyAtTheEndOfTheInput) {
  int p[2];
  // Non-blocking, because the first read finds the pipe empty and would otherwise hang the test.
  ASSERT_EQ(pipe2(p, O_NONBLOCK), 0);
  uint8_t buffer[4];
  bool ended = false;

  EXPECT_TRUE(ReadKeyBytes(p[0], buffer, ended).empty());  // nothing there after all
  EXPECT_FALSE(ended);

  ASSERT_EQ(write(p[1], "abcdef", 6), 6);
  std::span<const uint8_t> got = ReadKeyBytes(p[0], buffer, ended);
  EXPECT_EQ(std::string(got.begin(), got.end()), "abcd");  // as much as the buffer holds
  got = ReadKeyBytes(p[0], buffer, ended);
  EXPECT_EQ(std::string(got.begin(), got.end()), "ef");
  EXPECT_FALSE(ended);

  // With the only write end closed and the pipe already drained, the next read meets the end of
  // the input.
  close(p[1]);
  EXPECT_TRUE(ReadKeyBytes(p[0], buffer, ended).empty());
  EXPECT_TRUE(ended);
  close(p[0]);

  // Still true from the check above, so it is cleared to prove that the failed read sets it.
  ended = false;
  EXPECT_TRUE(ReadKeyBytes(-1, buffer, ended).empty());  // an error
  EXPECT_TRUE(ended);
}

}  // namespace
}  // namespace electa::host
