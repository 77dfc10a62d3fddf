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

#include "platform/local/handover.h"
#include "platform/local/handover_message.h"
#include "platform/local/instance_lock.h"
#include "platform/local/local_socket.h"
#include "platform/store/registry_support.h"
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
  void clear() {
    std::lock_guard lock(mutex_);
    messages_.clear();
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
  Fd connect_peer() {
    Fd peer(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    const auto address = local_socket::address_of(file);
    EXPECT_EQ(::connect(peer.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof(*address)), 0);
    return peer;
  }

  // A peer that writes `bytes` itself, shuts its side and reads the answer (empty when the
  // listener closed without one).
  std::string raw_exchange(const std::string& bytes) {
    Fd peer = connect_peer();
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
  Fd silent = connect_peer();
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

// Peers that connect and stall, as many as a small flood: each waits out only its own time, so
// a real hand-over behind them is heard at once. The hour-long time keeps them all open.
TEST_F(HandoverSocket, StalledPeersDontHoldTheHandoverBehindThem) {
  const std::string head = std::string(handover::kHeader) + "\n";
  struct Row {
    const char* name;
    std::vector<std::string> sent;  // what each stalled peer writes before it stops
  };
  const std::vector<Row> rows = {
      {"three silent", {"", "", ""}},
      {"eight silent", std::vector<std::string>(8, "")},
      {"half a header", {head.substr(0, 7)}},
      {"half an address, then silent", {head + "http://a/wat", ""}},
      {"a whole message never shut", {head + "http://a/watch?v=0\n\n", head}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    auto listener = listen({.peer_timeout = std::chrono::hours(1)});
    ASSERT_NE(listener, nullptr);
    std::vector<Fd> stalled;
    for (const std::string& bytes : row.sent) {
      stalled.push_back(connect_peer());
      ASSERT_TRUE(
          local_socket::write_all(stalled.back().get(), bytes, std::chrono::steady_clock::now() + 10s));
    }
    EXPECT_EQ(hand_over(file, {"http://a/watch?v=1"}, 10s), HandoverResult::delivered);
    EXPECT_EQ(hand_over(file, {"http://a/watch?v=2"}, 10s), HandoverResult::delivered);
    EXPECT_EQ(received.messages(),
              (std::vector<std::vector<std::string>>{{"http://a/watch?v=1"}, {"http://a/watch?v=2"}}));
    listener.reset();
    received.clear();
  }
}

TEST_F(HandoverSocket, AFloodOfSilentPeersMakesRoomForTheNextByDroppingTheOldest) {
  auto listener = listen({.peer_timeout = std::chrono::hours(1), .max_peers = 4});
  ASSERT_NE(listener, nullptr);
  std::vector<Fd> silent;
  for (int i = 0; i < 8; ++i) silent.push_back(connect_peer());
  EXPECT_EQ(hand_over(file, {"http://a/watch?v=1"}, 10s), HandoverResult::delivered);
  EXPECT_EQ(received.messages().size(), 1u);
  // Nine came to four places: the first five were closed on, without a word.
  for (std::size_t i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    std::string answer;
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    EXPECT_EQ(local_socket::read_to_end(silent[i].get(), answer, 64, deadline), local_socket::ReadEnd::ended);
    EXPECT_EQ(answer, "");
  }
}

// The sender's wait ends at its time however the listener behaves: here one that never accepts,
// its backlog full, so that connect itself would wait.
TEST_F(HandoverSocket, ASenderGivesUpOnAListenerThatNeverAccepts) {
  Fd deaf(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  const auto address = local_socket::address_of(file);
  ASSERT_EQ(::bind(deaf.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof(*address)), 0);
  ASSERT_EQ(::listen(deaf.get(), 0), 0);
  std::vector<Fd> waiting;
  for (;;) {
    Fd peer(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (::connect(peer.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof(*address)) != 0) {
      ASSERT_EQ(errno, EAGAIN);
      break;
    }
    waiting.push_back(std::move(peer));
  }
  for (const auto timeout : {0ms, -1ms, 50ms}) {
    SCOPED_TRACE(timeout.count());
    EXPECT_EQ(hand_over(file, {"http://a/watch?v=1"}, timeout), HandoverResult::no_answer);
  }
}

TEST_F(HandoverSocket, ClosingTheListenerDoesNotWaitForASilentPeer) {
  // The test's own time limit is what would catch a close that waits out this hour.
  auto listener = listen({.peer_timeout = std::chrono::hours(1)});
  ASSERT_NE(listener, nullptr);
  Fd silent = connect_peer();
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
