// The listening side of the handover (platform/local/handover.h): one poll loop over the socket, the
// wake-up pipe and every peer being heard, so no peer waits behind another's silence.
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>

#include "platform/local/handover.h"
#include "platform/local/handover_message.h"
#include "platform/log/log.h"

namespace zephyra {
namespace {

using local_socket::Fd;
using Clock = std::chrono::steady_clock;

constexpr std::string_view kWhere = "handover";
// Out of descriptors, the socket stays readable: it rests this long rather than spin.
constexpr std::chrono::milliseconds kAcceptPause{100};

std::string error_text(int error) { return std::strerror(error); }

// Milliseconds for poll until `until`; 0 once it has passed.
int ms_until(Clock::time_point until, Clock::time_point now) {
  if (until <= now) return 0;
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - now).count();
  return left > 60'000 ? 60'000 : static_cast<int>(left);
}

// The answer is a few bytes into a buffer nothing was written to: it goes at once or not at
// all, so the thread never waits on a peer that doesn't read.
void answer(int peer, std::string_view words) { local_socket::write_all(peer, words, Clock::now()); }

void refuse(int peer, std::string_view why) {
  log::warn(kWhere, std::string("refused: ") + std::string(why));
  answer(peer, handover::kRefused);
}

}  // namespace

// One connection being heard: what it sent so far and when it is dropped.
struct HandoverListener::Peer {
  Fd fd;
  Clock::time_point deadline;
  std::string message;
};

std::unique_ptr<HandoverListener> HandoverListener::open(const std::filesystem::path& file,
                                                         Options options) {
  const auto address = local_socket::address_of(file);
  if (!address) {
    log::warn(kWhere, "no socket: the path is too long: " + file.string());
    return nullptr;
  }
  struct stat status {};
  if (::lstat(file.c_str(), &status) == 0) {
    // Only a socket is ours to replace; anything else at that name is left alone.
    if (!S_ISSOCK(status.st_mode)) {
      log::warn(kWhere, "no socket: something else is at " + file.string());
      return nullptr;
    }
    ::unlink(file.c_str());
  }
  Fd listening(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!listening.valid() ||
      ::bind(listening.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof(*address)) != 0) {
    log::warn(kWhere, "no socket at " + file.string() + ": " + error_text(errno));
    return nullptr;
  }
  // Before listen: no peer connects while the file is open to others.
  if (::chmod(file.c_str(), 0600) != 0 || ::listen(listening.get(), 16) != 0) {
    log::warn(kWhere, "no socket at " + file.string() + ": " + error_text(errno));
    ::unlink(file.c_str());
    return nullptr;
  }
  int wake[2];
  if (::pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) {
    log::warn(kWhere, "no wake-up pipe: " + error_text(errno));
    ::unlink(file.c_str());
    return nullptr;
  }
  options.max_peers = std::max<std::size_t>(options.max_peers, 1);
  return std::unique_ptr<HandoverListener>(new HandoverListener(
      file, options, std::move(listening), Fd(wake[0]), Fd(wake[1])));
}

HandoverListener::HandoverListener(std::filesystem::path file, Options options, Fd listening,
                                   Fd wake_read, Fd wake_write)
    : file_(std::move(file)),
      options_(options),
      accepted_uid_(options.accepted_uid.value_or(::geteuid())),
      listening_(std::move(listening)),
      wake_read_(std::move(wake_read)),
      wake_write_(std::move(wake_write)) {}

void HandoverListener::start(Receiver receiver) {
  if (thread_.joinable()) return;
  receiver_ = std::move(receiver);
  thread_ = std::thread([this] { serve(); });
}

HandoverListener::~HandoverListener() {
  if (thread_.joinable()) {
    const char bye = 1;
    [[maybe_unused]] const ssize_t written = ::write(wake_write_.get(), &bye, 1);
    thread_.join();
  }
  ::unlink(file_.c_str());
}

