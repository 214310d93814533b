#include "runtime/sequential_reader.h"

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "runtime/run_time_error.h"
#include "runtime/text_number.h"

namespace electa::runtime {
namespace {

constexpr int kEnd = -1;
constexpr int kCr = '\r', kLf = '\n', kQuote = '"', kComma = ',', kBlank = ' ';

void SkipBlanks(ByteSource& in) {
  while (in.Peek() == kBlank)
    in.Skip();
}

void ThrowIfAtEnd(ByteSource& in) {
  if (in.Peek() == kEnd) throw RunTimeError(error_number::kInputPastEnd);
}

// A carriage return has been consumed: so is a line feed right after it.
void FinishLineEnd(ByteSource& in) {
  if (in.Peek() == kLf) in.Skip();
}

void DropRestOfLine(ByteSource& in) {
  for (int c = in.Peek(); c != kEnd; c = in.Peek()) {
    in.Skip();
    if (c == kCr) {
      FinishLineEnd(in);
      return;
    }
  }
}

enum class ItemEnd { kAtComma, kAtLineEnd, kAtFileEnd, kAfterQuote };

// The cursor stands on the opening quote.
void ReadQuoted(ByteSource& in, ItemEnd& how, std::string& item) {
  in.Skip();
  for (int c = in.Peek(); c != kEnd && c != kQuote; c = in.Peek()) {
    item += char(c);
    in.Skip();
  }
  if (in.Peek() == kQuote) in.Skip();
  SkipBlanks(in);
  const int c = in.Peek();
  how = ItemEnd::kAfterQuote;
  if (c == kComma) {
    in.Skip();
    how = ItemEnd::kAtComma;
  } else if (c == kCr) {
    in.Skip();
    FinishLineEnd(in);
    how = ItemEnd::kAtLineEnd;
  } else if (c == kEnd) {
    how = ItemEnd::kAtFileEnd;
  }
}

// The bytes an unquoted item acts on rather than keeps.
bool IsItemControl(char c) {
  return c == kComma || c == kCr || c == kLf || c == 0;
}

// Finds in a run of bytes the ones an unquoted item acts on, 64 at a time: each block of
// the run is looked at once, however many items it holds.
class ItemControls {
 public:
  explicit ItemControls(std::string_view run) : run_(run) {}

  // Where from `from` on the first such byte lies, or the run's size.
  size_t Find(size_t from) {
    for (size_t block = from & ~size_t(63); block < run_.size(); block += 64) {
      if (block != block_) {
        block_ = block;
        mask_ = MaskAt(block);
      }
      const uint64_t mask = from > block ? mask_ & (~uint64_t(0) << (from - block)) : mask_;
      if (mask) return block + size_t(__builtin_ctzll(mask));
    }
    return run_.size();
  }

 private:
  // Bit i: byte block + i is one.
  uint64_t MaskAt(size_t block) const {
    uint64_t mask = 0;
#if defined(__SSE2__)
    if (block + 64 <= run_.size()) {
      const __m128i comma = _mm_set1_epi8(kComma), cr = _mm_set1_epi8(kCr);
      const __m128i lf = _mm_set1_epi8(kLf), zero = _mm_setzero_si128();
      for (int part = 0; part < 4; ++part) {
        const __m128i bytes =
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(run_.data() + block + 16 * part));
        const __m128i hits =
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, comma), _mm_cmpeq_epi8(bytes, cr)),
                         _mm_or_si128(_mm_cmpeq_epi8(bytes, lf), _mm_cmpeq_epi8(bytes, zero)));
        mask |= uint64_t(uint16_t(_mm_movemask_epi8(hits))) << (16 * part);
      }
      return mask;
    }
#endif
    const size_t end = block + 64 < run_.size() ? block + 64 : run_.size();
    for (size_t i = block; i < end; ++i)
      mask |= uint64_t(IsItemControl(run_[i])) << (i - block);
    return mask;
  }

  std::string_view run_;
  size_t block_ = SIZE_MAX;
  uint64_t mask_ = 0;
};

// Tabs, line feeds and blanks at the start and blanks at the end, as an unquoted item loses
// them.
std::string_view TrimUnquoted(std::string_view item) {
  size_t first = 0;
  while (first < item.size() &&
         (item[first] == kBlank || item[first] == '\t' || item[first] == kLf))
    ++first;
  if (first == item.size()) return {};
  size_t end = item.size();
  while (item[end - 1] == kBlank)
    --end;
  return std::string_view(item.data() + first, end - first);
}

