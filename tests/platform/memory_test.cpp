// The address space: a fill of text cells reads and counts as the stores it stands for, and a
// page filled from the program file's blank copy is the program's own once written.
#include "platform/memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace electa::platform {
namespace {

constexpr uint32_t kPage = 4096;

// Every byte from `from` to `to` with a value of its own, so a fill that strays shows.
void Scribble(Memory& memory, uint32_t from, uint32_t to) {
  for (uint32_t at = from; at < to; ++at)
    memory.Write8(at, uint8_t(at * 7 + 3));
}

struct FillCase {
  const char* what;
  uint32_t linear, count;
  uint8_t character, attribute;
};

TEST(MemoryTest, FillCellsStoresWhatTheWritesWouldHaveStoredAndCountsThem) {
  const FillCase cases[] = {
      {"the eight colour text pages blank", 0xB8000, 8 * kPage, ' ', 0x07},
      {"the eight monochrome text pages blank", 0xB0000, 8 * kPage, ' ', 0x07},
      {"blank, starting and ending inside pages", 0xB8F00, 3 * kPage + 0x40, ' ', 0x07},
      {"blank, its cells odd against the pages", 0xB8001, 2 * kPage + 2, ' ', 0x07},
      {"blank, more pages than a mode set clears", 0x20000, 12 * kPage, ' ', 0x07},
      {"blank, within one page", 0xB9010, 0x100, ' ', 0x07},
      {"blank, across the video window's end", 0xBE000, 4 * kPage, ' ', 0x07},
      {"another cell", 0xB8000, 8 * kPage, 'A', 0x1E},
      {"a blank character on another colour", 0xB8000, 2 * kPage, ' ', 0x70},
  };
  for (const FillCase& c : cases) {
    SCOPED_TRACE(c.what);
    Memory filled, written;
    const uint32_t around_from = c.linear - kPage, around_to = c.linear + c.count + kPage;
    Scribble(filled, around_from, around_to);
    Scribble(written, around_from, around_to);
    const uint64_t filled_before = filled.video_writes(), written_before = written.video_writes();

    filled.FillCells(c.linear, c.count, c.character, c.attribute);
    for (uint32_t at = c.linear; at < c.linear + c.count; at += 2) {
      written.Write8(at, c.character);
      written.Write8(at + 1, c.attribute);
    }

    EXPECT_EQ(filled.ReadBytes(around_from, around_to - around_from),
              written.ReadBytes(around_from, around_to - around_from));
    EXPECT_EQ(filled.video_writes() - filled_before, written.video_writes() - written_before);
  }
}

TEST(MemoryTest, PagesFilledBlankAreEachMemorysOwnOnceWritten) {
  Memory first, second;
  first.FillCells(0xB8000, 8 * kPage, ' ', 0x07);
  second.FillCells(0xB8000, 8 * kPage, ' ', 0x07);

  first.Write8(0xBA122, 'X');
  first.WriteBytes(0xBC000, std::string(kPage, 'Y'));

  EXPECT_EQ(first.Read8(0xBA122), 'X');
  EXPECT_EQ(first.Read16(0xBA124), 0x0720) << "the rest of the written page";
  EXPECT_EQ(first.Read16(0xBB122), 0x0720) << "the same place on the next page";
  EXPECT_EQ(first.ReadBytes(0xBC000, kPage), std::string(kPage, 'Y'));
  EXPECT_EQ(second.Read8(0xBA122), ' ') << "another memory filled the same way";
  EXPECT_EQ(second.Read16(0xBC000), 0x0720);

  // A second fill clears what the program wrote, as a second mode set does.
  first.FillCells(0xB8000, 8 * kPage, ' ', 0x07);
  EXPECT_EQ(first.Read8(0xBA122), ' ');
  EXPECT_EQ(first.ReadBytes(0xBC000, 4), std::string(" \x07 \x07", 4));
}

}  // namespace
}  // namespace electa::platform
