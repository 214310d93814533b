#include "platform/dos_find.h"

#include <sys/stat.h>

#include <algorithm>
#include <ctime>
#include <vector>

#include "platform/dos.h"
#include "platform/dos_path.h"

namespace electa::platform {
namespace {

// Whether the pattern from `pi` matches the name from `ni`. Each (pi, ni) pair is decided
// once and remembered, so a pattern of many stars takes time in proportion to its length
// times the name's, never the exponential time of trying every split again.
class Matcher {
 public:
  Matcher(const std::string& p, const std::string& n)
      : p_(p), n_(n), seen_((p.size() + 1) * (n.size() + 1), kUnknown) {}

  bool From(size_t pi, size_t ni) {
    int8_t& known = seen_[pi * (n_.size() + 1) + ni];
    if (known == kUnknown) known = Decide(pi, ni) ? kYes : kNo;
    return known == kYes;
  }

 private:
  static constexpr int8_t kUnknown = -1, kNo = 0, kYes = 1;

  bool Decide(size_t pi, size_t ni) {
    if (pi == p_.size()) return ni == n_.size();
    const char c = p_[pi];
    if (c == '*') {
      for (size_t k = ni; k <= n_.size(); ++k) {
        if (From(pi + 1, k)) return true;
      }
      return false;
    }
    if (c == '?') {
      // DOS pads its name fields, so '?' also matches nothing where the name's part ends.
      if ((ni == n_.size() || n_[ni] == '.') && From(pi + 1, ni)) return true;
      return ni < n_.size() && From(pi + 1, ni + 1);
    }
    return ni < n_.size() && UpperAsciiChar(c) == UpperAsciiChar(n_[ni]) && From(pi + 1, ni + 1);
  }

  const std::string& p_;
  const std::string& n_;
  std::vector<int8_t> seen_;
};

bool MatchFrom(const std::string& p, size_t pi, const std::string& n, size_t ni) {
  return Matcher(p, n).From(pi, ni);
}

// DOS's date and time fields; dates before 1980 cannot be written and show as 1980.
void PackTime(time_t when, uint16_t& time, uint16_t& date) {
  struct tm local;
  if (!localtime_r(&when, &local) || local.tm_year < 80) {
    time = 0;
    date = (1 << 5) | 1;
    return;
  }
  time = uint16_t((local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2));
  date = uint16_t(((local.tm_year - 80) << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday);
}

// The bits that decide whether an entry is found: those the mask must name.
constexpr uint8_t kSpecialBits =
    dos_attribute::kHidden | dos_attribute::kSystem | dos_attribute::kDirectory;

bool MaskAdmits(uint8_t mask, const FindData& entry) {
  // A search for the volume label alone looks for nothing else; the host has no label.
  if (mask == dos_attribute::kVolumeLabel) return false;
  return (entry.attributes & kSpecialBits & ~mask) == 0;
}

}  // namespace

bool HasWildcards(const std::string& name) {
  return name.find_first_of("*?") != std::string::npos;
}

bool DosNameMatches(const std::string& pattern, const std::string& name) {
  if (MatchFrom(pattern, 0, name, 0)) return true;
  if (name.find('.') != std::string::npos) return false;
  // No extension: "NAME.*" and "NAME." ask for a blank one among others.
  if (pattern.size() >= 2 && pattern.compare(pattern.size() - 2, 2, ".*") == 0)
    return MatchFrom(pattern.substr(0, pattern.size() - 2), 0, name, 0);
  if (!pattern.empty() && pattern.back() == '.')
    return MatchFrom(pattern.substr(0, pattern.size() - 1), 0, name, 0);
  return false;
}

namespace {

// What a search reports of an entry of this mode, length and time of change.
FindData FindDataOf(const std::string& name, mode_t mode, off_t size, time_t modified) {
  FindData found;
  found.name = name;
  if (S_ISDIR(mode)) {
    found.attributes = dos_attribute::kDirectory;
  } else if (S_ISREG(mode)) {
    found.attributes = dos_attribute::kArchive;
    if ((mode & 0222) == 0) found.attributes |= dos_attribute::kReadOnly;
    found.size = size > 0xFFFFFFFF ? 0xFFFFFFFFu : uint32_t(size);
  } else {
    // Devices, pipes and sockets are nothing a DOS program should take for a file.
    found.attributes = dos_attribute::kSystem;
  }
  if (name.size() > 1 && name[0] == '.' && name != "..") found.attributes |= dos_attribute::kHidden;
  PackTime(modified, found.time, found.date);
  return found;
}

}  // namespace

bool HostFindData(const std::string& host_path, const std::string& name, FindData& found) {
  struct stat st;
  if (stat(host_path.c_str(), &st) != 0) return false;
  found = FindDataOf(name, st.st_mode, st.st_size, st.st_mtime);
  return true;
}

std::vector<FindData> FindMatches(const HostLocation& location, uint8_t attributes) {
  std::vector<FindData> matches;
  FindData entry;
  if (!HasWildcards(location.name)) {
    if (!location.exists) return matches;
    // What the lookup saw of an entry that is no link is what a look now would see.
    const base::LookedEntry& looked = location.looked;
    const bool seen = looked.known && !S_ISLNK(looked.mode);
    if (seen) {
      entry = FindDataOf(location.name, looked.mode, looked.size, looked.modified);
    } else if (!HostFindData(location.Path(), location.name, entry)) {
      return matches;
    }
    if (MaskAdmits(attributes, entry)) matches.push_back(entry);
    return matches;
  }
  std::vector<std::string> names = FolderEntries(location.folder);
  std::sort(names.begin(), names.end());
  // A drive's root has no "." and ".." entries; every other folder lists them first.
  if (!location.folder_is_drive_root) names.insert(names.begin(), {".", ".."});
  for (const std::string& name : names) {
    if (!DosNameMatches(location.name, name)) continue;
    if (!HostFindData(HostEntryPath(location.folder, name), name, entry)) continue;
    if (MaskAdmits(attributes, entry)) matches.push_back(entry);
  }
  return matches;
}

}  // namespace electa::platform
