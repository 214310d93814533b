// Find first and find next: which entries of a host folder a DOS search reports.
//
// The attribute rule of DOS: normal files, read-only or not, always match; hidden (on the
// host: names starting with a dot), system (on the host: anything neither file nor folder)
// and directory entries only when their bit is in the search mask. The host has no volume
// labels, so a search for the label alone finds nothing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace electa::platform {

struct FindData;
struct HostLocation;

bool HasWildcards(const std::string& name);

// Whether a host name matches a DOS search name, without regard to case. '*' stands for any
// run of characters and '?' for one, or for none before a dot or at the end, as in DOS's
// padded name fields; "NAME.*" and "NAME." also match a name with no extension.
bool DosNameMatches(const std::string& pattern, const std::string& name);

// The attributes, packed time and date and size of a host entry; false when it is gone.
bool HostFindData(const std::string& host_path, const std::string& name, FindData& found);

// Every entry of the location's folder that its name matches with the mask, in sorted order;
// "." and ".." come first for a wildcard search outside a drive's root, as DOS lists them.
// A name without wildcards finds at most the one entry it names.
std::vector<FindData> FindMatches(const HostLocation& location, uint8_t attributes);

}  // namespace electa::platform
