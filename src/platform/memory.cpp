#include "platform/memory.h"

#include <fcntl.h>
#include <link.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>

namespace electa::platform {
namespace {

constexpr uint32_t kPage = 4096;
// The cell the BIOS clears text pages to: a space, light grey on black.
constexpr uint8_t kBlankCharacter = ' ';
constexpr uint8_t kBlankAttribute = 0x07;
// As many blank pages as a mode set clears (eight pages of 80 by 25 cells).
constexpr uint32_t kBlankBytes = 8 * kPage;

struct alignas(kPage) BlankPages {
  uint8_t bytes[kBlankBytes];
};
constexpr BlankPages MakeBlankPages() {
  BlankPages pages{};
  for (uint32_t i = 0; i < kBlankBytes; i += 2) {
    pages.bytes[i] = kBlankCharacter;
    pages.bytes[i + 1] = kBlankAttribute;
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
  if (mapped == at && memcmp(at, kBlankPages.bytes, bytes) == 0) return true;
  if (mmap(at, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) != at)
    throw std::bad_alloc();
  return false;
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

void Memory::FillCells(uint32_t linear, uint32_t count, uint8_t character, uint8_t attribute) {
  linear &= kSize - 1;
  auto store = [&](uint32_t from, uint32_t to) {
    for (uint32_t cell = from; cell < to; cell += 2) {
      Write8(cell, character);
      Write8(cell + 1, attribute);
    }
  };
  // The whole pages within the range, where their cells start on a page.
  const uint32_t first = (linear + kPage - 1) & ~(kPage - 1);
  const uint32_t end = (linear + count) & ~(kPage - 1);
  if (character == kBlankCharacter && attribute == kBlankAttribute && linear + count <= kSize &&
      end > first && end - first <= kBlankBytes && (first - linear) % 2 == 0 &&
      MapBlankPages(bytes_.get() + first, end - first)) {
    store(linear, first);
    // Counted as the stores they stand for.
    const uint32_t video_from = std::max(first, kVideoFirst), video_to = std::min(end, kVideoEnd);
    if (video_to > video_from) video_writes_ += video_to - video_from;
    store(end, linear + count);
    return;
  }
  store(linear, linear + count);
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
