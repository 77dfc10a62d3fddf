// The internet transfer service over the libcurl multi interface. One easy and one multi handle
// per request; the owning thread drives both (perform/poll), other threads only raise the closed
// flag and wake the poll. The body is pulled through a bounded buffer: when it is full the write
// callback pauses the transfer, and read() lifts the pause once the buffer has drained.
#include "platform/net/inet.h"

#include <curl/curl.h>

#include <algorithm>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <sys/socket.h>
#include <unordered_set>
#include <string_view>
#include <utility>

#include "platform/net/curl_handles.h"
#include "platform/program/immortal.h"
#include "platform/net/receive_pacer.h"
#include "platform/net/receive_share.h"
#include "platform/net/transport_reason.h"
#include "text/ascii.h"
#include "text/trim.h"

namespace zephyra::inet {

namespace {

constexpr long kCurlBufferSize = 102400;        // what the curl tool reads per recv
constexpr long kBodyBufferSize = static_cast<long>(kBodyRecv);
constexpr std::size_t kPullCapacity = kBlockBytes;  // bound of what is held ahead of the reader
constexpr int kPollMillis = 1000;               // poll never sleeps longer than this
constexpr long kMaxRedirects = 10;
constexpr long kConnectTimeoutSeconds = 30;
// A probe's buffers: the headers fit, and little of a body can follow them before we hang up.
constexpr long kHeadersOnlyBufferSize = 16384;
constexpr int kHeadersOnlySocketBuffer = 16384;
// Under a receive limit, what is held ahead of the reader is about this long at the limit's rate.
constexpr int64_t kLimitedHoldSeconds = 2;

// Written by set_limits, read by every open; a request keeps the values it was opened with.
std::atomic<long> page_seconds{Limits{}.page_seconds};
std::atomic<long> low_speed_seconds{Limits{}.low_speed_seconds};
std::atomic<long> low_speed_bytes{Limits{}.low_speed_bytes};

// The easy handle's membership in the multi handle; leaving it must precede freeing either.
class Membership {
 public:
  Membership(CURLM* multi, CURL* easy) : multi_(multi), easy_(easy) {}
  Membership(const Membership&) = delete;
  Membership& operator=(const Membership&) = delete;
  ~Membership() { curl_multi_remove_handle(multi_, easy_); }

