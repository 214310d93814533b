/*
 * Resolves a path by hand, component by component, to an open descriptor of the folder holding its
 * last name. Walk() keeps a queue of components still to visit, the descriptor of the folder
 * reached and that folder's path as text, and moves the last two together. A link's target goes
 * back to the front of the queue, so its components pass the same owner check. The members are
 * filled only on success, and the object then owns the descriptor until ReleaseFolder(), a move or
 * Reset().
 */
#include "platform/folder_walk.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <deque>
#include <utility>

namespace electa::platform {
namespace {

// As many links as the system itself follows in one path before it gives up (ELOOP).
constexpr int kMostLinks = 40;

// O_PATH asks for no read permission on the folder itself, so one that may be searched but not
// listed can still be walked.
constexpr int kFolderFlags = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// The components of `path`, empty ones and "." left out.
void Split(const std::string& path, std::deque<std::string>& into, bool in_front) {
  std::deque<std::string> parts;
  size_t at = 0;
  while (at <= path.size()) {
    size_t end = path.find('/', at);
    if (end == std::string::npos) end = path.size();
    std::string part = path.substr(at, end - at);
    if (!part.empty() && part != ".") parts.push_back(std::move(part));
    at = end + 1;
  }
  // A link's target comes before what was left: with "f" waiting, a link to "../x" makes the queue
  // "..", "x", "f".
  if (in_front) {
    into.insert(into.begin(), parts.begin(), parts.end());
  } else {
    into.insert(into.end(), parts.begin(), parts.end());
  }
}

std::string Joined(const std::string& folder, const std::string& name) {
  return folder == "/" ? "/" + name : folder + "/" + name;
}

// "/a/b" gives "/a"; "/a" and "/" both give "/".
std::string ParentOf(const std::string& folder) {
  const size_t slash = folder.rfind('/');
  return slash == 0 || slash == std::string::npos ? "/" : folder.substr(0, slash);
}

}  // namespace

std::string RefusedLinkText(const std::string& link_path) {
  return link_path + ": is another user's symbolic link; it is not followed";
}

// The sign test comes before the cast, or -1 for none would match the highest unsigned owner
// number.
bool TrustedOwner(unsigned owner, long also) {
  return owner == geteuid() || owner == 0 || (also >= 0 && owner == unsigned(also));
}

bool LinkOfAnotherUserAt(int folder, const std::string& name) {
  struct stat st;
  return fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode) &&
         !TrustedOwner(st.st_uid);
}

WalkedPath::~WalkedPath() {
  Reset();
}

WalkedPath::WalkedPath(WalkedPath&& other) noexcept {
  *this = std::move(other);
}

WalkedPath& WalkedPath::operator=(WalkedPath&& other) noexcept {
  if (this != &other) {
    Reset();
    folder_ = std::exchange(other.folder_, -1);
    name_ = std::move(other.name_);
    folder_path_ = std::move(other.folder_path_);
    refused_link_ = std::move(other.refused_link_);
  }
  return *this;
}

// The refused link stays; Walk() clears it itself when it starts.
void WalkedPath::Reset() {
  if (folder_ >= 0) close(folder_);
  folder_ = -1;
  name_.clear();
  folder_path_.clear();
}

int WalkedPath::ReleaseFolder() {
  return std::exchange(folder_, -1);
}

std::string WalkedPath::path() const {
  return Joined(folder_path_, name_);
}

int WalkedPath::Walk(const std::string& path, bool follow_last) {
  Reset();
  refused_link_.clear();
  if (path.empty()) return ENOENT;
  std::deque<std::string> left;
  std::string at;
  if (path[0] == '/') {
    at = "/";
  } else {
    char here[PATH_MAX];
    if (getcwd(here, sizeof here) == nullptr) return errno;
    at = here;
  }
  int folder = open(path[0] == '/' ? "/" : ".", kFolderFlags);
  if (folder < 0) return errno;
  Split(path, left, false);
  // A path that ends in a slash names a folder, which is no file to write.
  if (left.empty() || path.back() == '/') {
    close(folder);
    return EISDIR;
  }
  int links = 0;
  // The error arrives by value, read from errno before close() can change it.
  auto fail = [&](int e) {
    close(folder);
    return e;
  };
  while (!left.empty()) {
    const std::string part = left.front();
    const bool last = left.size() == 1;
    if (part == "..") {
      left.pop_front();
      if (last) return fail(EISDIR);
      const int up = openat(folder, "..", kFolderFlags);
      if (up < 0) return fail(errno);
      close(folder);
      folder = up;
      // Cutting the text matches the real parent because no link's name ever enters it.
      at = ParentOf(at);
      continue;
    }
    struct stat st;
    const bool there = fstatat(folder, part.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    // Only the last component may be missing: it can be a file yet to be made.
    if (!there && (errno != ENOENT || !last)) return fail(errno);
    if (there && S_ISLNK(st.st_mode) && (!last || follow_last)) {
      if (!TrustedOwner(st.st_uid)) {
        refused_link_ = Joined(at, part);
        return fail(EACCES);
      }
      // The count covers the whole walk: the fortieth link is followed, the forty-first fails.
      if (++links > kMostLinks) return fail(ELOOP);
      char target[PATH_MAX];
      const ssize_t n = readlinkat(folder, part.c_str(), target, sizeof target - 1);
      if (n < 0) return fail(errno);
      if (n == 0) return fail(ENOENT);
      target[n] = '\0';
      left.pop_front();
      const std::string to(target, size_t(n));
      // A link that ends in a slash names a folder.
      if (last && to.back() == '/') return fail(EISDIR);
      Split(to, left, true);
      // A relative target goes on from the folder that holds the link, which is still open here.
      if (to[0] == '/') {
        const int root = open("/", kFolderFlags);
        if (root < 0) return fail(errno);
        close(folder);
        folder = root;
        at = "/";
      }
      // A last link to "/" or "." leaves no name to return.
      if (left.empty()) return fail(EISDIR);
      continue;
    }
    if (last) {
      folder_ = folder;
      folder_path_ = at;
      name_ = part;
      return 0;
    }
    // Opened with O_NOFOLLOW: whatever was put at the name since it was looked at, a link
    // is not followed, and anything but a folder is refused.
    const int next = openat(folder, part.c_str(), kFolderFlags);
    if (next < 0) return fail(errno == ELOOP ? ENOTDIR : errno);
    struct stat opened;
    if (fstat(next, &opened) != 0 || !S_ISDIR(opened.st_mode)) {
      close(next);
      return fail(ENOTDIR);
    }
    close(folder);
    folder = next;
    at = Joined(at, part);
    left.pop_front();
  }
  return fail(EISDIR);
}

}  // namespace electa::platform
