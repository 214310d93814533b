// The address space's block stores: each leaves memory and the count of video stores as the
// single stores it stands for would.
#include "platform/memory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

namespace electa::platform {
namespace {

// Every byte different from its neighbours, so a store that lands a byte off shows.
void FillPattern(Memory& memory) {
  // Neighbours differ by 7 within a page of 256 bytes. The page number is added because at * 7
  // alone repeats every 256 bytes: address 0 holds 0, address 0x100 holds 1.
  for (uint32_t at = 0; at < Memory::kSize; ++at)
    memory.Write8(at, uint8_t(at * 7 + (at >> 8)));
}

TEST(MemoryTest, BlockStoresMatchTheirSingleStores) {
  const std::string text = "The quick brown fox";
  // The stores below copy this pointer, not the characters, so text must outlive every case.
  const auto* characters = reinterpret_cast<const uint8_t*>(text.data());
  const size_t n = text.size();
  using Store = std::function<void(Memory&)>;
  // The inner lambda copies at, because the parameter is gone by the time the returned store runs.
  auto cells = [&](uint32_t at) {
    return Store([=](Memory& m) { m.WriteCells(at, characters, n, 0x1E); });
  };
  auto cells_one_by_one = [&](uint32_t at) {
    return Store([=](Memory& m) {
      // Nineteen cells take 38 bytes. From the odd address 0xBFFF1 the cell at index 7 has its
      // character at 0xBFFFF and its attribute at 0xC0000, so one cell straddles the window's end.
      for (size_t i = 0; i < n; ++i) {
        m.Write8(uint32_t(at + 2 * i), characters[i]);
        m.Write8(uint32_t(at + 2 * i + 1), 0x1E);
      }
    });
  };
  // 300 cells are 600 bytes: from 0xAFF00, 128 cells lie below 0xB0000 and 172 from there on.
  auto fill = [](uint32_t at) { return Store([=](Memory& m) { m.FillCells(at, 300, 0x4F20); }); };
  auto fill_one_by_one = [](uint32_t at) {
    return Store([=](Memory& m) {
      for (uint32_t i = 0; i < 300; ++i)
        m.Write16(at + 2 * i, 0x4F20);
    });
  };
  auto copy = [](uint32_t to, uint32_t from) {
    return Store([=](Memory& m) { m.CopyBytes(to, from, 333); });
  };
  auto copy_one_by_one = [](uint32_t to, uint32_t from) {
    return Store([=](Memory& m) {
      // Ascending order decides what an overlapping copy leaves. From 0xB8000 to 0xB8010 each byte
      // read past the first 16 was already written, so those 16 repeat through all 333 bytes; a
      // copy that preserved its source, as memmove does, would fail here.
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
    // Filling the pattern stores into the video window too, so the count is taken after it. Both
    // memories were filled alike, so one starting count serves both.
    const uint64_t before = by_block.video_writes();
    c.block(by_block);
    c.single(by_single);
    // Comparing the whole memory also catches a block store that writes outside its target.
    EXPECT_EQ(std::memcmp(by_block.Data(0), by_single.Data(0), Memory::kSize), 0) << c.name;
    EXPECT_EQ(by_block.video_writes() - before, by_single.video_writes() - before) << c.name;
  }
}

}  // namespace
}  // namespace electa::platform
