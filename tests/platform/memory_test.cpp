// The address space's block stores: each leaves memory and the count of video stores as the
// single stores it stands for would; a page filled from the program file's blank copy is the
// program's own once written.
#include "platform/memory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

namespace electa::platform {
namespace {

// Every byte different from its neighbours, so a store that lands a byte off shows.
void FillPattern(Memory& memory) {
  for (uint32_t at = 0; at < Memory::kSize; ++at)
    memory.Write8(at, uint8_t(at * 7 + (at >> 8)));
}

TEST(MemoryTest, BlockStoresMatchTheirSingleStores) {
  const std::string text = "The quick brown fox";
  const auto* characters = reinterpret_cast<const uint8_t*>(text.data());
  const size_t n = text.size();
  using Store = std::function<void(Memory&)>;
  auto cells = [&](uint32_t at) {
    return Store([=](Memory& m) { m.WriteCells(at, characters, n, 0x1E); });
  };
  auto cells_one_by_one = [&](uint32_t at) {
    return Store([=](Memory& m) {
      for (size_t i = 0; i < n; ++i) {
        m.Write8(uint32_t(at + 2 * i), characters[i]);
        m.Write8(uint32_t(at + 2 * i + 1), 0x1E);
      }
    });
  };
  auto fill = [](uint32_t at, size_t count = 300, uint16_t cell = 0x4F20) {
    return Store([=](Memory& m) { m.FillCells(at, count, cell); });
  };
  auto fill_one_by_one = [](uint32_t at, size_t count = 300, uint16_t cell = 0x4F20) {
    return Store([=](Memory& m) {
      for (uint32_t i = 0; i < count; ++i)
        m.Write16(at + 2 * i, cell);
    });
  };
  // Blank cells over whole pages come from the program file's copy.
  auto blank = [&](uint32_t at, size_t count) { return fill(at, count, 0x0720); };
  auto blank_one_by_one = [&](uint32_t at, size_t count) {
    return fill_one_by_one(at, count, 0x0720);
  };
  auto copy = [](uint32_t to, uint32_t from) {
    return Store([=](Memory& m) { m.CopyBytes(to, from, 333); });
  };
  auto copy_one_by_one = [](uint32_t to, uint32_t from) {
    return Store([=](Memory& m) {
      for (uint32_t i = 0; i < 333; ++i)
        m.Write8(to + i, m.Read8(from + i));
    });
  };
  const struct {
    const char* name;
    Store block, single;
  } kCases[] = {
      {"cells in plain memory", cells(0x1234), cells_one_by_one(0x1234)},
      {"cells into the video window", cells(0xAFFF0), cells_one_by_one(0xAFFF0)},
      {"cells out of the video window", cells(0xBFFF1), cells_one_by_one(0xBFFF1)},
      {"cells over the top of memory", cells(0xFFFF8), cells_one_by_one(0xFFFF8)},
      {"cells from an address past memory", cells(0x1B8000), cells_one_by_one(0x1B8000)},
      {"fill in the video window", fill(0xB8000), fill_one_by_one(0xB8000)},
      {"fill over the video window's start", fill(0xAFF00), fill_one_by_one(0xAFF00)},
      {"fill over the top of memory", fill(0xFFF00), fill_one_by_one(0xFFF00)},
      {"blank, the eight colour text pages", blank(0xB8000, 16384),
       blank_one_by_one(0xB8000, 16384)},
      {"blank, the eight monochrome text pages", blank(0xB0000, 16384),
       blank_one_by_one(0xB0000, 16384)},
      {"blank, starting and ending inside pages", blank(0xB8F00, 6176),
       blank_one_by_one(0xB8F00, 6176)},
      {"blank, its cells odd against the pages", blank(0xB8001, 4097),
       blank_one_by_one(0xB8001, 4097)},
      {"blank, more pages than a mode set clears", blank(0x20000, 24576),
       blank_one_by_one(0x20000, 24576)},
      {"blank, over the video window's end", blank(0xBE000, 8192), blank_one_by_one(0xBE000, 8192)},
      {"blank, over the top of memory", blank(0xFE000, 8192), blank_one_by_one(0xFE000, 8192)},
      {"copy into the video window", copy(0xB8000, 0x500), copy_one_by_one(0xB8000, 0x500)},
      {"copy down over its source", copy(0xB8000, 0xB8010), copy_one_by_one(0xB8000, 0xB8010)},
      {"copy up over its source", copy(0xB8010, 0xB8000), copy_one_by_one(0xB8010, 0xB8000)},
      {"copy out of the video window", copy(0xBFF00, 0xB8000), copy_one_by_one(0xBFF00, 0xB8000)},
      {"copy from the top of memory", copy(0xB8000, 0xFFF00), copy_one_by_one(0xB8000, 0xFFF00)},
      {"copy over the top of memory", copy(0xFFF00, 0xB8000), copy_one_by_one(0xFFF00, 0xB8000)},
  };
  for (const auto& c : kCases) {
    Memory by_block, by_single;
    FillPattern(by_block);
    FillPattern(by_single);
    const uint64_t before = by_block.video_writes();
    c.block(by_block);
    c.single(by_single);
    EXPECT_EQ(std::memcmp(by_block.Data(0), by_single.Data(0), Memory::kSize), 0) << c.name;
    EXPECT_EQ(by_block.video_writes() - before, by_single.video_writes() - before) << c.name;
  }
}

TEST(MemoryTest, PagesFilledBlankAreEachMemorysOwnOnceWritten) {
  constexpr uint32_t kPage = 4096;
  Memory first, second;
  first.FillCells(0xB8000, 16384, 0x0720);
  second.FillCells(0xB8000, 16384, 0x0720);

  first.Write8(0xBA122, 'X');
  first.WriteBytes(0xBC000, std::string(kPage, 'Y'));

  EXPECT_EQ(first.Read8(0xBA122), 'X');
  EXPECT_EQ(first.Read16(0xBA124), 0x0720) << "the rest of the written page";
  EXPECT_EQ(first.Read16(0xBB122), 0x0720) << "the same place on the next page";
  EXPECT_EQ(first.ReadBytes(0xBC000, kPage), std::string(kPage, 'Y'));
  EXPECT_EQ(second.Read8(0xBA122), ' ') << "another memory filled the same way";
  EXPECT_EQ(second.Read16(0xBC000), 0x0720);

  // A second fill clears what the program wrote, as a second mode set does.
  first.FillCells(0xB8000, 16384, 0x0720);
  EXPECT_EQ(first.Read8(0xBA122), ' ');
  EXPECT_EQ(first.ReadBytes(0xBC000, 4), std::string(" \x07 \x07", 4));
}

}  // namespace
}  // namespace electa::platform
