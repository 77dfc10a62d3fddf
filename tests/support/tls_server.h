// A TLS server with a certificate made for the test (`openssl s_server`), a free loopback port,
// and an environment variable set for one scope: for what the transport tells of failures.
#pragma once

#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "support/cli_process.h"
#include "support/temp_dir.h"
#include "support/wait.h"

namespace zephyra::testing {

// A free loopback port, for a server we start ourselves.
inline int free_port() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(fd);
  return ntohs(address.sin_port);
}

inline bool accepts(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return ok;
}

// An environment variable set (or, with no value, unset) for one scope.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::optional<std::string>& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) ::setenv(name, value->c_str(), 1);
    else ::unsetenv(name);
  }
  ~ScopedEnv() {
    if (old_) ::setenv(name_, old_->c_str(), 1);
    else ::unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// `openssl s_server` with a self-signed certificate for 127.0.0.1, made for the test.
class SelfSignedServer {
 public:
  explicit SelfSignedServer(const TempDir& dir) : cert_(dir.file("cert.pem")), port_(free_port()) {
    const std::string key = dir.file("key.pem");
    const std::string make = "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 "
                             "-addext subjectAltName=IP:127.0.0.1 -keyout '" + key + "' -out '" + cert_ +
                             "' >/dev/null 2>&1";
    if (std::system(make.c_str()) != 0) return;
    pid_ = spawn_program("/usr/bin/openssl",
                         {"s_server", "-quiet", "-www", "-accept", std::to_string(port_), "-cert", cert_, "-key", key},
                         {"PATH=/usr/bin:/bin"}, dir.file("s_server.out"), O_TRUNC);
    if (pid_ > 0 && !eventually([&] { return accepts(port_); }, std::chrono::seconds(20))) stop();
  }
  ~SelfSignedServer() { stop(); }
  bool running() const { return pid_ > 0; }
  std::string url() const { return "https://127.0.0.1:" + std::to_string(port_) + "/"; }
  const std::string& cert() const { return cert_; }

 private:
  void stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  std::string cert_;
  int port_;
  pid_t pid_ = -1;
};

}  // namespace zephyra::testing
