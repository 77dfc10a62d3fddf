// zephyra-sign keygen      prints "private HEX" and "public HEX" on two lines
// zephyra-sign sign FILE   appends the signature trailer to FILE (layout in
//                          platform/program/code_signature.h), with the private key taken from the
//                          environment variable ZEPHYRA_SIGNING_KEY
// The private key is never read from the command line (other users see it in the process list)
// and never written anywhere by this tool.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/program/code_signature.h"

namespace {

int usage() {
  std::fputs("usage: zephyra-sign keygen\n       ZEPHYRA_SIGNING_KEY=HEX zephyra-sign sign FILE\n", stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return usage();
  const std::string command = argv[1];
  if (command == "keygen" && argc == 2) {
    zephyra::KeyPair pair = zephyra::generate_key_pair();
    if (pair.private_key_hex.empty()) {
      std::fputs("zephyra-sign: key generation failed\n", stderr);
      return 1;
    }
    std::printf("private %s\npublic %s\n", pair.private_key_hex.c_str(), pair.public_key_hex.c_str());
    return 0;
  }
  if (command == "sign" && argc == 3) {
    const char* key = std::getenv("ZEPHYRA_SIGNING_KEY");
    if (key == nullptr || *key == '\0') {
      std::fputs("zephyra-sign: ZEPHYRA_SIGNING_KEY is not set\n", stderr);
      return 2;
    }
    if (!zephyra::sign_file(argv[2], key)) {
      std::fprintf(stderr, "zephyra-sign: can't sign %s (bad key or file)\n", argv[2]);
      return 1;
    }
    return 0;
  }
  return usage();
}
