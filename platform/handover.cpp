/*
 * Both ends of a one-message exchange over a Unix stream socket. hand_over connects, checks who
 * listens, writes the message, closes its writing side and turns the answer's text into a result.
 * On the other side open binds the socket and start launches a thread, where serve polls for peers
 * and for a wake-up pipe and passes each connection to hear. hear answers kTaken only after the
 * receiver has returned, so delivered means the addresses were accepted, not merely read.
 */
#include "platform/handover.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>
#include <system_error>

#include "platform/handover_message.h"
#include "platform/log.h"
#include "platform/store_runtime_file.h"

namespace zephyra {
namespace {

using local_socket::Fd;
using Clock = std::chrono::steady_clock;

constexpr std::string_view kWhere = "handover";
constexpr std::size_t kMaxAnswerBytes = 64;

std::string error_text(int error) { return std::strerror(error); }

}  // namespace

std::optional<std::filesystem::path> handover_socket_file() { return store_runtime_file("sock"); }

HandoverResult hand_over(const std::filesystem::path& file, const std::vector<std::string>& addresses,
                         std::chrono::milliseconds timeout) {
  // Formatted before any socket exists, so addresses that can't be sent give refused even when no
  // program is running.
  const auto message = handover::format_message(addresses);
  if (!message) return HandoverResult::refused;
  const auto address = local_socket::address_of(file);
  if (!address) return HandoverResult::no_listener;
  // Fixed before connect, so time spent waiting there is taken from what the write and the read
  // have left.
  const Clock::time_point deadline = Clock::now() + timeout;
  Fd socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!socket.valid()) return HandoverResult::no_listener;
  // A full backlog makes connect wait; the send timeout bounds that wait.
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(timeout);
  // tv_usec must stay below one million, hence the split: 2500 ms becomes 2 s and 500 * 1000 =
  // 500000 us.
  timeval limit{static_cast<time_t>(seconds.count()),
                static_cast<suseconds_t>((timeout - seconds).count() * 1000)};
  ::setsockopt(socket.get(), SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof(limit));
  int connected = -1;
  do {
    connected = ::connect(socket.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof(*address));
  } while (connected != 0 && errno == EINTR);
  if (connected != 0) {
    // Linux reports EAGAIN when the send timeout runs out on a full backlog: a listener exists but
    // is busy, which differs from none at all.
    if (errno == EAGAIN || errno == ETIMEDOUT) return HandoverResult::no_answer;
    return HandoverResult::no_listener;  // no file, or no program behind it any more
  }
  // A socket another user put there would learn our addresses: it is never spoken to.
  if (local_socket::peer_uid(socket.get()) != ::geteuid()) return HandoverResult::refused;
  // A write that fails may meet a listener that answered before it read (a refusal): the
  // answer is read all the same.
  local_socket::write_all(socket.get(), *message, deadline);
  ::shutdown(socket.get(), SHUT_WR);
  // A listener that refuses before reading closes on unread bytes, and the kernel then resets
  // the connection after its answer: the answer counts however the reading ended.
  std::string answer;
  local_socket::read_to_end(socket.get(), answer, kMaxAnswerBytes, deadline);
  // The match is exact, line break included: an "ok" cut off before its "\n" ends as no_answer.
  if (answer == handover::kTaken) return HandoverResult::delivered;
  if (answer == handover::kRefused) return HandoverResult::refused;
  return HandoverResult::no_answer;
}

