// Code page 437 against UTF-8 both ways: the glyphs a caller on a UTF-8 terminal must see,
// what that caller's keys become, and what is made of bytes that are no UTF-8.
#include "host/line/utf8_codec.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace electa::host {
namespace {

using namespace std::string_literals;

// Each call has its own codec, so no state carries over from one case to the next.
std::string FromDoor(const std::string& cp437) {
  Utf8Codec codec;
  std::string out;
  for (char c : cp437)
    codec.FromDoor(uint8_t(c), out);
  return out;
}

// The codec belongs to the test, so a sequence left unfinished by one piece, or by a whole earlier
// call, can be completed by the next. The result starts empty and holds only what these pieces
// gave.
std::string FromCaller(Utf8Codec& codec, const std::vector<std::string>& pieces) {
  std::string to_door, answers;
  for (const std::string& p : pieces)
    codec.FromCaller(p, to_door, answers);
  EXPECT_EQ(answers, "") << "the codec never answers the caller";
  return to_door;
}

TEST(Utf8Codec, TheDoorsBytesShowAsThePcsGlyphs) {
  struct Case {
    const char* what;
    std::string cp437;
    std::string utf8;
  };
  // The form feed's text is split before B because B is a hex digit and would be taken into the
  // escape.
  const Case cases[] = {
      {"ASCII", "Vote!", "Vote!"},
      {"upper and lower half blocks", "\xdf\xdc", "\u2580\u2584"},
      {"full block and shades", "\xdb\xb0\xb1\xb2", "\u2588\u2591\u2592\u2593"},
      {"box drawing", "\xc9\xcd\xbb", "\u2554\u2550\u2557"},
      {"accented letters", "\x82\x81", "\u00e9\u00fc"},
      {"0xFF is a no-break space", "\xff", "\u00a0"},
      {"controls stay controls", "\r\n\t\x07\x08\x1b[1m\x7f\x00"s,
       "\r\n\t\x07\x08\x1b[1m\x7f\x00"s},
      {"a control-range byte is not sent as its glyph", "\x01\x0e", "\x01\x0e"},
      {"the form feed clears the screen and homes the cursor",
       "A\x0c"
       "B",
       "A\x1b[2J\x1b[HB"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FromDoor(c.cp437), c.utf8) << c.what;
}

TEST(Utf8Codec, TheCallersCharactersComeBackInCodePage437) {
  struct Case {
    const char* what;
    std::string utf8;
    std::string cp437;
  };
  // A broken sequence gives one question mark however many bytes it had: E0 81 81 is 41h in too
  // long a form, ED A0 80 is D800h, F4 90 80 80 is 110000h. The byte that breaks a sequence is
  // read afresh, so C3 C3 A9 gives a question mark and then 82h.
  const Case cases[] = {
      {"ASCII, delete and escape", "y\x7f\x1b[A\r", "y\x7f\x1b[A\r"},
      {"two-byte characters", "\u00e9\u00d1", "\x82\xa5"},
      {"three-byte characters", "\u2580\u2592", "\xdf\xb1"},
      {"a look-alike", "\u03b2", "\xe1"},
      {"a character the code page lacks", "\u20ac\u4e2d", "??"},
      {"a four-byte character", "\U0001F600!", "?!"},
      {"a control-range glyph is no key", "\u266a\u263a", "??"},
      {"stray continuation bytes", "\x80\xbf", "??"},
      {"bytes UTF-8 never uses", "\xc0\xc1\xf5\xff", "????"},
      {"a sequence broken off by ASCII", "\xe2\x96"s + "A", "?A"},
      {"a sequence broken off by another", "\xc3\xc3\xa9", "?\x82"},
      {"an overlong form", "\xe0\x81\x81"s + "b", "?b"},
      {"a surrogate", "\xed\xa0\x80", "?"},
      {"beyond Unicode", "\xf4\x90\x80\x80", "?"},
  };
  for (const Case& c : cases) {
    Utf8Codec codec;
    EXPECT_EQ(FromCaller(codec, {c.utf8}), c.cp437) << c.what;
  }
}

TEST(Utf8Codec, ASequenceSplitAcrossReadsIsKeptUntilComplete) {
  const std::string text = "a\u2580\U0001F600\u00e9z";  // 1 + 3 + 4 + 2 + 1 bytes
  // Tries every pair of cuts in the 11 bytes, 45 in all, with no piece empty. Cuts at 2 and 3 hand
  // over the half block one byte at a time.
  for (size_t first = 1; first < text.size(); ++first) {
    for (size_t second = first + 1; second < text.size(); ++second) {
      Utf8Codec codec;
      EXPECT_EQ(FromCaller(codec, {text.substr(0, first), text.substr(first, second - first),
                                   text.substr(second)}),
                "a\xdf?\x82z")
          << "cut after " << first << " and " << second;
    }
  }
  Utf8Codec codec;
  EXPECT_EQ(FromCaller(codec, {"\xe2", "\x96"}), "") << "nothing until the sequence is whole";
  // The codec still holds E2 96 from the call before; 88 completes 2588h, the full block.
  EXPECT_EQ(FromCaller(codec, {"\x88"}), "\xdb");
}

}  // namespace
}  // namespace electa::host
