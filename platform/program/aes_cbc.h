// AES-128-CBC decryption with PKCS#7 padding (HLS's METHOD=AES-128), fed piece by piece so a part
// of any size is decrypted as it arrives, never held whole.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace zephyra::crypto {

class AesCbcDecrypt {
 public:
  // Null unless the key and the IV are 16 bytes each.
  static std::unique_ptr<AesCbcDecrypt> create(std::string_view key, std::string_view iv);
  ~AesCbcDecrypt();
  AesCbcDecrypt(const AesCbcDecrypt&) = delete;
  AesCbcDecrypt& operator=(const AesCbcDecrypt&) = delete;

  // Appends the plain bytes `in` gives so far to `out`; false when the cipher refuses.
  bool update(std::string_view in, std::string& out);
  // Appends the last plain bytes; false when the padding is not PKCS#7 (a wrong key, or a part
  // cut short of a whole block).
  bool finish(std::string& out);

 private:
  struct Context;
  explicit AesCbcDecrypt(std::unique_ptr<Context> context);
  std::unique_ptr<Context> context_;
};

}  // namespace zephyra::crypto
