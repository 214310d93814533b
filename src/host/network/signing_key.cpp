/*
 * Makes, stores and loads an Ed25519 key pair, and signs and checks messages with it. MakeKeyFile
 * generates a pair, writes its seed as one line of text and hands back the public key; ReadKeyFile
 * checks the file's kind, mode and owner before it reads, and FromFileText rebuilds the pair from
 * the seed. Generate, FromFileText and Verify start libsodium first, through SodiumReady. The
 * buffers a key is read and decoded into are wiped after use.
 */
#include "host/network/signing_key.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/regular_file.h"

namespace electa::host::network {
namespace {

constexpr std::string_view kKeyFileHeader = "electa ed25519 secret key ";
constexpr size_t kSeedBytes = crypto_sign_SEEDBYTES;
// A key file holds one line; anything longer is no key file.
constexpr size_t kLargestKeyFile = 256;

// Runs sodium_init once, at the first call, and keeps the answer. The library gives 1 when it is
// already started, so 0 and 1 both count as ready; a failure holds for the rest of the run.
bool SodiumReady() {
  static const bool ready = sodium_init() >= 0;
  return ready;
}

}  // namespace

SecretKey::~SecretKey() {
  sodium_memzero(secret_.data(), secret_.size());
}

SecretKey::SecretKey(SecretKey&& other) noexcept
    : secret_(other.secret_), public_key_(other.public_key_) {
  // Moving a std::array copies its bytes, so the source would keep the secret until its destructor
  // ran; it is wiped here and must not sign afterwards.
  sodium_memzero(other.secret_.data(), other.secret_.size());
}

Result<SecretKey> SecretKey::Generate() {
  if (!SodiumReady()) return Error{"the signing library could not start"};
  SecretKey key;
  crypto_sign_keypair(key.public_key_.data(), key.secret_.data());
  return key;
}

Signature SecretKey::Sign(std::string_view message) const {
  Signature signature{};
  crypto_sign_detached(signature.data(), nullptr, reinterpret_cast<const uint8_t*>(message.data()),
                       message.size(), secret_.data());
  return signature;
}

std::string SecretKey::FileText() const {
  char text[sodium_base64_ENCODED_LEN(kSeedBytes, sodium_base64_VARIANT_ORIGINAL)];
  // Only the seed, the first half of secret_, is stored, since the rest can be computed from it.
  // 32 bytes make 44 base64 characters, so the line is 26 + 44 + 1 = 71 bytes, well under
  // kLargestKeyFile.
  sodium_bin2base64(text, sizeof text, secret_.data(), kSeedBytes, sodium_base64_VARIANT_ORIGINAL);
  std::string line = std::string(kKeyFileHeader) + text + "\n";
  sodium_memzero(text, sizeof text);
  return line;
}

Result<SecretKey> SecretKey::FromFileText(std::string_view text) {
  if (!SodiumReady()) return Error{"the signing library could not start"};
  if (text.ends_with('\n')) text.remove_suffix(1);
  if (!text.starts_with(kKeyFileHeader)) return Error{"is no key file of electa --network-key"};
  text.remove_prefix(kKeyFileHeader.size());
  std::array<uint8_t, kSeedBytes> seed{};
  size_t length = 0;
  const char* end = nullptr;
  const int decoded = sodium_base642bin(seed.data(), seed.size(), text.data(), text.size(), nullptr,
                                        &length, &end, sodium_base64_VARIANT_ORIGINAL);
  // With an end pointer given, the decoder can succeed and yet stop early at a foreign character,
  // so three tests are needed: valid base64, a full 32 bytes, and nothing left over. A second
  // newline or a carriage return is refused here.
  if (decoded != 0 || length != seed.size() || end != text.data() + text.size()) {
    sodium_memzero(seed.data(), seed.size());
    return Error{"is no key file of electa --network-key"};
  }
  SecretKey key;
  crypto_sign_seed_keypair(key.public_key_.data(), key.secret_.data(), seed.data());
  sodium_memzero(seed.data(), seed.size());
  return key;
}

bool Verify(const PublicKey& key, std::string_view message, const Signature& signature) {
  if (!SodiumReady()) return false;
  return crypto_sign_verify_detached(signature.data(),
                                     reinterpret_cast<const uint8_t*>(message.data()),
                                     message.size(), key.data()) == 0;
}

Result<std::string> MakeKeyFile(const std::string& path) {
  Result<SecretKey> key = SecretKey::Generate();
  if (!key.ok()) return key.error();
  // Never through a link, never over a file that is there: a key lost is a board cut off.
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    const int cause = errno;
    if (cause == EEXIST) return Error{path + ": is there already; it is not replaced"};
    return SystemError(path, cause);
  }
  std::string text = key->FileText();
  const ssize_t written = write(fd, text.data(), text.size());
  const int cause = errno;
  sodium_memzero(text.data(), text.size());
  if (written != ssize_t(text.size()) || fsync(fd) != 0) {
    const int why = written < 0 ? cause : errno != 0 ? errno : ENOSPC;
    close(fd);
    // A partial file left behind would make the next attempt fail with EEXIST.
    unlink(path.c_str());
    return SystemError(path, why);
  }
  // The umask may have taken more than the group's and others' bits; the owner's stay.
  fchmod(fd, 0600);
  close(fd);
  return PublicKeyText(key->public_key());
}

Result<SecretKey> ReadKeyFile(const std::string& path) {
  if (platform::LinkOfAnotherUser(path)) {
    return Error{path + ": is a symbolic link of another user; it is not followed"};
  }
  std::string kind;
  const int fd = platform::OpenRegularFile(path, O_RDONLY, 0, &kind);
  if (fd < 0) {
    const int cause = errno;
    if (!kind.empty()) return Error{path + ": is " + kind + ", not a regular file"};
    return SystemError(path, cause);
  }
  struct stat st {};
  // Mode and owner are taken from the open descriptor, so they belong to the very file that is
  // read, even if the path is renamed meanwhile.
  if (fstat(fd, &st) != 0) {
    const int cause = errno;
    close(fd);
    return SystemError(path, cause);
  }
  // One group or other bit is enough to refuse the file: 0640 & 077 is 040, while 0600 and 0400
  // give 0.
  if ((st.st_mode & 077) != 0) {
    close(fd);
    return Error{path + ": others may read or change this secret key; it is not used (chmod 600 " +
                 path + ")"};
  }
  // Root may use the board's key, as it may read it anyway.
  if (st.st_uid != geteuid() && geteuid() != 0) {
    close(fd);
    return Error{path + ": belongs to another user; this board's secret key must be its own"};
  }
  // One byte more than allowed, so a file that is too long shows as a length of 257 without being
  // read to its end.
  char buffer[kLargestKeyFile + 1];
  ssize_t length = 0;
  for (;;) {
    const ssize_t n = read(fd, buffer + length, sizeof buffer - size_t(length));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int cause = errno;
      close(fd);
      sodium_memzero(buffer, sizeof buffer);
      return SystemError(path, cause);
    }
    if (n == 0 || (length += n) == ssize_t(sizeof buffer)) break;
  }
  close(fd);
  Result<SecretKey> key = length > ssize_t(kLargestKeyFile)
                              ? Result<SecretKey>(Error{"is no key file of electa --network-key"})
                              : SecretKey::FromFileText(std::string_view(buffer, size_t(length)));
  // FromFileText was given a view into this buffer, so it can be wiped only after the parse.
  sodium_memzero(buffer, sizeof buffer);
  if (!key.ok()) return Error{path + ": " + key.message()};
  return key;
}

}  // namespace electa::host::network
