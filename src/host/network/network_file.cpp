/*
 * Turns a sysop's key = value text into a NetworkFile, stopping at the first thing wrong with it.
 * ReadNetworkFile loads the bytes and hands them to ParseNetworkFile, which cuts off comments,
 * splits each line at its first equals sign, checks the value and stores it. Checks that need the
 * whole file, such as the hub being one of the peers, wait until the last line is read. Paths
 * still relative after that are joined to the current folder. The public key helpers turn a peer's
 * 32 bytes into base64 and back.
 */
#include "host/network/network_file.h"

#include <sodium.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "base/whole_file.h"
#include "host/settings_lines.h"

namespace electa::host::network {
namespace {

std::string_view Trimmed(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t");
  // Text of blanks alone gives an empty view, which the parser reads as nothing there; without
  // this return, substr would start at npos and throw.
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// A value ends where a # comment starts.
std::string_view WithoutComment(std::string_view text) {
  // A # counts anywhere in the line, so no value can hold one; base64 has no # in its alphabet, so
  // a peer's key is never cut here.
  const size_t hash = text.find('#');
  return Trimmed(hash == std::string_view::npos ? text : text.substr(0, hash));
}

bool NetworkName(std::string_view name) {
  if (name.empty() || name.size() > kLongestNetworkName) return false;
  for (const char c : name) {
    const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    if (!letter && !(c >= '0' && c <= '9') && c != '-') return false;
  }
  return true;
}

// Keeps the trailing slash so that a relative name can be appended directly: "/bbs/net/fsx.cfg"
// gives "/bbs/net/", and a bare file name gives an empty string.
std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

bool HasControl(std::string_view text) {
  for (const char c : text) {
    // The cast matters where char is signed: the bytes of a UTF-8 letter would be negative there
    // and pass for control characters.
    if (uint8_t(c) < 0x20 || c == 0x7F) return true;
  }
  return false;
}

// The path without "." and ".." and repeated slashes, as the mailer and the sysop read it.
std::string WholePath(const std::string& path) {
  // Works on the text alone, so ".." drops the part before it even where that part is a link on
  // disk. "/bbs/door/../ftn/./out" becomes "/bbs/ftn/out", and a ".." at the root is ignored.
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= path.size()) {
    // After the last slash find gives npos, which min turns into the end of the text; start then
    // becomes size + 1 and ends the loop.
    const size_t end = std::min(path.find('/', start), path.size());
    const std::string part = path.substr(start, end - start);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = end + 1;
  }
  std::string whole;
  for (const std::string& part : parts)
    whole += "/" + part;
  return whole.empty() ? "/" : whole;
}

}  // namespace

// The pointer leads into peers, so it holds only until that vector is changed.
const Peer* NetworkFile::PeerAt(const FtnAddress& address) const {
  for (const Peer& peer : peers) {
    if (peer.address == address) return &peer;
  }
  return nullptr;
}

std::string PublicKeyText(const PublicKey& key) {
  // 45 characters: 44 of base64 for the 32 bytes, and the terminating zero that lets the array be
  // returned as a C string.
  char text[sodium_base64_ENCODED_LEN(32, sodium_base64_VARIANT_ORIGINAL)];
  sodium_bin2base64(text, sizeof text, key.data(), key.size(), sodium_base64_VARIANT_ORIGINAL);
  return text;
}

std::optional<PublicKey> ParsePublicKey(std::string_view text) {
  PublicKey key{};
  size_t length = 0;
  const char* end = nullptr;
  // Exactly 44 characters are taken. Given an end pointer, the decoder stops at a foreign
  // character and still reports success, so the decoded length and the end position have to be
  // checked as well.
  if (text.size() != sodium_base64_ENCODED_LEN(32, sodium_base64_VARIANT_ORIGINAL) - 1 ||
      sodium_base642bin(key.data(), key.size(), text.data(), text.size(), nullptr, &length, &end,
                        sodium_base64_VARIANT_ORIGINAL) != 0 ||
      length != key.size() || end != text.data() + text.size()) {
    return std::nullopt;
  }
  return key;
}

Result<NetworkFile> ParseNetworkFile(const std::string& path, std::string_view bytes) {
  NetworkFile file;
  file.path = path;
  // Each of these keys may come once, in whatever order; hub needs no flag because its optional
  // already tells whether it was given.
  bool seen_name = false, seen_board = false, seen_key = false, seen_outbound = false,
       seen_inbound = false, seen_relay = false;
  auto fail = [&](int line, const std::string& reason) {
    return Error{path + ":" + std::to_string(line) + ": " + reason};
  };
  SettingsLines lines(bytes);
  std::string_view line;
  while (lines.Next(line)) {
    const int line_number = lines.number();
    const std::string_view text = WithoutComment(line);
    if (text.empty()) continue;
    // Only the first equals sign splits the line, so the "=" that pads a base64 key at the end of
    // a peer line stays in the value.
    const size_t eq = text.find('=');
    if (eq == std::string_view::npos) return fail(line_number, "expected KEY = VALUE");
    const std::string key(Trimmed(text.substr(0, eq)));
    const std::string value(Trimmed(text.substr(eq + 1)));
    if (value.empty()) return fail(line_number, key + " has no value");
    if (HasControl(value)) return fail(line_number, key + " holds a control character");
    auto once = [&](bool& seen) {
      const bool first = !seen;
      seen = true;
      return first;
    };
    auto twice = [&] { return fail(line_number, key + " is given twice"); };
    if (key == "network") {
      if (!once(seen_name)) return twice();
      if (!NetworkName(value)) {
        return fail(line_number, "the network's name is 1 to " +
                                     std::to_string(kLongestNetworkName) +
                                     " letters, digits and hyphens");
      }
      file.name = value;
    } else if (key == "board" || key == "hub") {
      const std::optional<FtnAddress> address = ParseFtnAddress(value);
      if (!address) {
        return fail(line_number, key + " is an FTN address, zone:net/node[.point], e.g. 21:1/100");
      }
      if (key == "board") {
        if (!once(seen_board)) return twice();
        file.board = *address;
      } else {
        if (file.hub) return twice();
        file.hub = *address;
      }
    } else if (key == "key") {
      if (!once(seen_key)) return twice();
      file.key_path = value.starts_with('/') ? value : FolderOf(path) + value;
    } else if (key == "outbound" || key == "inbound") {
      if (!once(key == "outbound" ? seen_outbound : seen_inbound)) return twice();
      (key == "outbound" ? file.outbound : file.inbound) =
          value.starts_with('/') ? value : FolderOf(path) + value;
    } else if (key == "peer") {
      const size_t blank = value.find_first_of(" \t");
      const std::optional<FtnAddress> address =
          ParseFtnAddress(std::string_view(value).substr(0, blank));
      // The missing blank has to be caught before the key is cut out below, where substr from npos
      // would throw.
      if (!address || blank == std::string::npos) {
        return fail(line_number, "a peer is its address and its public key: peer = 21:1/101 KEY");
      }
      const std::optional<PublicKey> public_key =
          ParsePublicKey(Trimmed(std::string_view(value).substr(blank)));
      if (!public_key) {
        return fail(line_number, "the peer's public key is not one electa --network-key printed");
      }
      Peer peer{*address, *public_key};
      // PeerAt returns the first match, so a second line for the same address would never have its
      // key used.
      if (file.PeerAt(peer.address)) {
        return fail(line_number, "the peer " + AddressText(peer.address) + " is given twice");
      }
      file.peers.push_back(peer);
    } else if (key == "relay") {
      if (!once(seen_relay)) return twice();
      if (value != "yes" && value != "no") return fail(line_number, "relay is yes or no");
      file.relay = value == "yes";
    } else {
      return fail(line_number, "unknown key " + key +
                                   " (network, board, key, outbound, inbound, peer, hub, relay)");
    }
  }
  // A missing key has no line of its own, so the errors from here on carry the last line's number.
  const int last = lines.number();
  if (!seen_name) return fail(last, "no network = line");
  if (!seen_board) return fail(last, "no board = line");
  if (!seen_key) return fail(last, "no key = line");
  if (!seen_outbound) return fail(last, "no outbound = line");
  if (!seen_inbound) return fail(last, "no inbound = line");
  // Tested after the loop because board, hub and peer lines may come in any order. StandingLine
  // adds this board to the number of peers, so a board listed among its own peers would be counted
  // twice.
  if (file.PeerAt(file.board)) {
    return fail(last, "the board " + AddressText(file.board) + " is also given as a peer");
  }
  if (file.hub && !file.PeerAt(*file.hub)) {
    return fail(last, "the hub " + AddressText(*file.hub) + " is no peer: give its peer line");
  }
  return file;
}

Result<NetworkFile> ReadNetworkFile(const std::string& path) {
  const Result<std::string> bytes =
      base::ReadWholeWalkedFile(path, kLargestNetworkFile, "network file");
  if (!bytes.ok()) return bytes.error();
  Result<NetworkFile> file = ParseNetworkFile(path, *bytes);
  if (!file.ok()) return file;
  // The flow files name what they queue by whole paths, which the mailer reads from its own
  // folder.
  char* cwd = getcwd(nullptr, 0);
  // Given a null buffer, getcwd allocates one itself, hence the free below; if it fails, the paths
  // stay as they were parsed.
  if (cwd) {
    for (std::string* folder : {&file->outbound, &file->inbound, &file->key_path}) {
      if (!folder->starts_with('/')) *folder = WholePath(std::string(cwd) + "/" + *folder);
    }
    free(cwd);
  }
  return file;
}

}  // namespace electa::host::network
