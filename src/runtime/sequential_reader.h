// The runtime's sequential input over a stream of bytes: items, values of the drop files,
// and whole lines. Lines end with a carriage return; a line feed right
// after it belongs to the line end. A read that finds the end of the file before anything
// it could read raises error 62 (input past end of file).
#pragma once

#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace electa::runtime {

// The bytes of an open file from the reading position on.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // The next byte (0-255), or -1 at the end of the file.
  virtual int Peek() = 0;
  // Steps over the byte Peek() returned.
  virtual void Skip() = 0;
  // The bytes already at hand from the reading position on (refilled when used up; empty
  // at the end), so a reader can take a run of ordinary bytes at once. A source without a
  // buffer offers none and is read a byte at a time.
  virtual std::string_view Buffered() { return {}; }
  // Steps over the first `count` bytes Buffered() returned.
  virtual void SkipBuffered(size_t count) {
    while (count-- > 0)
      Skip();
  }
};

// An item: comma-separated fields read one after another across line ends.
// - Blanks before it are skipped; at the end of the file that is error 62.
// - A double quote starts a quoted item: the text up to the next double quote, line ends
//   included. After the closing quote blanks are skipped and a comma or a carriage return
//   (with its line feed) ends the item; any other byte starts the next one.
// - Otherwise the item runs to the next comma, carriage return or the end of the file; the
//   comma or carriage return is consumed, with a line feed right after the carriage return.
//   Line feeds and zero bytes inside are dropped, and so is a carriage return right after
//   such a line feed, instead of ending the item: a file of line feeds alone is one item.
//   Tabs, line feeds and blanks at the start and blanks at the end are trimmed.
// - An empty line gives an empty item.
std::string ReadItem(ByteSource& in);
// The same into `item`, which keeps its room for the next one: for long lists.
void ReadItem(ByteSource& in, std::string& item);

// Every item from the reading position to the end of the file, as ReadItem() gives them
// read one after another while the end is not reached, each handed to `take` (the view lasts
// until `take` returns). Items that lie whole in the bytes at hand are taken where they lie,
// without a copy or a call per byte: a voter list can hold a million names.
void ReadItemsToEnd(ByteSource& in, const std::function<void(std::string_view)>& take);
// The same, handing `take` only the items whose length is one of `lengths`: the others are
// read past without a call, as a look for one name has no use for them.
void ReadItemsToEnd(ByteSource& in, std::span<const size_t> lengths,
                    const std::function<void(std::string_view)>& take);

// A text value of a drop file: an item (quoted, or up to a comma or the line end), taken
// from its own line. What the line holds after the value (a comma and more values, as a
// list of conferences often is) is dropped with the line end, so every later value is still
// taken from its own line.
std::string ReadTextValue(ByteSource& in);

// A number value of a drop file: leading blanks skipped, the number runs to the next blank,
// comma or line end and is read by the numeric-text rule (an empty line is 0); the rest of
// its line is dropped with the line end, as for a text value.
double ReadNumberValue(ByteSource& in);

// A whole line without its line end; a line feed right after the carriage return is part
// of the line end. A line feed alone does not end a line.
std::string ReadLine(ByteSource& in);

}  // namespace electa::runtime
