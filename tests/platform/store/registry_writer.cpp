// A second copy of the program for the concurrency tests: writes its own values and the shared
// one into the settings key of the database that XDG_CONFIG_HOME points at, checking each of its
// own values reads back whole. Exits 0 when every write and check held.
// It announces itself with the value "Ready<WRITER>" and starts once the value "Go" exists.
//   registry_writer WRITER ROUNDS    write ROUNDS rounds
//   registry_writer WRITER forever   write until killed
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/store/registry.h"
#include "platform/store/registry_support.h"

int main(int argc, char** argv) {
  using namespace zephyra::registry_test;
  if (argc != 3) {
    std::fprintf(stderr, "usage: registry_writer WRITER ROUNDS|forever\n");
    return 2;
  }
  const auto writer = static_cast<uint32_t>(std::strtoul(argv[1], nullptr, 10));
  const bool forever = std::string(argv[2]) == "forever";
  const auto rounds = forever ? 0u : static_cast<uint32_t>(std::strtoul(argv[2], nullptr, 10));
  if (!forever && rounds == 0) return 2;

  auto key = zephyra::RegistryKey::open(kSettingsKey);
  if (!key) {
    std::fprintf(stderr, "registry_writer %u: open failed\n", writer);
    return 1;
  }
  // Tell the test we are up, then start together with its threads.
  if (!key->write_integer("Ready" + std::to_string(writer), 1)) return 1;
  while (!key->value_exists("Go")) std::this_thread::sleep_for(std::chrono::milliseconds(1));

  uint32_t failed_round = 0;
  if (const char* failure = write_rounds(*key, writer, rounds, failed_round)) {
    std::fprintf(stderr, "registry_writer %u: %s in round %u\n", writer, failure, failed_round);
    return 1;
  }
  return 0;
}
