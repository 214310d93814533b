// Sequential input over a stream of bytes: items, drop-file values and whole lines.
#include "runtime/sequential_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "harness/case_name.h"
#include "harness/run_time_error_of.h"
#include "runtime/run_time_error.h"

namespace electa::runtime {
namespace {

using testing::ErrorOf;

class StringSource : public ByteSource {
 public:
  explicit StringSource(std::string bytes) : bytes_(std::move(bytes)) {}
  int Peek() override {
    return pos_ < bytes_.size() ? static_cast<unsigned char>(bytes_[pos_]) : -1;
  }
  void Skip() override { ++pos_; }
  bool AtEnd() const { return pos_ >= bytes_.size(); }

 private:
  std::string bytes_;
  size_t pos_ = 0;
};

// Bytes offered a window at a time, as a file's read-ahead offers them: items cross the
// window's edge wherever the window size puts it.
class WindowSource : public ByteSource {
 public:
  WindowSource(std::string bytes, size_t window) : bytes_(std::move(bytes)), window_(window) {}
  int Peek() override {
    return pos_ < bytes_.size() ? static_cast<unsigned char>(bytes_[pos_]) : -1;
  }
  void Skip() override { ++pos_; }
  std::string_view Buffered() override {
    if (pos_ == window_end_) window_end_ = std::min(bytes_.size(), pos_ + window_);
    return std::string_view(bytes_).substr(pos_, window_end_ - pos_);
  }
  void SkipBuffered(size_t count) override { pos_ += count; }