 private:
  CURLM* multi_;
  CURL* easy_;
};

void global_setup() {
  static std::once_flag once;
  std::call_once(once, [] {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    // A peer that closes while we write must not kill the process; NOSIGNAL alone does not
    // cover every path (TLS shutdown writes).
    std::signal(SIGPIPE, SIG_IGN);
  });
}

// "HTTP/1.1 206 Partial Content" -> 206; 0 when the line has no status code.
long parse_status(std::string_view line) {
  const auto space = line.find(' ');
  if (space == std::string_view::npos) return 0;
  long status = 0;
  int digits = 0;
  for (std::size_t i = space + 1; i < line.size() && is_ascii_digit(line[i]); ++i) {
    status = status * 10 + (line[i] - '0');
    if (++digits > 3) return 0;
  }
  return digits == 3 ? status : 0;
}

// A probe's socket asks the kernel for a small receive buffer, so the server can't push much of
// a body we will never read.
int small_receive_buffer(void*, curl_socket_t socket, curlsocktype) {
  const int size = kHeadersOnlySocketBuffer;
  ::setsockopt(socket, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
  return CURL_SOCKOPT_OK;
}

// Trusted certificates as the curl tool finds them: CURL_CA_BUNDLE, else SSL_CERT_DIR and
// SSL_CERT_FILE; unset, libcurl's built-in defaults stand.
bool apply_ca_environment(CURL* easy) {
  const auto set = [](const char* name) -> const char* {
    const char* value = std::getenv(name);
    return value && *value ? value : nullptr;
  };
  bool ok = true;
  if (const char* bundle = set("CURL_CA_BUNDLE")) return curl_easy_setopt(easy, CURLOPT_CAINFO, bundle) == CURLE_OK;
  if (const char* dir = set("SSL_CERT_DIR")) ok = curl_easy_setopt(easy, CURLOPT_CAPATH, dir) == CURLE_OK;
  if (const char* file = set("SSL_CERT_FILE")) ok = ok && curl_easy_setopt(easy, CURLOPT_CAINFO, file) == CURLE_OK;
  return ok;
}

// The extra header text, one list entry per non-empty line (CR LF or LF between lines).
bool append_header_lines(std::string_view text, SlistPtr& list) {
  while (!text.empty()) {
    const auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
    if (trim(line).empty()) continue;
    curl_slist* head = curl_slist_append(list.get(), std::string(line).c_str());
    if (head == nullptr) return false;
    if (!list) list.reset(head);  // later appends return the head they were given
  }
  return true;
}

// Every request between its first perform and its end, for close_all.
struct OpenRequests {
  std::mutex mutex;
  std::unordered_set<Request::Impl*> all;  // mutex
  std::atomic<bool> closing{false};
};

// Never destroyed: a run of no session (start_worker's, joined as the process exits) or a test's
// own thread may still end a request while the statics are destroyed.
OpenRequests& open_requests() {
  static Immortal<OpenRequests> immortal;
  return immortal.value;
}

}  // namespace

void set_limits(const Limits& limits) {
  page_seconds.store(limits.page_seconds);
  low_speed_seconds.store(limits.low_speed_seconds);
  low_speed_bytes.store(limits.low_speed_bytes);
}

Limits limits() { return {page_seconds.load(), low_speed_seconds.load(), low_speed_bytes.load()}; }

Service::Service(std::string agent, std::shared_ptr<ReceiveLimit> receive_limit)
    : agent_(std::move(agent)), receive_limit_(std::move(receive_limit)) {}

struct Request::Impl {
  // Any thread: set by close(), read by the owning thread after every perform and poll.
  std::atomic<bool> closed{false};

  // Everything below is touched only by the thread that owns the request (open, then read; the
  // curl callbacks run inside perform/pause on that thread). The header fields stop changing
  // once answered or finished is set, which happens before open() hands the request out.
  SlistPtr header_lines;
  MultiPtr multi;
  EasyPtr easy;
  std::optional<Membership> membership;  // last: leaves the multi before the handles are freed

  // The final answer's headers are complete: its blank line or its first body byte came.
  bool answered = false;
  long status = 0;
  std::optional<std::string> content_length;
  std::string etag;
  std::string last_modified;
  std::string content_type;
  std::optional<std::string> content_range;
  bool accepts_ranges = false;
  bool has_location = false;
  bool headers_only = false;  // set before the first perform
  // True while open() waits for the headers: the body waits in the socket until it is read, so
  // an answer its caller refuses costs little.
  bool opening = false;
  std::string url;            // as asked for, for the failure's words
  char error_text[CURL_ERROR_SIZE] = {};

  bool finished = false;  // the multi handle reported the transfer done
  CURLcode result = CURLE_OK;

  // This request's part of its service's receive limit, read again at every read; set once the
  // service is known.
  std::optional<ReceiveShare> share;
  ReceivePacer pacer;
  // Under a limit, how much the pull buffer holds before the transfer pauses; owning thread.
  std::size_t hold_limit = kPullCapacity;
  // A paced read sleeps on this; close() wakes it.
  std::mutex pace_mutex;
  std::condition_variable pace_wake;

  // Pull buffer: bytes [read_pos, write_pos) are pending. The callbacks only run while it is
  // empty (perform and unpause are only called then), so it fills from the front and never
  // needs compaction.
  std::unique_ptr<char[]> buffer;
  std::size_t capacity = 0;
  std::size_t read_pos = 0;
  std::size_t write_pos = 0;
  bool paused = false;  // the write callback returned CURL_WRITEFUNC_PAUSE

  // The caller's buffer while a read() waits on an empty pull buffer: the body's next bytes go
  // straight there, saving a copy, and only what does not fit lands in the pull buffer.
  char* direct = nullptr;
  std::size_t direct_room = 0;
  std::size_t direct_filled = 0;

