#include "platform/code_signature.h"

#include <openssl/evp.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <string_view>

#include "platform/files.h"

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
  std::string raw;
  if (!from_hex(hex, raw) || raw.size() != kKeySize) return nullptr;
  EVP_PKEY* key = is_private
                      ? EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, bytes_of(raw), raw.size())
                      : EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, bytes_of(raw), raw.size());
  return PkeyPtr(key);
}

}  // namespace

std::string to_hex(const std::string& bytes) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (unsigned char b : bytes) {
    out.push_back(digits[b >> 4]);
    out.push_back(digits[b & 0x0F]);
  }
  return out;
}

bool from_hex(const std::string& hex, std::string& bytes) {
  auto value = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  bytes.clear();
  if (hex.size() % 2 != 0) return false;
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    int high = value(hex[i]);
    int low = value(hex[i + 1]);
    if (high < 0 || low < 0) return false;
    bytes.push_back(static_cast<char>(high * 16 + low));
  }
  return true;
}

KeyPair generate_key_pair() {
  PkeyCtxPtr ctx(EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr));
  if (!ctx || EVP_PKEY_keygen_init(ctx.get()) != 1) return {};
  EVP_PKEY* generated = nullptr;
  if (EVP_PKEY_keygen(ctx.get(), &generated) != 1) return {};
  PkeyPtr key(generated);
  std::string private_raw(kKeySize, '\0');
  std::string public_raw(kKeySize, '\0');
  std::size_t private_size = private_raw.size();
  std::size_t public_size = public_raw.size();
  // The sizes go in as buffer capacities and come back as bytes written, hence the comparison with
  // kKeySize afterwards.
  if (EVP_PKEY_get_raw_private_key(key.get(), reinterpret_cast<unsigned char*>(private_raw.data()),
                                   &private_size) != 1 ||
      EVP_PKEY_get_raw_public_key(key.get(), reinterpret_cast<unsigned char*>(public_raw.data()),
                                  &public_size) != 1 ||
      private_size != kKeySize || public_size != kKeySize)
    return {};
  KeyPair pair{to_hex(private_raw), to_hex(public_raw)};
  // Wipes the raw private key with a call the compiler may not drop, as it could a memset on a
  // string about to die.
  OPENSSL_cleanse(private_raw.data(), private_raw.size());
  return pair;
}

bool verify_signed_file(const std::string& path, const std::string& public_key_hex) {
  PkeyPtr key = raw_key(public_key_hex, false);
  if (!key) return false;
  // Ed25519 signs the whole message in one call, so the file is read whole: program files are a
  // few megabytes.
  auto content = files::read_all(path);
  // Guards the subtraction below, which would wrap round for a shorter file. A file of exactly 72
  // bytes passes, with an empty message.
  if (!content || content->size() < kSignatureTrailerSize) return false;
  std::string_view all(*content);
  std::size_t message_size = all.size() - kSignatureTrailerSize;
  // In a 1072-byte file the message is bytes 0 to 999, the signature starts at 1000 and the magic
  // at 1064.
  if (all.substr(message_size + kSignatureSize) != std::string_view(kSignatureMagic, kSignatureMagicSize))
    return false;
  MdCtxPtr ctx(EVP_MD_CTX_new());
  // The digest argument stays null because Ed25519 does its own hashing; naming a digest makes the
  // call fail.
  if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1) return false;
  const auto* data = bytes_of(*content);
  // Compared with 1 because errors may come back as negative numbers, which would count as true.
  return EVP_DigestVerify(ctx.get(), data + message_size, kSignatureSize, data, message_size) == 1;
}

bool sign_file(const std::string& path, const std::string& private_key_hex) {
  PkeyPtr key = raw_key(private_key_hex, true);
  if (!key) return false;
  // Whatever the file holds now is the message: a file that already carries a trailer gets a
  // second one, which signs the first along with the rest.
  auto content = files::read_all(path);
  if (!content) return false;
  MdCtxPtr ctx(EVP_MD_CTX_new());
  if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1) return false;
  std::string signature(kSignatureSize, '\0');
  std::size_t signature_size = signature.size();
  if (EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(signature.data()), &signature_size,
                     bytes_of(*content), content->size()) != 1 ||
      signature_size != kSignatureSize)
    return false;
  if (!files::is_usable_path(path)) return false;
  std::ofstream out(path, std::ios::binary | std::ios::app);
  out.write(signature.data(), static_cast<std::streamsize>(signature.size()));
  out.write(kSignatureMagic, static_cast<std::streamsize>(kSignatureMagicSize));
  // Closing flushes the buffered bytes, so a full disk may show in the stream's state only after
  // this.
  out.close();
  return static_cast<bool>(out);
}

}  // namespace zephyra
