// Addresses handed from a second start to the program already running on the same settings
// store, over a local socket beside the instance lock (zephyra-<key>.sock in the user's runtime
// folder, else zephyra.sock beside the store; see store_runtime_file.h). The socket is the
// user's own (mode 0600) and each side checks the other's user id before it listens to it.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/local/local_socket.h"

namespace zephyra {

// The socket for the current environment; nullopt when no home folder can be found.
std::optional<std::filesystem::path> handover_socket_file();

enum class HandoverResult {
  delivered,    // the running program took the addresses
  no_listener,  // nothing listens at the socket (none running, or one without the socket)
  refused,      // the listener said no, it is another user's, or the addresses can't be sent
  no_answer,    // it didn't answer in time
};

// Sends `addresses` (none: only "come to the front") to the program listening at `file` and
// waits at most `timeout` for its answer.
HandoverResult hand_over(const std::filesystem::path& file, const std::vector<std::string>& addresses,
                         std::chrono::milliseconds timeout);

// The running program's side: a socket bound at a file and one thread that hears many peers at
// once, each until its own deadline, so a silent or stalled peer costs only itself. Every
// message taken goes to the receiver on that thread.
//
// No lock: the fields are fixed before the thread starts, or the thread's alone, or (the wake-up
// pipe's two ends) split between the thread and the destructor that joins it.
class HandoverListener {
 public:
  using Receiver = std::function<void(std::vector<std::string> addresses)>;
  struct Options {
    std::chrono::milliseconds peer_timeout{2000};  // a peer that hasn't sent all by then is dropped
    std::optional<uid_t> accepted_uid;             // whose peers are heard; this user's when unset
    std::size_t max_peers = 32;  // heard at once; one more drops the oldest, bounding descriptors
  };

  // Binds and listens at `file`, replacing a socket left there by a program that ended (the
  // caller holds the instance lock, so no live program owns it). nullptr when no socket can be
  // made there (logged): the program runs on without handovers. Peers that connect before
  // start() wait in the socket's backlog.
  static std::unique_ptr<HandoverListener> open(const std::filesystem::path& file, Options options);
  static std::unique_ptr<HandoverListener> open(const std::filesystem::path& file) {
    return open(file, Options{});
  }

  // Starts hearing peers; throws as std::thread does when no thread can start. Once only.
  void start(Receiver receiver);

  // Stops the thread (the peers being heard are dropped) and removes the socket file; it never
  // waits on a peer.
  ~HandoverListener();
  HandoverListener(const HandoverListener&) = delete;
  HandoverListener& operator=(const HandoverListener&) = delete;

  const std::filesystem::path& file() const { return file_; }

 private:
  struct Peer;
  HandoverListener(std::filesystem::path file, Options options, local_socket::Fd listening,
                   local_socket::Fd wake_read, local_socket::Fd wake_write);
  void serve();                            // the thread's loop
  int accept_waiting(std::vector<Peer>& peers);
  bool hear(Peer& peer);                   // takes what came; true once the peer is done with

  const std::filesystem::path file_;
  const Options options_;
  const uid_t accepted_uid_;
  local_socket::Fd listening_;   // read by the thread only, once started; closed after it ends
  local_socket::Fd wake_read_;   // the thread's; readable once the destructor asks it to end
  local_socket::Fd wake_write_;  // the destructor's
  Receiver receiver_;            // set before the thread starts, then the thread's alone
  std::thread thread_;           // started by start(), joined by the destructor
};

}  // namespace zephyra