  bool empty() const { return read_pos == write_pos; }

  Impl() = default;
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;
  // Leaves the registry before the handles go, so close_all never wakes a freed multi handle.
  ~Impl() {
    if (!registered) return;
    OpenRequests& requests = open_requests();
    std::lock_guard lock(requests.mutex);
    requests.all.erase(this);
  }

  // Joins the registry; false when close_all has begun, so nothing opens after it.
  bool register_open() {
    OpenRequests& requests = open_requests();
    std::lock_guard lock(requests.mutex);
    if (requests.closing.load()) return false;
    requests.all.insert(this);
    registered = true;
    return true;
  }

  bool registered = false;  // owning thread

  static std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
    auto& self = *static_cast<Impl*>(user);
    const std::size_t length = size * count;
    // Only the final answer's body reaches us (curl drops the bodies of redirects it follows).
    self.answered = true;
    // Nothing of it is wanted: ending the transfer here closes the connection.
    if (self.headers_only) return 0;
    if (self.opening) {
      self.paused = true;
      return CURL_WRITEFUNC_PAUSE;
    }
    const std::size_t to_caller = std::min(length, self.direct_room);
    const std::size_t to_buffer = length - to_caller;
    if (self.empty()) self.read_pos = self.write_pos = 0;
    if (self.write_pos != 0 && self.write_pos + to_buffer > self.hold_limit) {
      self.paused = true;
      return CURL_WRITEFUNC_PAUSE;
    }
    if (self.capacity - self.write_pos < to_buffer) {
      if (self.write_pos != 0) {
        // Nothing may be taken then: curl keeps the whole chunk and hands it over again.
        self.paused = true;
        return CURL_WRITEFUNC_PAUSE;
      }
      // Larger than the whole buffer: grow once rather than pausing forever.
      self.buffer = std::make_unique_for_overwrite<char[]>(to_buffer);
      self.capacity = to_buffer;
    }
    if (to_caller != 0) {
      std::memcpy(self.direct + self.direct_filled, data, to_caller);
      self.direct_filled += to_caller;
      self.direct_room -= to_caller;
    }
    if (to_buffer != 0) {
      std::memcpy(self.buffer.get() + self.write_pos, data + to_caller, to_buffer);
      self.write_pos += to_buffer;
    }
    return length;
  }

  static std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
    auto& self = *static_cast<Impl*>(user);
    const std::size_t length = size * count;
    // Trailers after the body change nothing: the answer is settled.
    if (self.answered || self.finished) return length;
    std::string_view line(data, length);
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
    if (line.starts_with("HTTP/")) {
      // A new answer (interim, redirect or final): only the last one's headers count.
      self.status = parse_status(line);
      self.content_length.reset();
      self.etag.clear();
      self.last_modified.clear();
      self.content_type.clear();
      self.content_range.reset();
      self.accepts_ranges = false;
      self.has_location = false;
    } else if (line.empty()) {
      const bool interim = self.status >= 100 && self.status < 200;
      // curl follows every 3xx with a Location (or fails once the redirects are used up).
      const bool redirect = self.status >= 300 && self.status < 400 && self.has_location;
      if (!interim && !redirect) self.answered = true;
    } else if (const auto colon = line.find(':'); colon != std::string_view::npos) {
      const std::string_view name = line.substr(0, colon);
      const std::string_view value = trim(line.substr(colon + 1));
      if (iequals(name, "content-length")) {
        if (!self.content_length) self.content_length = std::string(value);
      } else if (iequals(name, "etag")) {
        if (self.etag.empty()) self.etag = std::string(value);
      } else if (iequals(name, "last-modified")) {
        if (self.last_modified.empty()) self.last_modified = std::string(value);
      } else if (iequals(name, "content-type")) {
        if (self.content_type.empty()) self.content_type = std::string(value);
      } else if (iequals(name, "content-range")) {
        if (!self.content_range) self.content_range = std::string(value);
      } else if (iequals(name, "accept-ranges")) {
        self.accepts_ranges = self.accepts_ranges || iequals(value, "bytes");
      } else if (iequals(name, "location")) {
        self.has_location = self.has_location || !value.empty();
      }
    }
    return length;
  }

