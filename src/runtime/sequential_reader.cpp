#include "runtime/sequential_reader.h"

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

void ReadUnquoted(ByteSource& in, ItemEnd& how, std::string& item) {
  bool after_dropped_lf = false;
  how = ItemEnd::kAtFileEnd;
  for (;;) {
    // Ordinary bytes are taken a run at a time: a voter list can hold a million names.
    const std::string_view run = in.Buffered();
    size_t ordinary = 0;
    while (ordinary < run.size() && !IsItemControl(run[ordinary]))
      ++ordinary;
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
