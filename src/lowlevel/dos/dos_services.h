// The library's three DOS services: a find first that sees every kind of directory entry,
// the test for DOS file sharing (SHARE), and the sharing retry count.
//
// Each goes through the DOS interrupts as the door always called them; results come back
// through the out-parameters as 16-bit integers.
#pragma once

#include <cstdint>
#include <string>

namespace electa::platform {
class Machine;
}

namespace electa::lowlevel {

// Sets the disk transfer area to `work_buffer` (45 bytes) and searches for the first entry
// matching `file_name` (ending in a 00h byte) with the low byte of `attribute_mask`. The
// buffer receives DOS's find data on a match; `result` is DOS's AX as it came back: the error
// code (2, 3 or 18) when nothing matches.
void FindFirstFile(platform::Machine& machine, const std::string& file_name, int16_t attribute_mask,
                   std::string& work_buffer, int16_t& result);

// -1 when DOS is version 3 or later and SHARE is loaded, else 0. Earlier versions are not
// asked about SHARE at all: they know no multiplex interrupt.
void ShareInstalled(platform::Machine& machine, int16_t& result);

// How often, and with what pause, DOS retries a sharing conflict. DOS's answer is ignored.
void SetSharingRetry(platform::Machine& machine, int16_t retries, int16_t delay);

}  // namespace electa::lowlevel