  void finish(CURLcode code) {
    finished = true;
    result = code;
  }

  // One perform: moves whatever the sockets hold into the callbacks.
  void perform() {
    int running = 0;
    if (curl_multi_perform(multi.get(), &running) != CURLM_OK) {
      finish(CURLE_FAILED_INIT);
      return;
    }
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi.get(), &left)) {
      if (message->msg == CURLMSG_DONE) finish(message->data.result);
    }
  }

  // Sleeps until a socket is ready, curl's own timer is due, close() wakes us, or kPollMillis.
  void wait() {
    if (curl_multi_poll(multi.get(), nullptr, 0, kPollMillis, nullptr) != CURLM_OK)
      finish(CURLE_FAILED_INIT);
  }

  // Hands the chunk curl kept at the pause to on_body (which may pause again).
  void resume() {
    paused = false;
    const CURLcode code = curl_easy_pause(easy.get(), CURLPAUSE_CONT);
    if (code != CURLE_OK) finish(code);
  }

  // Drives the transfer until body bytes arrive (the first `room` of them straight into
  // `target`), it ends, or close() is called. Returns how many went into `target`.
  std::size_t fill(char* target, std::size_t room) {
    direct = target;
    direct_room = room;
    direct_filled = 0;
    const auto arrived = [this] { return direct_filled != 0 || !empty(); };
    while (!arrived() && !closed.load()) {
      if (paused) {
        resume();
        continue;
      }
      if (finished) break;
      perform();
      if (arrived() || finished || paused || closed.load()) continue;
      wait();
    }
    const std::size_t filled = direct_filled;
    direct = nullptr;
    direct_room = 0;
    direct_filled = 0;
    return filled;
  }

  // Sleeps up to `pause` for the pacer; false when close() came first.
  bool pace_wait(ReceivePacer::Clock::duration pause) {
    std::unique_lock lock(pace_mutex);
    return !pace_wake.wait_for(lock, pause, [this] { return closed.load(); });
  }

  void wake() {
    { std::lock_guard lock(pace_mutex); }
    pace_wake.notify_all();
    // The one multi call that is safe from another thread: it ends a poll in progress.
    curl_multi_wakeup(multi.get());
  }

  std::string failure_reason() const {
    if (result == CURLE_OK) return {};
    std::string why = transport_reason(result, error_text, url);
    return why.empty() ? "the server can't be reached" : why;
  }

  bool configure(const Service& service, const std::string& address, const std::string& extra,
                 unsigned flags) {
    CURL* h = easy.get();
    url = address;
    headers_only = (flags & kHeadersOnly) != 0;
    if (!append_header_lines(extra, header_lines)) return false;
    bool ok = curl_easy_setopt(h, CURLOPT_URL, url.c_str()) == CURLE_OK;
    ok = ok && curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error_text) == CURLE_OK;
    ok = ok && apply_ca_environment(h);
    ok = ok && curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK;
    ok = ok && curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https") == CURLE_OK;
    ok = ok && curl_easy_setopt(h, CURLOPT_HTTPGET, 1L) == CURLE_OK;
    ok = ok && curl_easy_setopt(h, CURLOPT_USERAGENT, service.agent().c_str()) == CURLE_OK;
    if (header_lines)
      ok = ok && curl_easy_setopt(h, CURLOPT_HTTPHEADER, header_lines.get()) == CURLE_OK;
    ok = ok && curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L) == CURLE_OK;
    ok = ok && curl_easy_setopt(h, CURLOPT_MAXREDIRS, kMaxRedirects) == CURLE_OK;
    // HTTP/1.1 even over TLS: pausing an HTTP/2 stream stalls transfers in this libcurl
    // generation, while pausing HTTP/1.1 simply stops reading the socket.
    ok = ok && curl_easy_setopt(h, CURLOPT_HTTP_VERSION, long{CURL_HTTP_VERSION_1_1}) == CURLE_OK;
    // A proxy's CONNECT answer must not pass for the server's headers.
    ok = ok && curl_easy_setopt(h, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L) == CURLE_OK;
    ok = ok && curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L) == CURLE_OK;
    ok = ok && curl_easy_setopt(h, CURLOPT_BUFFERSIZE,
                                headers_only ? kHeadersOnlyBufferSize : kBodyBufferSize) == CURLE_OK;
    if (headers_only) {
      const curl_sockopt_callback small = &small_receive_buffer;
      ok = ok && curl_easy_setopt(h, CURLOPT_SOCKOPTFUNCTION, small) == CURLE_OK;
    }
    ok = ok && curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds) == CURLE_OK;
    ok = ok && curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, low_speed_bytes.load()) == CURLE_OK;
    ok = ok && curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, low_speed_seconds.load()) == CURLE_OK;
    // A page that trickles would otherwise hold its caller for as long as it keeps trickling.
    if ((flags & kPageFetch) != 0)
      ok = ok && curl_easy_setopt(h, CURLOPT_TIMEOUT, page_seconds.load()) == CURLE_OK;
    const curl_write_callback body = &Impl::on_body;
    const curl_write_callback header = &Impl::on_header;
    ok = ok && curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, body) == CURLE_OK;
    ok = ok && curl_easy_setopt(h, CURLOPT_WRITEDATA, this) == CURLE_OK;
    ok = ok && curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, header) == CURLE_OK;
    ok = ok && curl_easy_setopt(h, CURLOPT_HEADERDATA, this) == CURLE_OK;
    return ok;
  }
};

