/*
 * Wraps one OpenSSL cipher context, which carries the CBC state from piece to piece. create() sets
 * the key and IV, update() takes the pieces in order, and finish() comes once after the last to
 * check the padding. Both append by growing the caller's string, letting OpenSSL write into the
 * new tail and cutting it to the count written.
 */
#include "platform/program/aes_cbc.h"

#include <openssl/evp.h>

#include <algorithm>
#include <climits>

namespace zephyra::crypto {

namespace {

constexpr std::size_t kAesBytes = 16;

struct CipherFree {
  void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};

}  // namespace

struct AesCbcDecrypt::Context {
  std::unique_ptr<EVP_CIPHER_CTX, CipherFree> ctx;
};

AesCbcDecrypt::AesCbcDecrypt(std::unique_ptr<Context> context) : context_(std::move(context)) {}
// Defaulted here because unique_ptr can delete Context only where the type is complete.
AesCbcDecrypt::~AesCbcDecrypt() = default;

std::unique_ptr<AesCbcDecrypt> AesCbcDecrypt::create(std::string_view key, std::string_view iv) {
  if (key.size() != kAesBytes || iv.size() != kAesBytes) return nullptr;
  auto context = std::make_unique<Context>();
  context->ctx.reset(EVP_CIPHER_CTX_new());
  if (!context->ctx) return nullptr;
  const auto* k = reinterpret_cast<const unsigned char*>(key.data());
  const auto* v = reinterpret_cast<const unsigned char*>(iv.data());
  if (EVP_DecryptInit_ex(context->ctx.get(), EVP_aes_128_cbc(), nullptr, k, v) != 1) return nullptr;
  return std::unique_ptr<AesCbcDecrypt>(new AesCbcDecrypt(std::move(context)));
}

bool AesCbcDecrypt::update(std::string_view in, std::string& out) {
  // EVP counts in int: a large piece goes in slices.
  constexpr std::size_t kSlice = INT_MAX / 2;
  while (!in.empty()) {
    const std::size_t take = std::min(in.size(), kSlice);
    const std::size_t at = out.size();
    // OpenSSL holds back a block that may be the padded last one and releases it with the next
    // piece, so a slice can give up to 16 bytes more than it took in.
    out.resize(at + take + kAesBytes);
    int written = 0;
    if (EVP_DecryptUpdate(context_->ctx.get(), reinterpret_cast<unsigned char*>(out.data() + at), &written,
                          reinterpret_cast<const unsigned char*>(in.data()), static_cast<int>(take)) != 1) {
      // Only the failed slice's room is dropped; plain bytes of earlier slices stay in out.
      out.resize(at);
      return false;
    }
    out.resize(at + static_cast<std::size_t>(written));
    in.remove_prefix(take);
  }
  return true;
}

bool AesCbcDecrypt::finish(std::string& out) {
  const std::size_t at = out.size();
  out.resize(at + kAesBytes);
  int written = 0;
  const bool ok = EVP_DecryptFinal_ex(context_->ctx.get(), reinterpret_cast<unsigned char*>(out.data() + at), &written) == 1;
  out.resize(at + (ok ? static_cast<std::size_t>(written) : 0));
  return ok;
}

}  // namespace zephyra::crypto
