// The runtime's sequential input over any bytes: items, drop-file values and whole lines,
// each reader alone to the end of the file or all four taking turns as a drop-file reader
// mixes them. Every read must move on or meet the end of the file.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "byte_string_source.h"
#include "fuzz_support.h"
#include "runtime/run_time_error.h"
#include "runtime/sequential_reader.h"

namespace {

using electa::fuzz::ByteStringSource;
using electa::fuzz::Check;
using electa::runtime::RunTimeError;
namespace error_number = electa::runtime::error_number;

enum class Reader { kItem, kTextValue, kNumberValue, kLine };
constexpr int kReaders = 4;

void ReadOne(Reader reader, ByteStringSource& in) {
  switch (reader) {
    case Reader::kItem:
      electa::runtime::ReadItem(in);
      return;
    case Reader::kTextValue:
      electa::runtime::ReadTextValue(in);
      return;
    case Reader::kNumberValue:
      electa::runtime::ReadNumberValue(in);
      return;
    case Reader::kLine:
      electa::runtime::ReadLine(in);
      return;
  }
}

// Every item read to the end in one go, the bytes offered `window` at a time, is what
// reading them one by one gives, and the end is met alike.
void CompareItemsToEnd(const std::string& bytes, size_t window) {
  std::vector<std::string> one_by_one, in_one_go;
  int one_by_one_error = 0, in_one_go_error = 0;
  ByteStringSource single(bytes);
  try {
    while (!single.at_end())
      one_by_one.push_back(electa::runtime::ReadItem(single));
  } catch (const RunTimeError& e) {
    one_by_one_error = e.number();
  }
  ByteStringSource windowed(bytes, window);
  try {
    electa::runtime::ReadItemsToEnd(windowed,
                                    [&](std::string_view item) { in_one_go.emplace_back(item); });
  } catch (const RunTimeError& e) {
    in_one_go_error = e.number();
  }
  Check(one_by_one == in_one_go && one_by_one_error == in_one_go_error,
        "items read to the end in one go are the items read one by one");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  electa::fuzz::FuzzInput input(data, size);
  const uint8_t choice = input.TakeByte();
  const int mode = choice % (kReaders + 1);  // the last mode: all in turn
  if (Reader(mode) == Reader::kItem) CompareItemsToEnd(input.Rest(), 1 + choice / (kReaders + 1));
  ByteStringSource in(input.Rest());
  for (int turn = 0; !in.at_end(); ++turn) {
    const Reader reader = Reader(mode < kReaders ? mode : turn % kReaders);
    const size_t before = in.position();
    try {
      ReadOne(reader, in);
    } catch (const RunTimeError& e) {
      // Blanks up to the end of the file leave nothing to read.
      Check(e.number() == error_number::kInputPastEnd || e.number() == error_number::kOverflow,
            "a read fails only past the end or on a number too large");
      if (e.number() == error_number::kInputPastEnd) {
        Check(in.at_end(), "input past end is raised at the end of the file");
        break;
      }
    }
    Check(in.position() > before, "every read moves on");
  }
  return 0;
}