std::shared_ptr<Request> Request::open(const Service& service, const std::string& url,
                                       const std::string& extra_headers, unsigned flags,
                                       std::string* failure) {
  OpenFailure why;
  auto request = open(service, url, extra_headers, flags, &why);
  if (failure) *failure = std::move(why.words);
  return request;
}

std::shared_ptr<Request> Request::open(const Service& service, const std::string& url,
                                       const std::string& extra_headers, unsigned flags,
                                       OpenFailure* failure) {
  if (failure) *failure = {};
  // kNoCacheWrite needs nothing: no answer is cached here.
  if (service.closed()) return nullptr;
  global_setup();

  auto impl = std::make_unique<Impl>();
  impl->share.emplace(service.receive_limit());
  impl->easy.reset(curl_easy_init());
  impl->multi.reset(curl_multi_init());
  if (!impl->easy || !impl->multi) return nullptr;
  if (!impl->configure(service, url, extra_headers, flags)) return nullptr;
  impl->buffer = std::make_unique_for_overwrite<char[]>(kPullCapacity);
  impl->capacity = kPullCapacity;
  if (curl_multi_add_handle(impl->multi.get(), impl->easy.get()) != CURLM_OK) return nullptr;
  impl->membership.emplace(impl->multi.get(), impl->easy.get());
  if (!impl->register_open()) return nullptr;

  impl->opening = true;
  for (;;) {
    impl->perform();
    if (impl->answered || impl->finished) break;
    if (service.closed() || impl->closed.load()) return nullptr;
    impl->wait();
  }
  impl->opening = false;
  // Headers cut short by a failure (refused, unresolved, too many redirects) open nothing.
  if (!impl->answered && impl->result != CURLE_OK) {
    if (failure) *failure = {transport_reason(impl->result, impl->error_text, url), transport_may_pass(impl->result)};
    return nullptr;
  }
  return std::make_shared<Request>(std::move(impl));
}

