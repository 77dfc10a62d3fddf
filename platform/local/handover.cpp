#include "platform/local/handover.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/local/handover_message.h"
#include "platform/store/store_runtime_file.h"

namespace zephyra {
namespace {

using local_socket::Fd;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kMaxAnswerBytes = 64;

}  // namespace

std::optional<std::filesystem::path> handover_socket_file() { return store_runtime_file("sock"); }

HandoverResult hand_over(const std::filesystem::path& file, const std::vector<std::string>& addresses,
                         std::chrono::milliseconds timeout) {
  const auto message = handover::format_message(addresses);
  if (!message) return HandoverResult::refused;
  const auto address = local_socket::address_of(file);
  if (!address) return HandoverResult::no_listener;
  // A send timeout of zero would never time out, and a negative one can't be set.
  timeout = std::max(timeout, std::chrono::milliseconds(1));
  const Clock::time_point deadline = Clock::now() + timeout;
  Fd socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!socket.valid()) return HandoverResult::no_listener;
  // A full backlog makes connect wait; the send timeout bounds that wait, so without it there
  // is no connect.
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(timeout);
  timeval limit{static_cast<time_t>(seconds.count()),
                static_cast<suseconds_t>((timeout - seconds).count() * 1000)};
  if (::setsockopt(socket.get(), SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof(limit)) != 0)
    return HandoverResult::no_answer;
  int connected = -1;
  do {
    connected = ::connect(socket.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof(*address));
  } while (connected != 0 && errno == EINTR);
  if (connected != 0) {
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
  if (answer == handover::kTaken) return HandoverResult::delivered;
  if (answer == handover::kRefused) return HandoverResult::refused;
  return HandoverResult::no_answer;
}

}  // namespace zephyra
