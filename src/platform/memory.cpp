#include "platform/memory.h"

#include <fcntl.h>
#include <link.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace electa::platform {
namespace {

constexpr uint32_t kPage = 4096;
// The cell the BIOS clears text pages to: a space, light grey on black.
constexpr uint16_t kBlankCell = 0x0720;
// As many blank pages as a mode set clears (eight pages of 80 by 25 cells).
constexpr uint32_t kBlankBytes = 8 * kPage;

struct alignas(kPage) BlankPages {
  uint8_t bytes[kBlankBytes];
};
constexpr BlankPages MakeBlankPages() {
  BlankPages pages{};
  for (uint32_t i = 0; i < kBlankBytes; i += 2) {
    pages.bytes[i] = uint8_t(kBlankCell);
    pages.bytes[i + 1] = uint8_t(kBlankCell >> 8);
  }
  return pages;
}
// In the program file's read-only data, page-aligned there as in memory.
constexpr BlankPages kBlankPages = MakeBlankPages();

// Where `address` lies in the program file, or -1 where it lies in no part of it loaded.
off_t ProgramFileOffset(const void* address) {
  struct Search {
    uintptr_t address;
    off_t offset = -1;
  } search{reinterpret_cast<uintptr_t>(address)};
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* data) {
        auto& found = *static_cast<Search*>(data);
        for (int i = 0; i < info->dlpi_phnum; ++i) {
          const ElfW(Phdr)& part = info->dlpi_phdr[i];
          const uintptr_t start = info->dlpi_addr + part.p_vaddr;
          if (part.p_type == PT_LOAD && found.address >= start &&
              found.address < start + part.p_filesz)
            found.offset = off_t(part.p_offset + (found.address - start));
        }
        return 1;  // the program itself comes first
      },
      &search);
  return search.offset;
}

// Maps `bytes` of the program file's blank pages over `at`, a private copy of each made only
// when it is written. False where the file cannot be mapped so; `at` then holds fresh zero
// pages, for the caller to store the cells into.
bool MapBlankPages(uint8_t* at, uint32_t bytes) {
  const off_t offset = ProgramFileOffset(kBlankPages.bytes);
  if (offset < 0 || offset % kPage != 0 || sysconf(_SC_PAGESIZE) != long(kPage)) return false;
  const int fd = open("/proc/self/exe", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  void* mapped = mmap(at, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_FIXED, fd, offset);
  close(fd);
  // Reading them back maps the file's pages, which every door shares: nothing is copied.
  if (mapped == at && std::memcmp(at, kBlankPages.bytes, bytes) == 0) return true;
  if (mmap(at, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) != at)
    throw std::bad_alloc();
  return false;
}

// `bytes` (even) of `cell` from `at` on: one cell, then what is already filled copied after
// itself.
void Fill(uint8_t* at, size_t bytes, uint16_t cell) {
  if (bytes == 0) return;
  at[0] = uint8_t(cell);
  at[1] = uint8_t(cell >> 8);
  for (size_t filled = 2; filled < bytes;) {
    const size_t more = std::min(filled, bytes - filled);
    std::memcpy(at + filled, at, more);
    filled += more;
  }
}

}  // namespace

Memory::Memory() {
  void* bytes = mmap(nullptr, kSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (bytes == MAP_FAILED) throw std::bad_alloc();
  bytes_.reset(static_cast<uint8_t*>(bytes));
}

void Memory::Unmap::operator()(uint8_t* p) const {
  munmap(p, kSize);
}

bool Memory::CountBlock(uint32_t linear, uint64_t count) {
  if (linear + count > kSize) return false;
  const uint64_t first = std::max<uint64_t>(linear, kVideoFirst);
  const uint64_t end = std::min<uint64_t>(linear + count, kVideoEnd);
  if (first < end) video_writes_ += end - first;
  return true;
}

void Memory::WriteCells(uint32_t linear, const uint8_t* characters, size_t count,
                        uint8_t attribute) {
  linear &= kSize - 1;
  if (!CountBlock(linear, 2 * uint64_t(count))) {
    // The run wraps at the top of memory: byte by byte, as each store wraps on its own.
    for (size_t i = 0; i < count; ++i) {
      Write8(uint32_t(linear + 2 * i), characters[i]);
      Write8(uint32_t(linear + 2 * i + 1), attribute);
    }
    return;
  }
  uint8_t* cell = bytes_.get() + linear;
  for (size_t i = 0; i < count; ++i, cell += 2) {
    cell[0] = characters[i];
    cell[1] = attribute;
  }
}

void Memory::FillCells(uint32_t linear, size_t count, uint16_t cell) {
  linear &= kSize - 1;
  if (!CountBlock(linear, 2 * uint64_t(count))) {
    for (size_t i = 0; i < count; ++i)
      Write16(uint32_t(linear + 2 * i), cell);
    return;
  }
  const size_t bytes = 2 * count;
  // The whole pages within, where their cells start on a page, from the program file (their
  // stores are counted above with the rest).
  const uint32_t first = (linear + kPage - 1) & ~(kPage - 1);
  const uint32_t end = uint32_t((linear + bytes) & ~size_t(kPage - 1));
  if (cell == kBlankCell && end > first && end - first <= kBlankBytes &&
      (first - linear) % 2 == 0 && MapBlankPages(bytes_.get() + first, end - first)) {
    Fill(bytes_.get() + linear, first - linear, cell);
    Fill(bytes_.get() + end, linear + bytes - end, cell);
    return;
  }
  Fill(bytes_.get() + linear, bytes, cell);
}

void Memory::CopyBytes(uint32_t to, uint32_t from, size_t count) {
  to &= kSize - 1;
  from &= kSize - 1;
  // Overlapping with the source ahead of the target, a forward copy reads bytes it has just
  // written; that and a wrap go byte by byte.
  const bool overlaps = to > from && to < from + count;
  if (overlaps || from + uint64_t(count) > kSize || !CountBlock(to, count)) {
    for (size_t i = 0; i < count; ++i)
      Write8(uint32_t(to + i), Read8(uint32_t(from + i)));
    return;
  }
  std::memmove(bytes_.get() + to, bytes_.get() + from, count);
}

void Memory::WriteBytes(uint32_t linear, const std::string& bytes) {
  for (size_t i = 0; i < bytes.size(); ++i)
    Write8(uint32_t(linear + i), uint8_t(bytes[i]));
}

std::string Memory::ReadBytes(uint32_t linear, uint32_t count) const {
  std::string out;
  out.reserve(count);
  for (uint32_t i = 0; i < count; ++i)
    out.push_back(char(Read8(linear + i)));
  return out;
}

std::string Memory::ReadAsciiz(uint32_t linear, uint32_t max_len) const {
  std::string out;
  for (uint32_t i = 0; i < max_len; ++i) {
    uint8_t c = Read8(linear + i);
    if (c == 0) break;
    out.push_back(char(c));
  }
  return out;
}

}  // namespace electa::platform