Request::Request(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

Request::~Request() = default;

long Request::http_status() const { return impl_->status; }

std::optional<std::string> Request::content_length() const { return impl_->content_length; }

std::string Request::validator() const {
  // A weak tag never matches in If-Range: the server would always send the whole body.
  if (!impl_->etag.empty() && !impl_->etag.starts_with("W/")) return impl_->etag;
  return impl_->last_modified;
}

std::string Request::content_type() const { return impl_->content_type; }

std::optional<std::string> Request::content_range() const { return impl_->content_range; }

bool Request::accepts_ranges() const { return impl_->accepts_ranges; }

bool Request::failed() const {
  return impl_->finished && impl_->result != CURLE_OK && !impl_->closed.load();
}

std::string Request::failure_reason() const { return failed() ? impl_->failure_reason() : std::string(); }

std::size_t Request::paced(std::size_t capacity) {
  Impl& self = *impl_;
  if (capacity == 0 || self.closed.load()) return 0;
  const int64_t rate = self.share ? self.share->bytes_per_second() : 0;
  self.hold_limit = rate > 0 ? static_cast<std::size_t>(std::clamp<int64_t>(
                                   rate * kLimitedHoldSeconds, kCurlBufferSize, kPullCapacity))
                             : kPullCapacity;
  capacity = self.pacer.allow(capacity, rate, [&self](auto pause) { return self.pace_wait(pause); });
  return self.closed.load() ? 0 : capacity;
}

std::size_t Request::read(char* buffer, std::size_t capacity) {
  capacity = paced(capacity);
  if (capacity == 0) return 0;
  const std::size_t given = take(buffer, capacity);
  impl_->pacer.spend(given);
  return given;
}

std::string_view Request::read_view(std::size_t capacity) {
  Impl& self = *impl_;
  capacity = paced(capacity);
  if (capacity == 0) return {};
  // Everything curl hands over lands in the pull buffer once, and is read from there in place.
  if (self.empty()) self.fill(nullptr, 0);
  if (self.closed.load() || self.empty()) return {};
  const std::size_t n = std::min(capacity, self.write_pos - self.read_pos);
  const std::string_view view(self.buffer.get() + self.read_pos, n);
  self.read_pos += n;
  self.pacer.spend(n);
  return view;
}

std::size_t Request::read_block(std::unique_ptr<char[]>& block, std::size_t capacity) {
  Impl& self = *impl_;
  capacity = paced(std::min(capacity, kBlockBytes));
  if (capacity == 0) return 0;
  if (self.empty()) self.fill(nullptr, 0);
  // What the socket holds already joins the block: a block handed on whole costs one write and
  // one wake of the writer, not five.
  const std::size_t enough = std::min(capacity, kBulkChunk);
  while (!self.paused && !self.finished && !self.closed.load() && self.write_pos < enough) {
    const std::size_t before = self.write_pos;
    self.perform();
    if (self.write_pos == before) break;
  }
  if (self.closed.load() || self.empty()) return 0;
  const std::size_t n = std::min(capacity, self.write_pos - self.read_pos);
  // A buffer grown past the pull capacity stays here: the caller's block holds kBlockBytes.
  if (self.read_pos == 0 && n == self.write_pos && self.capacity == kBlockBytes) {
    std::swap(self.buffer, block);
    self.read_pos = self.write_pos = 0;
  } else {
    std::memcpy(block.get(), self.buffer.get() + self.read_pos, n);
    self.read_pos += n;
  }
  self.pacer.spend(n);
  return n;
}

std::size_t Request::take(char* buffer, std::size_t capacity) {
  Impl& self = *impl_;
  if (self.empty()) {
    const std::size_t direct = self.fill(buffer, capacity);
    if (self.closed.load()) return 0;
    // Bytes that went straight to the caller precede any that landed in the pull buffer.
    if (direct != 0 || self.empty()) return direct;
  }
  const std::size_t n = std::min(capacity, self.write_pos - self.read_pos);
  std::memcpy(buffer, self.buffer.get() + self.read_pos, n);
  self.read_pos += n;
  return n;
}

void Request::close() {
  impl_->closed.store(true);
  impl_->wake();
}

bool Request::closed() const { return impl_->closed.load(); }

void Request::let_go() {
  close();
  // Out of its multi mid-answer, the easy handle's connection can't be used again: curl closes it.
  impl_->membership.reset();
}

void close_all() {
  OpenRequests& requests = open_requests();
  std::lock_guard lock(requests.mutex);
  requests.closing.store(true);
  for (Request::Impl* impl : requests.all) {
    impl->closed.store(true);
    impl->wake();
  }
}

}  // namespace zephyra::inet
