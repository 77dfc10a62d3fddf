/*
 * Signs a small file and checks that verification holds only for the untouched file and its own
 * key, first through the functions and then through the command-line tool. The file tests write
 * the same program bytes into a temporary directory of their own, sign them in place with a new
 * key pair, then alter the file or the key and verify again. Signing appends a trailer, so the
 * program bytes must stay at the front, and a refused signing must leave the file as it was. The
 * last test verifies the tool's result with the functions, so both must agree on the format.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "platform/program/code_signature.h"
#include "support/file_bytes.h"
#include "support/temp_dir.h"

namespace zephyra {
namespace {

using testing::read_file;
using testing::TempDir;
using testing::write_file;

// The length is given because the text holds a zero byte, where a plain conversion would stop: 1 +
// 17 + 1 + 11 = 30, to be recounted when the text changes. The literal is split after \x7f because
// the E would otherwise be read as another hex digit.
const std::string kProgram = std::string("\x7f" "ELF program bytes\0with a zero", 30);

TEST(CodeSignature, KeyPairsAreFreshAndHex) {
  KeyPair a = generate_key_pair();
  KeyPair b = generate_key_pair();
  EXPECT_EQ(a.private_key_hex.size(), 64u);
  EXPECT_EQ(a.public_key_hex.size(), 64u);
  EXPECT_NE(a.private_key_hex, b.private_key_hex);
  EXPECT_NE(a.public_key_hex, a.private_key_hex);
}

TEST(CodeSignature, SignedFileCarriesTheTrailerAndVerifies) {
  TempDir dir;
  KeyPair key = generate_key_pair();
  write_file(dir.file("p"), kProgram);
  ASSERT_TRUE(sign_file(dir.file("p"), key.private_key_hex));
  std::string signed_bytes = read_file(dir.file("p"));
  // The 30 bytes grow to 102: the trailer is 64 bytes of signature and then the 8-character mark.
  ASSERT_EQ(signed_bytes.size(), kProgram.size() + 72);
  EXPECT_EQ(signed_bytes.substr(0, kProgram.size()), kProgram);  // the program itself is unchanged
  EXPECT_EQ(signed_bytes.substr(signed_bytes.size() - 8), "ZSIG0001");
  EXPECT_TRUE(verify_signed_file(dir.file("p"), key.public_key_hex));
}

TEST(CodeSignature, AnyAlterationOrAnotherKeyFails) {
  TempDir dir;
  KeyPair key = generate_key_pair();
  KeyPair other = generate_key_pair();
  write_file(dir.file("p"), kProgram);
  ASSERT_TRUE(sign_file(dir.file("p"), key.private_key_hex));
  const std::string good = read_file(dir.file("p"));

  EXPECT_FALSE(verify_signed_file(dir.file("p"), other.public_key_hex));

  std::string flipped = good;
  flipped[3] ^= 0x01;  // a program byte
  write_file(dir.file("p"), flipped);
  EXPECT_FALSE(verify_signed_file(dir.file("p"), key.public_key_hex));

  flipped = good;
  // Offset 40 of the file, inside the 64 bytes that come between program and mark.
  flipped[kProgram.size() + 10] ^= 0x01;  // a signature byte
  write_file(dir.file("p"), flipped);
  EXPECT_FALSE(verify_signed_file(dir.file("p"), key.public_key_hex));

  write_file(dir.file("p"), good + "x");  // bytes after the trailer
  EXPECT_FALSE(verify_signed_file(dir.file("p"), key.public_key_hex));

  write_file(dir.file("p"), good.substr(0, good.size() - 1));
  EXPECT_FALSE(verify_signed_file(dir.file("p"), key.public_key_hex));

  write_file(dir.file("p"), kProgram);  // unsigned
  EXPECT_FALSE(verify_signed_file(dir.file("p"), key.public_key_hex));

  write_file(dir.file("p"), "");
  EXPECT_FALSE(verify_signed_file(dir.file("p"), key.public_key_hex));
  EXPECT_FALSE(verify_signed_file(dir.file("absent"), key.public_key_hex));
}

TEST(CodeSignature, MalformedKeysAreRefused) {
  TempDir dir;
  KeyPair key = generate_key_pair();
  write_file(dir.file("p"), kProgram);
  EXPECT_FALSE(sign_file(dir.file("p"), ""));
  EXPECT_FALSE(sign_file(dir.file("p"), key.private_key_hex.substr(2)));
  // Right length but not hex; the line above is hex but two digits short.
  EXPECT_FALSE(sign_file(dir.file("p"), "zz" + key.private_key_hex.substr(2)));
  EXPECT_EQ(read_file(dir.file("p")), kProgram);  // a refused signing leaves the file alone
  EXPECT_FALSE(sign_file(dir.file("absent"), key.private_key_hex));

  // A good signature first, so the refusals below come from the keys alone.
  ASSERT_TRUE(sign_file(dir.file("p"), key.private_key_hex));
  EXPECT_FALSE(verify_signed_file(dir.file("p"), ""));  // a build without a vendor key
  EXPECT_FALSE(verify_signed_file(dir.file("p"), key.public_key_hex + "00"));
  EXPECT_FALSE(verify_signed_file(dir.file("p"), "g" + key.public_key_hex.substr(1)));
}

// Runs a shell command line; its standard output and exit status.
std::pair<std::string, int> run(const std::string& command) {
  std::string output;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return {"", -1};
  char buffer[256];
  while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
  int status = ::pclose(pipe);
  // The exit status means something only after a normal exit; a command ended by a signal gives
  // -1.
  return {output, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

TEST(SignTool, KeygenThenSignWithTheKeyFromTheEnvironment) {
  TempDir dir;
  const std::string tool = ZEPHYRA_SIGN_TOOL;
  auto [keys, status] = run("'" + tool + "' keygen");
  ASSERT_EQ(status, 0);
  std::istringstream lines(keys);
  std::string private_word, private_hex, public_word, public_hex;
  lines >> private_word >> private_hex >> public_word >> public_hex;
  ASSERT_EQ(private_word, "private");
  ASSERT_EQ(public_word, "public");
  ASSERT_EQ(public_hex.size(), 64u);

  write_file(dir.file("p"), kProgram);
  // Without the key in the environment nothing is signed.
  EXPECT_NE(run("env -u ZEPHYRA_SIGNING_KEY '" + tool + "' sign '" + dir.file("p") + "'").second, 0);
  EXPECT_EQ(read_file(dir.file("p")), kProgram);
  // The key on the command line is not a form the tool takes.
  EXPECT_NE(run("'" + tool + "' sign '" + dir.file("p") + "' " + private_hex).second, 0);
  EXPECT_EQ(read_file(dir.file("p")), kProgram);

  // Set in front of the command, the variable holds for that one run only.
  EXPECT_EQ(run("ZEPHYRA_SIGNING_KEY=" + private_hex + " '" + tool + "' sign '" + dir.file("p") + "'").second, 0);
  EXPECT_TRUE(verify_signed_file(dir.file("p"), public_hex));
  EXPECT_FALSE(verify_signed_file(dir.file("p"), generate_key_pair().public_key_hex));
}

}  // namespace
}  // namespace zephyra