 private:
  std::string bytes_;
  size_t window_;
  size_t pos_ = 0, window_end_ = 0;
};

// Reads items until the end, as the voter check does (testing the end before each read).
std::vector<std::string> AllItems(const std::string& bytes) {
  StringSource in(bytes);
  std::vector<std::string> items;
  while (!in.AtEnd())
    items.push_back(ReadItem(in));
  return items;
}

struct ItemsCase {
  const char* name;
  std::string bytes;
  std::vector<std::string> items;
};
using electa::testing::PrintTo;  // a case prints as its name

class ReadItemTest : public ::testing::TestWithParam<ItemsCase> {};

TEST_P(ReadItemTest, SplitsTheFileIntoItems) {
  EXPECT_EQ(AllItems(GetParam().bytes), GetParam().items);
}

// Reading to the end in one go gives what reading item by item gives, wherever the window
// cuts the bytes.
TEST_P(ReadItemTest, ToTheEndInOneGoGivesTheSameItems) {
  for (const size_t window : {1, 2, 3, 5, 16, 64, 65536}) {
    SCOPED_TRACE(window);
    WindowSource in(GetParam().bytes, window);
    std::vector<std::string> items;
    ReadItemsToEnd(in, [&](std::string_view item) { items.emplace_back(item); });
    EXPECT_EQ(items, GetParam().items);
  }
}

// Asked for items of some lengths only, the reader hands on exactly those of the full
// reading, in order: the trimming decides the length, as for every item.
TEST_P(ReadItemTest, OnlyTheItemsOfTheWantedLengthsAreHandedOn) {
  const std::vector<std::string>& all = GetParam().items;
  const size_t lengths[] = {all.empty() ? 0 : all.front().size(), 0, 20};
  std::vector<std::string> expected;
  for (const std::string& item : all) {
    if (std::find(std::begin(lengths), std::end(lengths), item.size()) != std::end(lengths))
      expected.push_back(item);
  }
  for (const size_t window : {1, 3, 64, 65536}) {
    SCOPED_TRACE(window);
    WindowSource in(GetParam().bytes, window);
    std::vector<std::string> items;
    ReadItemsToEnd(in, lengths, [&](std::string_view item) { items.emplace_back(item); });
    EXPECT_EQ(items, expected);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReadItemTest,
    ::testing::Values(
        ItemsCase{"OneNamePerLine", "JOHN DOE\r\nMARY LEE\r\n", {"JOHN DOE", "MARY LEE"}},
        ItemsCase{"LeadingBlanksSkipped", "   JOHN DOE\r\n", {"JOHN DOE"}},
        ItemsCase{"TrailingBlanksTrimmed", "JOHN DOE   \r\n", {"JOHN DOE"}},
        ItemsCase{"LeadingTabsTrimmedTrailingTabsKept", "\t\tJOHN\t\r\n", {"JOHN\t"}},
        ItemsCase{"CommaSplitsAName", "DOE, JOHN\r\n", {"DOE", "JOHN"}},
        ItemsCase{"CommasOnOneLine", "1,2,3,4\r\n", {"1", "2", "3", "4"}},
        ItemsCase{"EmptyLineIsAnEmptyItem", "A\r\n\r\nB\r\n", {"A", "", "B"}},
        ItemsCase{"CommaAtLineEnd", "A,\r\nB\r\n", {"A", "", "B"}},
        ItemsCase{"NoLineEndAtTheEnd", "A\r\nB", {"A", "B"}},
        ItemsCase{"LineFeedsAloneMakeOneItem", "JOHN\nMARY\nLEE\n", {"JOHNMARYLEE"}},
        ItemsCase{"CarriageReturnAloneEndsAnItem", "A\rB\r", {"A", "B"}},
        ItemsCase{"LineFeedThenReturnIsDropped", "AB\n\rCD\r\n", {"ABCD"}},
        ItemsCase{"ZeroBytesDropped", std::string("A\0B\r\n", 5), {"AB"}},
        ItemsCase{"QuotedKeepsCommasAndBlanks", "\" DOE, JOHN \"\r\nX\r\n", {" DOE, JOHN ", "X"}},
        ItemsCase{"QuotedKeepsLineEnds", "\"A\r\nB\"\r\n", {"A\r\nB"}},
        ItemsCase{"QuotedThenComma", "\"A\"  ,B\r\n", {"A", "B"}},
        ItemsCase{"AfterQuoteAnotherItemStarts", "\"A\"B\r\n", {"A", "B"}},
        ItemsCase{"UnclosedQuoteRunsToTheEnd", "\"A,B\r\n", {"A,B\r\n"}},
        ItemsCase{"QuoteInsideAnItemIsAByte", "7 \"X\"\r\n", {"7 \"X\""}},
        ItemsCase{"CodePage437Bytes", "\x8E\x99\r\n", {"\x8E\x99"}},
        ItemsCase{"LongListAcrossBlocks",
                  "VOTER NUMBER 0000001\r\n  \tVOTER NUMBER 0000002  \r\nA,  B ,\"C\"\r\n"
                  "VOTER NUMBER 0000003\rVOTER NUMBER 0000004\r\n\r\nLAST ONE",
                  {"VOTER NUMBER 0000001", "VOTER NUMBER 0000002", "A", "B", "C",
                   "VOTER NUMBER 0000003", "VOTER NUMBER 0000004", "", "LAST ONE"}}),
    electa::testing::CaseName{});

TEST(ReadItemTest, ReadingPastTheLastItemIsError62) {
  StringSource in("1\r\n2\r\n3\r\n");
  EXPECT_EQ(ReadItem(in), "1");
  EXPECT_EQ(ReadItem(in), "2");
  EXPECT_EQ(ReadItem(in), "3");
  EXPECT_EQ(ErrorOf([&] { ReadItem(in); }), error_number::kInputPastEnd);

  StringSource empty("");
  EXPECT_EQ(ErrorOf([&] { ReadItem(empty); }), error_number::kInputPastEnd);
  StringSource blanks("   ");
  EXPECT_EQ(ErrorOf([&] { ReadItem(blanks); }), error_number::kInputPastEnd);
  // Blanks after the last item are read as one more item, which finds the end.
  WindowSource blanks_after("A\r\n   ", 4);
  std::vector<std::string> items;
  EXPECT_EQ(ErrorOf([&] {
              ReadItemsToEnd(blanks_after,
                             [&](std::string_view item) { items.emplace_back(item); });
            }),
            error_number::kInputPastEnd);
  EXPECT_EQ(items, std::vector<std::string>{"A"});
}

TEST(ReadLineTest, ReadsWholeLinesWithCommasAndQuotes) {
  StringSource in("C:\\PCB\\PCBOARD.SYS\r\nBoard, \"the\" best\r\n\r\nlast\nline");
  EXPECT_EQ(ReadLine(in), "C:\\PCB\\PCBOARD.SYS");
  EXPECT_EQ(ReadLine(in), "Board, \"the\" best");
  EXPECT_EQ(ReadLine(in), "");
  EXPECT_EQ(ReadLine(in), "last\nline");  // a line feed alone does not end a line
  EXPECT_TRUE(in.AtEnd());
  EXPECT_EQ(ErrorOf([&] { ReadLine(in); }), error_number::kInputPastEnd);
}

TEST(ReadLineTest, ReturnAloneEndsALineAndOnlyOneFeedBelongsToIt) {
  StringSource in("A\rB\r\n\nC\r\n");
  EXPECT_EQ(ReadLine(in), "A");
  EXPECT_EQ(ReadLine(in), "B");
  EXPECT_EQ(ReadLine(in), "\nC");
}

TEST(ReadValueTest, TextValuesComeEachFromTheirOwnLine) {
  StringSource in(
      "  COM2:\r\n"
      "\"Smith, John\"  trailing\r\n"
      "1,2,3\r\n"  // a list of conferences: the value ends at the comma
      "Y   \r\n"
      "\r\n"
      "NEXT\r\n");
  EXPECT_EQ(ReadTextValue(in), "COM2:");
  EXPECT_EQ(ReadTextValue(in), "Smith, John");
  EXPECT_EQ(ReadTextValue(in), "1");
  EXPECT_EQ(ReadTextValue(in), "Y");
  EXPECT_EQ(ReadTextValue(in), "");
  EXPECT_EQ(ReadTextValue(in), "NEXT");
  EXPECT_EQ(ErrorOf([&] { ReadTextValue(in); }), error_number::kInputPastEnd);
}

TEST(ReadValueTest, NumberValuesRunToABlankCommaOrLineEnd) {
  StringSource in(
      "2400\r\n"
      "  -1  \r\n"
      "19200 BAUD\r\n"
      "5,6\r\n"
      "\r\n"
      "GR\r\n"
      "12.5\r\n"
      "1E3\r\n"
      "7");
  EXPECT_EQ(ReadNumberValue(in), 2400);
  EXPECT_EQ(ReadNumberValue(in), -1);
  EXPECT_EQ(ReadNumberValue(in), 19200);
  EXPECT_EQ(ReadNumberValue(in), 5);
  EXPECT_EQ(ReadNumberValue(in), 0);  // an empty line
  EXPECT_EQ(ReadNumberValue(in), 0);  // no digits
  EXPECT_EQ(ReadNumberValue(in), 12.5);
  EXPECT_EQ(ReadNumberValue(in), 1);  // the numeric-text rule has no exponent
  EXPECT_EQ(ReadNumberValue(in), 7);
  EXPECT_EQ(ErrorOf([&] { ReadNumberValue(in); }), error_number::kInputPastEnd);
}

TEST(ReadValueTest, MixesWithLineReadsLineByLine) {
  // DOOR.SYS lines 10 to 12: a value, a line read that keeps its comma, a value.
  StringSource in("JOHN DOE\r\nSPRINGFIELD, IL\r\n555-1234\r\n");
  EXPECT_EQ(ReadTextValue(in), "JOHN DOE");
  EXPECT_EQ(ReadLine(in), "SPRINGFIELD, IL");
  EXPECT_EQ(ReadTextValue(in), "555-1234");
}

}  // namespace
}  // namespace electa::runtime
