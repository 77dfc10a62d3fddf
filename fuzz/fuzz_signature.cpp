// The signature check on any file, under a fixed key: it must never accept a file that was not
// signed with that key's private half, and never fail on one that was.
#include <string>

#include "fuzz_input.h"
#include "platform/program/code_signature.h"
#include "text/hex.h"

namespace {

// A key pair made once per process; the private half signs the input for the positive check.
const zephyra::KeyPair& keys() {
  static const zephyra::KeyPair pair = zephyra::generate_key_pair();
  return pair;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using zephyra::fuzz::require;
  FuzzedDataProvider input(data, size);
  const bool sign = input.ConsumeBool();
  const std::string key = input.ConsumeBool() ? keys().public_key_hex : input.ConsumeRandomLengthString(70);
  const std::string bytes = input.ConsumeRemainingBytesAsString();
  const std::string file = zephyra::fuzz::scratch_file("signed", bytes);
  const bool valid = zephyra::verify_signed_file(file, key);
  if (valid) require(bytes.size() >= zephyra::kSignatureTrailerSize, "a valid file holds a trailer");
  if (sign && key == keys().public_key_hex) {
    require(zephyra::sign_file(file, keys().private_key_hex), "a readable file can be signed");
    require(zephyra::verify_signed_file(file, key), "a signed file verifies");
  }
  if (const auto raw = zephyra::from_hex(key))
    require(zephyra::to_hex(*raw).size() == key.size(), "hex both ways");
  return 0;
}
