/*
 * Signs a file by appending a trailer and verifies it by splitting the trailer off again, with
 * OpenSSL's one-call Ed25519 functions. Keys travel as hex: generate_key_pair() makes the texts,
 * and raw_key() turns them back into key objects for signing and verifying. The OpenSSL objects
 * are held by unique_ptr types with their own deleters, so the early returns need no cleanup.
 */
#include "platform/program/code_signature.h"

#include <openssl/evp.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <string_view>

#include "platform/files/files.h"
#include "text/hex.h"

namespace zephyra {

namespace {

struct PkeyFree {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct PkeyCtxFree {
  void operator()(EVP_PKEY_CTX* ctx) const { EVP_PKEY_CTX_free(ctx); }
};
struct MdCtxFree {
  void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};
using PkeyPtr = std::unique_ptr<EVP_PKEY, PkeyFree>;
using PkeyCtxPtr = std::unique_ptr<EVP_PKEY_CTX, PkeyCtxFree>;
using MdCtxPtr = std::unique_ptr<EVP_MD_CTX, MdCtxFree>;

constexpr std::size_t kKeySize = 32;

const unsigned char* bytes_of(const std::string& text) {
  return reinterpret_cast<const unsigned char*>(text.data());
}

// A raw 32-byte key from its hex text; null when the text is not exactly that.
PkeyPtr raw_key(const std::string& hex, bool is_private) {
  const std::optional<std::string> raw = from_hex(hex);
  if (!raw || raw->size() != kKeySize) return nullptr;
  // Private and public keys are both 32 bytes, so the length can't tell them apart and is_private
  // must be right. A null from OpenSSL passes on to the caller.
  EVP_PKEY* key = is_private
                      ? EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, bytes_of(*raw), raw->size())
                      : EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, bytes_of(*raw), raw->size());
  return PkeyPtr(key);
}

}  // namespace

KeyPair generate_key_pair() {
  PkeyCtxPtr ctx(EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr));
  if (!ctx || EVP_PKEY_keygen_init(ctx.get()) != 1) return {};
  EVP_PKEY* generated = nullptr;
  if (EVP_PKEY_keygen(ctx.get(), &generated) != 1) return {};
  PkeyPtr key(generated);
  std::string private_raw(kKeySize, '\0');
  std::string public_raw(kKeySize, '\0');
  // Each size goes in as the room available and comes back as the bytes written, so it is compared
  // with the key size afterwards.
  std::size_t private_size = private_raw.size();
  std::size_t public_size = public_raw.size();
  if (EVP_PKEY_get_raw_private_key(key.get(), reinterpret_cast<unsigned char*>(private_raw.data()),
                                   &private_size) != 1 ||
      EVP_PKEY_get_raw_public_key(key.get(), reinterpret_cast<unsigned char*>(public_raw.data()),
                                  &public_size) != 1 ||
      private_size != kKeySize || public_size != kKeySize)
    return {};
  KeyPair pair{to_hex(private_raw), to_hex(public_raw)};
  // Wipes the raw private key before its memory is freed; the caller still receives it as hex.
  OPENSSL_cleanse(private_raw.data(), private_raw.size());
  return pair;
}

bool verify_signed_file(const std::string& path, const std::string& public_key_hex) {
  PkeyPtr key = raw_key(public_key_hex, false);
  if (!key) return false;
  // Ed25519 signs the whole message in one call, so the file is read whole: program files are a
  // few megabytes.
  auto content = files::read_all(path);
  // The size check keeps the subtraction below from wrapping. A file of 1072 bytes has a message
  // of 1000; one of exactly 72 bytes has an empty message.
  if (!content || content->size() < kSignatureTrailerSize) return false;
  std::string_view all(*content);
  std::size_t message_size = all.size() - kSignatureTrailerSize;
  // Past the message and the 64 signature bytes exactly 8 bytes remain, so this compares the whole
  // end of the file.
  if (all.substr(message_size + kSignatureSize) != std::string_view(kSignatureMagic, kSignatureMagicSize))
    return false;
  MdCtxPtr ctx(EVP_MD_CTX_new());
  // The digest is null because Ed25519 does its own hashing; OpenSSL refuses one named here.
  if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1) return false;
  const auto* data = bytes_of(*content);
  return EVP_DigestVerify(ctx.get(), data + message_size, kSignatureSize, data, message_size) == 1;
}

// The message is whatever the file holds now, an earlier trailer included: signing a 1072-byte
// signed file again signs all 1072 bytes and makes it 1144.
bool sign_file(const std::string& path, const std::string& private_key_hex) {
  PkeyPtr key = raw_key(private_key_hex, true);
  if (!key) return false;
  auto content = files::read_all(path);
  if (!content) return false;
  MdCtxPtr ctx(EVP_MD_CTX_new());
  if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1) return false;
  std::string signature(kSignatureSize, '\0');
  std::size_t signature_size = signature.size();
  // The signature is complete before the file is opened for writing, so a failure up to here
  // leaves the file unchanged.
  if (EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(signature.data()), &signature_size,
                     bytes_of(*content), content->size()) != 1 ||
      signature_size != kSignatureSize)
    return false;
  if (!files::is_usable_path(path)) return false;
  std::ofstream out(path, std::ios::binary | std::ios::app);
  out.write(signature.data(), static_cast<std::streamsize>(signature.size()));
  out.write(kSignatureMagic, static_cast<std::streamsize>(kSignatureMagicSize));
  out.close();
  // close() flushes, so a write that fails late still shows in the stream's state, as does a
  // failed open.
  return static_cast<bool>(out);
}

}  // namespace zephyra