void ReadUnquoted(ByteSource& in, ItemEnd& how, std::string& item) {
  bool after_dropped_lf = false;
  how = ItemEnd::kAtFileEnd;
  for (;;) {
    // Ordinary bytes are taken a run at a time: a voter list can hold a million names.
    const std::string_view run = in.Buffered();
    const size_t ordinary = ItemControls(run).Find(0);
    if (ordinary > 0) {
      item.append(run.data(), ordinary);
      in.SkipBuffered(ordinary);
      after_dropped_lf = false;
      continue;
    }
    const int c = in.Peek();
    if (c == kEnd) break;
    in.Skip();
    if (c == kComma) {
      how = ItemEnd::kAtComma;
      break;
    }
    if (c == kCr && !after_dropped_lf) {
      FinishLineEnd(in);
      how = ItemEnd::kAtLineEnd;
      break;
    }
    after_dropped_lf = c == kLf;
    if (c == kLf || c == kCr || c == 0) continue;
    item += char(c);
  }
  const size_t first = item.find_first_not_of(" \t\n");
  if (first == std::string::npos) {
    item.clear();
    return;
  }
  item.erase(item.find_last_not_of(' ') + 1);
  item.erase(0, first);
}

// The field goes into `item`, whose room is kept from one field to the next.
void ReadField(ByteSource& in, ItemEnd& how, std::string& item) {
  item.clear();
  SkipBlanks(in);
  ThrowIfAtEnd(in);
  if (in.Peek() == kQuote) {
    ReadQuoted(in, how, item);
  } else {
    ReadUnquoted(in, how, item);
  }
}

std::string ReadField(ByteSource& in, ItemEnd& how) {
  std::string item;
  ReadField(in, how, item);
  return item;
}

}  // namespace

std::string ReadItem(ByteSource& in) {
  ItemEnd how;
  return ReadField(in, how);
}

void ReadItem(ByteSource& in, std::string& item) {
  ItemEnd how;
  ReadField(in, how, item);
}

namespace {

// ReadItemsToEnd() for the items whose length `wanted` accepts.
template <typename Wanted>
void ReadWantedItemsToEnd(ByteSource& in, Wanted wanted,
                          const std::function<void(std::string_view)>& take) {
  std::string item;
  for (;;) {
    const std::string_view run = in.Buffered();
    if (run.empty() && in.Peek() == kEnd) return;
    // Unquoted items that end at a comma or a line end within the run, with no line feed or
    // zero byte inside and the line feed's place after a carriage return at hand, are read
    // here; the first that is not goes to the general rules.
    ItemControls controls(run);
    size_t used = 0;
    for (;;) {
      size_t start = used;
      while (start < run.size() && run[start] == kBlank)
        ++start;
      if (start == run.size() || run[start] == kQuote) break;
      const size_t end = controls.Find(start);
      if (end == run.size()) break;
      size_t next = end + 1;
      if (run[end] == kCr) {
        if (next == run.size()) break;
        if (run[next] == kLf) ++next;
      } else if (run[end] != kComma) {
        break;
      }
      // Blanks before it are already skipped, and a line feed cannot lie inside: most items
      // have nothing to trim.
      std::string_view whole(run.data() + start, end - start);
      if (whole.empty() || whole.front() == '\t' || whole.back() == kBlank)
        whole = TrimUnquoted(whole);
      if (wanted(whole.size())) take(whole);
      used = next;
    }
    if (used > 0) {
      in.SkipBuffered(used);
      continue;
    }
    ReadItem(in, item);
    if (wanted(item.size())) take(item);
  }
}

}  // namespace

void ReadItemsToEnd(ByteSource& in, const std::function<void(std::string_view)>& take) {
  ReadWantedItemsToEnd(
      in, [](size_t) { return true; }, take);
}

void ReadItemsToEnd(ByteSource& in, std::span<const size_t> lengths,
                    const std::function<void(std::string_view)>& take) {
  // One or two lengths (a name as typed and as listed) are two comparisons per item.
  if (lengths.size() <= 2) {
    const size_t first = lengths.empty() ? SIZE_MAX : lengths[0];
    const size_t second = lengths.size() < 2 ? first : lengths[1];
    ReadWantedItemsToEnd(
        in, [first, second](size_t size) { return size == first || size == second; }, take);
    return;
  }
  ReadWantedItemsToEnd(
      in,
      [lengths](size_t size) {
        for (const size_t length : lengths) {
          if (size == length) return true;
        }
        return false;
      },
      take);
}

std::string ReadTextValue(ByteSource& in) {
  ItemEnd how;
  std::string value = ReadField(in, how);
  if (how == ItemEnd::kAtComma || how == ItemEnd::kAfterQuote) DropRestOfLine(in);
  return value;
}

double ReadNumberValue(ByteSource& in) {
  SkipBlanks(in);
  ThrowIfAtEnd(in);
  std::string number;
  for (int c = in.Peek(); c != kEnd && c != kBlank && c != kComma && c != kCr; c = in.Peek()) {
    number += char(c);
    in.Skip();
  }
  DropRestOfLine(in);
  return TextNumber(number);
}

std::string ReadLine(ByteSource& in) {
  ThrowIfAtEnd(in);
  std::string line;
  for (int c = in.Peek(); c != kEnd; c = in.Peek()) {
    in.Skip();
    if (c == kCr) {
      FinishLineEnd(in);
      break;
    }
    line += char(c);
  }
  return line;
}

}  // namespace electa::runtime
