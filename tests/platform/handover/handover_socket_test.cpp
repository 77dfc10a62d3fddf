// The handover over a real local socket inside one process: a listener and hand_over meet at a
// file, only this user's peers are heard, a bad or silent peer is refused or dropped without
// harming the next one, and the socket lives beside the instance lock.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "platform/handover.h"
#include "platform/handover_message.h"
#include "platform/instance_lock.h"
#include "platform/local_socket.h"
#include "platform/registry/registry_support.h"
#include "support/temp_dir.h"

namespace zephyra {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using local_socket::Fd;

// What the listener's thread hands over, read by the test's thread.
class Received {
 public:
  HandoverListener::Receiver receiver() {
    return [this](std::vector<std::string> addresses) {
      std::lock_guard lock(mutex_);
      messages_.push_back(std::move(addresses));
    };
  }
  std::vector<std::vector<std::string>> messages() const {
    std::lock_guard lock(mutex_);
    return messages_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::vector<std::string>> messages_;  // mutex_
};

class HandoverSocket : public ::testing::Test {
 protected:
  std::unique_ptr<HandoverListener> listen(HandoverListener::Options options = {}) {
    auto listener = HandoverListener::open(file, options);
    if (listener) listener->start(received.receiver());
    return listener;
  }
  // A peer that writes `bytes` itself, shuts its side and reads the answer (empty when the
  // listener closed without one).
  std::string raw_exchange(const std::string& bytes) {
    Fd peer(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    const auto address = local_socket::address_of(file);
    EXPECT_EQ(::connect(peer.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof(*address)), 0);
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    local_socket::write_all(peer.get(), bytes, deadline);  // a refusal may come before it all went
    ::shutdown(peer.get(), SHUT_WR);
    std::string answer;
    local_socket::read_to_end(peer.get(), answer, 64, deadline);
    return answer;
  }

  testing::TempDir dir;
  const fs::path file = fs::path(dir.path()) / "zephyra.sock";
  Received received;
};

TEST_F(HandoverSocket, AddressesReachTheListenerThroughAUserOnlySocket) {
  auto listener = listen();
  ASSERT_NE(listener, nullptr);
  struct stat status {};
  ASSERT_EQ(::lstat(file.c_str(), &status), 0);
  EXPECT_TRUE(S_ISSOCK(status.st_mode));
  EXPECT_EQ(status.st_mode & 07777, 0600u);

  const std::vector<std::string> two = {"http://a/watch?v=1", "http://a/watch?v=2"};
  EXPECT_EQ(hand_over(file, two, 10s), HandoverResult::delivered);
  EXPECT_EQ(hand_over(file, {}, 10s), HandoverResult::delivered);  // only "come to the front"
  EXPECT_EQ(received.messages(), (std::vector<std::vector<std::string>>{two, {}}));

  listener.reset();
  EXPECT_FALSE(fs::exists(file));
  EXPECT_EQ(hand_over(file, two, 10s), HandoverResult::no_listener);
}

TEST_F(HandoverSocket, AStaleSocketIsNoListenerAndTheNextProgramReplacesIt) {
  {
    // A program killed before it could remove its socket leaves the file behind.
    Fd stale(::socket(AF_UNIX, SOCK_STREAM, 0));
    const auto address = local_socket::address_of(file);
    ASSERT_EQ(::bind(stale.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof(*address)), 0);
  }
  ASSERT_TRUE(fs::exists(file));
  EXPECT_EQ(hand_over(file, {"http://a/"}, 10s), HandoverResult::no_listener);
  auto listener = listen();
  ASSERT_NE(listener, nullptr);
  EXPECT_EQ(hand_over(file, {"http://a/"}, 10s), HandoverResult::delivered);
}

TEST_F(HandoverSocket, PlacesWithoutASocketLeaveTheProgramWithoutHandovers) {
  // A file of someone's at the name is kept; a path beyond a socket's limit makes none.
  std::ofstream(file) << "keep me";
  EXPECT_EQ(listen(), nullptr);
  std::ifstream in(file);
  std::string kept;
  std::getline(in, kept);
  EXPECT_EQ(kept, "keep me");
  EXPECT_EQ(hand_over(file, {"http://a/"}, 10s), HandoverResult::no_listener);

  const fs::path deep = fs::path(dir.path()) / std::string(120, 'd') / "zephyra.sock";
  EXPECT_EQ(HandoverListener::open(deep), nullptr);
  EXPECT_EQ(hand_over(deep, {"http://a/"}, 10s), HandoverResult::no_listener);
}

TEST_F(HandoverSocket, BadMessagesAreRefusedAndTheNextPeerIsHeard) {
  auto listener = listen();
  ASSERT_NE(listener, nullptr);
  const std::string head = std::string(handover::kHeader) + "\n";
  const std::vector<std::string> bad = {
      "",
      "GET / HTTP/1.0\r\n\r\n",
      head + "http://a/\n",                                  // no end line
      head + "http://a/\x1b[2J\n\n",                         // a control byte
      head + std::string(handover::kMaxMessageBytes, 'a'),   // over the limit, never ending
      std::string(4 * handover::kMaxMessageBytes, '\n'),
  };
  for (const std::string& bytes : bad) {
    SCOPED_TRACE(bytes.substr(0, 30));
    EXPECT_EQ(raw_exchange(bytes), handover::kRefused);
  }
  EXPECT_TRUE(received.messages().empty());
  EXPECT_EQ(raw_exchange(head + "http://a/watch?v=1\n\n"), handover::kTaken);
  EXPECT_EQ(received.messages(), (std::vector<std::vector<std::string>>{{"http://a/watch?v=1"}}));
}

TEST_F(HandoverSocket, ASilentPeerIsDroppedAndTheNextOneHeard) {
  auto listener = listen({.peer_timeout = 100ms});
  ASSERT_NE(listener, nullptr);
  Fd silent(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  const auto address = local_socket::address_of(file);
  ASSERT_EQ(::connect(silent.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof(*address)), 0);
  local_socket::write_all(silent.get(), std::string(handover::kHeader) + "\n",
                          std::chrono::steady_clock::now() + 10s);
  // It never ends its message: the listener closes on it without an answer.
  std::string answer;
  EXPECT_EQ(local_socket::read_to_end(silent.get(), answer, 64, std::chrono::steady_clock::now() + 60s),
            local_socket::ReadEnd::ended);
  EXPECT_EQ(answer, "");
  EXPECT_EQ(hand_over(file, {"http://a/watch?v=1"}, 10s), HandoverResult::delivered);
  EXPECT_EQ(received.messages().size(), 1u);
}

TEST_F(HandoverSocket, ClosingTheListenerDoesNotWaitForASilentPeer) {
  // The test's own time limit is what would catch a close that waits out this hour.
  auto listener = listen({.peer_timeout = std::chrono::hours(1)});
  ASSERT_NE(listener, nullptr);
  Fd silent(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  const auto address = local_socket::address_of(file);
  ASSERT_EQ(::connect(silent.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof(*address)), 0);
  listener.reset();
  EXPECT_FALSE(fs::exists(file));
}

TEST_F(HandoverSocket, APeerOfAnotherUserIsRefused) {
  // The listener is told its user is someone else: this process is then the foreign peer.
  auto listener = listen({.accepted_uid = ::geteuid() + 1});
  ASSERT_NE(listener, nullptr);
  EXPECT_EQ(hand_over(file, {"http://a/watch?v=1"}, 10s), HandoverResult::refused);
  EXPECT_TRUE(received.messages().empty());
}

TEST_F(HandoverSocket, AddressesThatCantBeSentNeverReachTheSocket) {
  auto listener = listen();
  ASSERT_NE(listener, nullptr);
  EXPECT_EQ(hand_over(file, {"http://a/\nhttp://b/"}, 10s), HandoverResult::refused);
  EXPECT_TRUE(received.messages().empty());
}

// The socket sits where the lock does: in a runtime folder that can be trusted, named after the
// same store; else beside the store.
TEST(HandoverSocketFile, LiesBesideTheInstanceLock) {
  registry_test::TemporaryConfig config;
  ASSERT_TRUE(config.ok());
  for (const bool trusted : {true, false}) {
    SCOPED_TRACE(trusted);
    testing::TempDir runtime;
    if (!trusted) fs::permissions(runtime.path(), fs::perms::all);  // open to everyone
    registry_test::RuntimeFolderSetting setting{runtime.path()};
    const auto socket = handover_socket_file();
    const auto lock = InstanceLock::file();
    ASSERT_TRUE(socket && lock);
    EXPECT_EQ(socket->parent_path(), lock->parent_path());
    EXPECT_EQ(socket->stem(), lock->stem());
    EXPECT_EQ(socket->extension(), ".sock");
    if (trusted)
      EXPECT_EQ(socket->parent_path(), fs::path(runtime.path()));
    else
      EXPECT_EQ(*socket, config.folder() / "Talvik" / "Zephyra" / "zephyra.sock");
  }
}

}  // namespace
}  // namespace zephyra
