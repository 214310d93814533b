// This board's key pair for signing its count files (Ed25519, by libsodium). The secret key
// lives in a file of its own, readable by its owner alone; it is never written anywhere
// else, shown or logged. Its public key is what the other boards' peer lines hold.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "host/network/network_file.h"
#include "host/status.h"

namespace electa::host::network {

using Signature = std::array<uint8_t, 64>;

class SecretKey {
 public:
  SecretKey() = default;
  ~SecretKey();
  SecretKey(const SecretKey&) = delete;
  SecretKey& operator=(const SecretKey&) = delete;
  SecretKey(SecretKey&& other) noexcept;
  SecretKey& operator=(SecretKey&&) = delete;

  // A new key pair from the system's randomness.
  static Result<SecretKey> Generate();
  const PublicKey& public_key() const { return public_key_; }
  Signature Sign(std::string_view message) const;

  // The key file's text, for MakeKeyFile alone.
  std::string FileText() const;
  static Result<SecretKey> FromFileText(std::string_view text);

 private:
  std::array<uint8_t, 64> secret_{};  // seed and public key, as libsodium keeps them
  PublicKey public_key_{};
};

bool Verify(const PublicKey& key, std::string_view message, const Signature& signature);

// Makes a new key pair: the secret key in a new file at `path` (mode 0600; an existing file
// is never replaced). Gives the public key as a peer line takes it.
Result<std::string> MakeKeyFile(const std::string& path);
// The secret key from its file; refused where the file may be read or written by anyone but
// its owner, or belongs to another user (but for root, who may read it anyway).
Result<SecretKey> ReadKeyFile(const std::string& path);

}  // namespace electa::host::network
