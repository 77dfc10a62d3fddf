// Ed25519 code signatures of program files, checked with OpenSSL.
//
// A signed file is its original bytes followed by a 72-byte trailer:
//   bytes [0, N)        the file as built (the signed message)
//   bytes [N, N+64)     the Ed25519 signature of those N bytes
//   bytes [N+64, N+72)  the 8 ASCII bytes "ZSIG0001" (marks the trailer and its layout)
// Keys are written as hex: 64 digits for a 32-byte private key (the seed) or public key.
#pragma once

#include <cstddef>
#include <string>

namespace zephyra {

inline constexpr char kSignatureMagic[] = "ZSIG0001";
inline constexpr std::size_t kSignatureMagicSize = 8;
inline constexpr std::size_t kSignatureSize = 64;
inline constexpr std::size_t kSignatureTrailerSize = kSignatureSize + kSignatureMagicSize;

struct KeyPair {
  std::string private_key_hex;
  std::string public_key_hex;
};

// A fresh Ed25519 key pair; both texts are empty when OpenSSL fails.
KeyPair generate_key_pair();

// True when the file ends with a trailer whose signature verifies its preceding bytes under the
// public key. A missing file, a missing trailer or a malformed key gives false.
bool verify_signed_file(const std::string& path, const std::string& public_key_hex);

// Appends the trailer that signs the file's current bytes. False when the key is malformed or
// the file can't be read or extended.
bool sign_file(const std::string& path, const std::string& private_key_hex);

}  // namespace zephyra
