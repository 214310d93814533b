// The runtime's sequential input over any bytes: items, drop-file values and whole lines,
// each reader alone to the end of the file or all four taking turns as a drop-file reader
// mixes them. Every read must move on or meet the end of the file.
#include <cstddef>
#include <cstdint>
#include <string>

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  electa::fuzz::FuzzInput input(data, size);
  const int mode = input.TakeByte() % (kReaders + 1);  // the last mode: all in turn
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