void HandoverListener::serve() {
  // No exception leaves the thread: a failure ends the handovers, the program runs on.
  try {
    std::vector<Peer> peers;  // oldest first
    std::vector<pollfd> watched;
    Clock::time_point accept_from{};  // the socket rests until then after running out of descriptors
    for (;;) {
      const Clock::time_point now = Clock::now();
      std::erase_if(peers, [&](const Peer& peer) {
        if (peer.deadline > now) return false;
        log::warn(kWhere, "dropped a peer that sent nothing more in time");
        return true;
      });
      Clock::time_point wake_at = Clock::time_point::max();
      for (const Peer& peer : peers) wake_at = std::min(wake_at, peer.deadline);
      const bool accepting = accept_from <= now;
      if (!accepting) wake_at = std::min(wake_at, accept_from);
      watched.assign({{wake_read_.get(), POLLIN, 0}, {accepting ? listening_.get() : -1, POLLIN, 0}});
      for (const Peer& peer : peers) watched.push_back({peer.fd.get(), POLLIN, 0});
      const int timeout = wake_at == Clock::time_point::max() ? -1 : ms_until(wake_at, now);
      if (::poll(watched.data(), watched.size(), timeout) < 0) {
        if (errno == EINTR) continue;
        log::error(kWhere, "the listener stops: " + error_text(errno));
        return;
      }
      if (watched[0].revents != 0) return;
      // From the back, so an erased peer never shifts one still to be looked at.
      for (std::size_t i = peers.size(); i-- > 0;)
        if (watched[i + 2].revents != 0 && hear(peers[i]))
          peers.erase(peers.begin() + static_cast<std::ptrdiff_t>(i));
      if (watched[1].revents & POLLIN) {
        const int error = accept_waiting(peers);
        if (error == EMFILE || error == ENFILE) accept_from = Clock::now() + kAcceptPause;
      }
    }
  } catch (...) {
    log::swallowed("handover listener", std::current_exception(), log::Level::error);
  }
}

// Takes what waits in the backlog, at most a round of max_peers so the peers already heard get
// their turn under a flood. The error that stopped it, 0 for none.
int HandoverListener::accept_waiting(std::vector<Peer>& peers) {
  for (std::size_t round = 0; round < options_.max_peers; ++round) {
    Fd fd(::accept4(listening_.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
    if (!fd.valid()) {
      const int error = errno;
      if (error == EINTR || error == ECONNABORTED) continue;
      if (error == EAGAIN || error == EWOULDBLOCK) return 0;
      log::warn(kWhere, "accept failed: " + error_text(error));
      return error;
    }
    // A peer of another user is told no before a byte of it is read.
    if (local_socket::peer_uid(fd.get()) != accepted_uid_) {
      refuse(fd.get(), "the peer is another user's");
      continue;
    }
    if (peers.size() >= options_.max_peers) {
      log::warn(kWhere, "dropped the oldest peer to hear a new one");
      peers.erase(peers.begin());
    }
    peers.push_back(Peer{std::move(fd), Clock::now() + options_.peer_timeout, {}});
    // A sender writes all at once on connecting: most messages are whole by now.
    if (hear(peers.back())) peers.pop_back();
  }
  return 0;
}

bool HandoverListener::hear(Peer& peer) {
  const int fd = peer.fd.get();
  switch (local_socket::read_ready(fd, peer.message, handover::kMaxMessageBytes)) {
    case local_socket::ReadEnd::pending:
      return false;
    case local_socket::ReadEnd::ended:
      break;
    case local_socket::ReadEnd::too_long:
      refuse(fd, "the message is too long");
      return true;
    case local_socket::ReadEnd::failed:
    case local_socket::ReadEnd::timed_out:
    case local_socket::ReadEnd::stopped:
      log::warn(kWhere, "a peer's socket failed: " + error_text(errno));
      return true;
  }
  auto addresses = handover::parse_message(peer.message);
  if (!addresses) {
    refuse(fd, "not a handover message");
    return true;
  }
  log::info(kWhere, "took " + std::to_string(addresses->size()) + " address(es)");
  try {
    receiver_(std::move(*addresses));
  } catch (...) {
    log::swallowed("handover receiver");
    refuse(fd, "the program could not take it");
    return true;
  }
  answer(fd, handover::kTaken);
  return true;
}

}  // namespace zephyra