std::unique_ptr<HandoverListener> HandoverListener::open(const std::filesystem::path& file,
                                                         Options options) {
  const auto address = local_socket::address_of(file);
  if (!address) {
    log::warn(kWhere, "no socket: the path is too long: " + file.string());
    return nullptr;
  }
  struct stat status {};
  // lstat judges a symbolic link itself, so a link that leads to a socket counts as something else
  // and stays.
  if (::lstat(file.c_str(), &status) == 0) {
    // Only a socket is ours to replace; anything else at that name is left alone.
    if (!S_ISSOCK(status.st_mode)) {
      log::warn(kWhere, "no socket: something else is at " + file.string());
      return nullptr;
    }
    ::unlink(file.c_str());
  }
  // Non-blocking because a peer may vanish between poll and accept4; a blocking accept would then
  // hold the thread, deaf to the wake-up pipe.
  Fd listening(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!listening.valid() ||
      ::bind(listening.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof(*address)) != 0) {
    log::warn(kWhere, "no socket at " + file.string() + ": " + error_text(errno));
    // Nothing is unlinked here: bind creates the file, so before it succeeds nothing at the path
    // is ours.
    return nullptr;
  }
  // Before listen: no peer connects while the file is open to others.
  if (::chmod(file.c_str(), 0600) != 0 || ::listen(listening.get(), 16) != 0) {
    // Logged before the unlink, which could overwrite errno.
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
  // A second call changes nothing: the running thread uses receiver_ without a lock, so it may be
  // assigned only before the thread exists.
  if (thread_.joinable()) return;
  receiver_ = std::move(receiver);
  thread_ = std::thread([this] { serve(); });
}

// The byte wakes serve's poll or hear's read. The join also waits for a receiver in progress, so
// the receiver must not destroy the listener: the thread would be joining itself. The descriptors
// are members and close only after the join.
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
    for (;;) {
      pollfd watched[2] = {{listening_.get(), POLLIN, 0}, {wake_read_.get(), POLLIN, 0}};
      if (::poll(watched, 2, -1) < 0) {
        if (errno == EINTR) continue;
        log::error(kWhere, "the listener stops: " + error_text(errno));
        return;
      }
      // Tested before the peers, so a stop wins over connections still waiting. hear's stopped
      // case relies on the pipe still being readable here.
      if (watched[1].revents != 0) return;
      if ((watched[0].revents & POLLIN) == 0) continue;
      Fd peer(::accept4(listening_.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
      if (peer.valid()) hear(peer.get());
    }
  } catch (...) {
    log::swallowed("handover listener", std::current_exception(), log::Level::error);
  }
}

void HandoverListener::hear(int peer) {
  // One deadline covers the reading, the receiver and the answer: a receiver that takes 3 s has
  // outlasted the default 2000 ms before kTaken is written, so it should return quickly.
  const Clock::time_point deadline = Clock::now() + options_.peer_timeout;
  const auto refuse = [&](std::string_view why) {
    log::warn(kWhere, std::string("refused: ") + std::string(why));
    local_socket::write_all(peer, handover::kRefused, deadline);
  };
  const auto uid = local_socket::peer_uid(peer);
  if (uid != accepted_uid_) return refuse("the peer is another user's");
  std::string message;
  // The message ends at end of stream, which hand_over produces with SHUT_WR; a sender that kept
  // its side open would run into the deadline.
  switch (local_socket::read_to_end(peer, message, handover::kMaxMessageBytes, deadline,
                                    wake_read_.get())) {
    case local_socket::ReadEnd::ended:
      break;
    case local_socket::ReadEnd::too_long:
      return refuse("the message is too long");
    // This case and the two below send no answer, so hand_over finds an empty one and returns
    // no_answer.
    case local_socket::ReadEnd::timed_out:
      return log::warn(kWhere, "dropped a peer that sent nothing more in time");
    case local_socket::ReadEnd::stopped:
      return;
    case local_socket::ReadEnd::failed:
      return log::warn(kWhere, "a peer's socket failed: " + error_text(errno));
  }
  auto addresses = handover::parse_message(message);
  if (!addresses) return refuse("not a handover message");
  log::info(kWhere, "took " + std::to_string(addresses->size()) + " address(es)");
  // Caught here so that a throwing receiver costs one handover; in serve's handler it would end
  // the thread.
  try {
    receiver_(std::move(*addresses));
  } catch (...) {
    log::swallowed("handover receiver");
    return refuse("the program could not take it");
  }
  local_socket::write_all(peer, handover::kTaken, deadline);
}

}  // namespace zephyra
