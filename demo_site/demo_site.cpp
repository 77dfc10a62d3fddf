// The site on cpp-httplib. Every answer is built here, never by httplib's own range handling:
// bodies go out through a content provider without a length (or chunked), with the headers set
// by hand, so httplib neither slices bodies for a Range header nor turns a 200 into a 206, and
// it never compresses them.
#include "demo_site/demo_site.h"

#include <httplib.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <fstream>
#include <iterator>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string_view>
#include <thread>
#include <variant>

#include "demo_site/site_connection.h"

namespace zephyra::demo {
namespace {

using Clock = std::chrono::steady_clock;
using httplib::DataSink;
using httplib::Request;
using httplib::Response;

constexpr const char* kHost = "127.0.0.1";
constexpr const char* kHtmlType = "text/html; charset=utf-8";
constexpr int64_t kBlockBytes = 256 * 1024;       // one write of a fast stream
constexpr int64_t kMaxDripPiece = 64 * 1024;
constexpr size_t kWorkerThreads = 32;             // each open connection holds one
constexpr time_t kKeepAliveSeconds = 5;
constexpr size_t kKeepAliveRequests = 100;
constexpr time_t kReadTimeoutSeconds = 10;
constexpr time_t kWriteTimeoutSeconds = 30;       // a paused client keeps its connection a while
constexpr int kListenBacklog = 128;

struct StreamRoute {
  int64_t size;
  StreamOptions options;
  // Answers given so far; shared by the copies find_route hands out.
  std::shared_ptr<std::atomic<int>> answers = std::make_shared<std::atomic<int>>(0);
  // Body bytes written to sockets, over every answer.
  std::shared_ptr<std::atomic<int64_t>> sent = std::make_shared<std::atomic<int64_t>>(0);
  std::shared_ptr<std::atomic<int>> ended = std::make_shared<std::atomic<int>>(0);
  // Answers being sent now, and the most there were at once.
  std::shared_ptr<std::atomic<int>> sending = std::make_shared<std::atomic<int>>(0);
  std::shared_ptr<std::atomic<int>> most_sending = std::make_shared<std::atomic<int>>(0);
  // When the next piece of a shared drip may go, whichever answer sends it.
  struct SharedDrip {
    std::mutex mutex;
    std::chrono::steady_clock::time_point next;  // mutex
  };
  std::shared_ptr<SharedDrip> shared_drip = std::make_shared<SharedDrip>();
};
struct PageRoute {
  std::string body;
  int status;
  std::string content_type;
};
struct RedirectRoute {
  std::string location;
  int status;
};
struct HandlerRoute {
  std::shared_ptr<const PageHandler> handler;
};
using Route = std::variant<StreamRoute, PageRoute, RedirectRoute, HandlerRoute>;

std::string path_of(const std::string& target) { return target.substr(0, target.find('?')); }

// Names httplib adds to a request's headers itself; the client never sent them.
bool added_by_httplib(const std::string& name) {
  return name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" || name == "LOCAL_PORT";
}

bool equal_ignoring_case(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](unsigned char x, unsigned char y) {
    return std::tolower(x) == std::tolower(y);
  });
}

const char* reason_of(int status) {
  switch (status) {
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 410: return "Gone";
    case 416: return "Range Not Satisfiable";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    default: return "Error";
  }
}

std::string error_page(int status) {
  return "<html>" + std::to_string(status) + " " + reason_of(status) + "</html>";
}

// A single byte range resolved against a size; [first, last] inclusive.
struct ByteRange {
  int64_t first = 0;
  int64_t last = 0;
};
struct RangeAnswer {
  enum Kind { whole, part, unsatisfiable } kind = whole;
  ByteRange range;
};

std::optional<int64_t> number(std::string_view text) {
  int64_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc{} || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

// "bytes=A-B", "bytes=A-" or "bytes=-N". Anything else (other units, several ranges, A > B,
// garbage) is ignored and the whole body sent, which a server may always do.
RangeAnswer resolve_range(std::string_view header, int64_t size) {
  while (!header.empty() && header.front() == ' ') header.remove_prefix(1);
  while (!header.empty() && header.back() == ' ') header.remove_suffix(1);
  constexpr std::string_view unit = "bytes=";
  if (!equal_ignoring_case(header.substr(0, unit.size()), unit)) return {};
  header.remove_prefix(unit.size());
  const auto dash = header.find('-');
  if (dash == std::string_view::npos || header.find(',') != std::string_view::npos) return {};
  const auto first_text = header.substr(0, dash);
  const auto last_text = header.substr(dash + 1);
  if (first_text.empty()) {  // the last N bytes
    const auto suffix = number(last_text);
    if (!suffix || *suffix < 0) return {};
    if (*suffix == 0 || size == 0) return {RangeAnswer::unsatisfiable, {}};
    return {RangeAnswer::part, {std::max<int64_t>(0, size - *suffix), size - 1}};
  }
  const auto first = number(first_text);
  if (!first || *first < 0) return {};
  int64_t last = size - 1;
  if (!last_text.empty()) {
    const auto given = number(last_text);
    if (!given || *given < *first) return {};
    last = std::min(*given, size - 1);
  }
  if (*first >= size) return {RangeAnswer::unsatisfiable, {}};
  return {RangeAnswer::part, {*first, last}};
}

// The kernel's TCP_INFO goes on past the part glibc's struct declares; bytes_acked (Linux 4.2)
// follows the two pacing rates.
struct KernelTcpInfo {
  tcp_info known;
  uint64_t pacing_rate;
  uint64_t max_pacing_rate;
  uint64_t bytes_acked;
};

// The record of stream answers, shared by the site and every body still being sent.
class AnswerLog {
 public:
  uint64_t next_moment() { return moments_.fetch_add(1) + 1; }
  void add(StreamAnswer answer) {
    std::lock_guard lock(mutex_);
    answers_.push_back(std::move(answer));
  }
  std::vector<StreamAnswer> answers() const {
    std::lock_guard lock(mutex_);
    return answers_;
  }

 private:
  std::atomic<uint64_t> moments_{0};
  mutable std::mutex mutex_;
  std::vector<StreamAnswer> answers_;  // guarded by mutex_
};

// Shared state of one site: routes, the record of requests, open connections and the stop signal.
class SiteState {
 public:
  void add_route(const std::string& path, Route route) {
    std::lock_guard lock(routes_mutex_);
    routes_.insert_or_assign(path, std::move(route));
  }

  void add_handler(const std::string& path, PageHandler handler) {
    std::lock_guard lock(routes_mutex_);
    handlers_.insert_or_assign(path, std::make_shared<const PageHandler>(std::move(handler)));
  }

  // The exact target, then its path, then a handler of that path, then of its nearest folder.
  std::optional<Route> find_route(const std::string& target) const {
    std::lock_guard lock(routes_mutex_);
    auto it = routes_.find(target);
    const std::string path = path_of(target);
    if (it == routes_.end()) it = routes_.find(path);
    if (it != routes_.end()) return it->second;
    if (auto h = handlers_.find(path); h != handlers_.end()) return HandlerRoute{h->second};
    for (auto slash = path.rfind('/'); slash != std::string::npos;
         slash = slash == 0 ? std::string::npos : path.rfind('/', slash - 1)) {
      if (auto h = handlers_.find(path.substr(0, slash + 1)); h != handlers_.end()) return HandlerRoute{h->second};
    }
    return std::nullopt;
  }

  void set_delay(int ms) { delay_ms_ = std::max(ms, 0); }

  void set_delay_for(const std::string& target, int ms) {
    std::lock_guard lock(routes_mutex_);
    delays_.insert_or_assign(target, std::max(ms, 0));
  }

  // The exact target's delay, then its path's, then the site's.
  std::chrono::milliseconds delay_of(const std::string& target) const {
    std::lock_guard lock(routes_mutex_);
    auto it = delays_.find(target);
    if (it == delays_.end()) it = delays_.find(path_of(target));
    return std::chrono::milliseconds(it != delays_.end() ? it->second : delay_ms_.load());
  }

  void record(const Request& req) {
    RecordedRequest r;
    r.method = req.method;
    r.target = req.target;
    for (const auto& [name, value] : req.headers)
      if (!added_by_httplib(name)) r.headers.emplace(name, value);
    std::lock_guard lock(requests_mutex_);
    requests_.push_back(std::move(r));
  }

  std::vector<RecordedRequest> requests() const {
    std::lock_guard lock(requests_mutex_);
    return requests_;
  }

  void clear_requests() {
    std::lock_guard lock(requests_mutex_);
    requests_.clear();
  }

  void begin_serving() {
    std::lock_guard lock(connections_mutex_);
    stopping_ = false;
  }

  // Wakes every sleeping drip and every worker blocked on a socket.
  void begin_stop() {
    {
      std::lock_guard lock(connections_mutex_);
      stopping_ = true;
      for (int fd : open_sockets_) ::shutdown(fd, SHUT_RDWR);
    }
    stop_signal_.notify_all();
  }

  // False when the site is stopping; the socket is then closed at once.
  bool open_connection(int fd) {
    std::lock_guard lock(connections_mutex_);
    if (stopping_) {
      ::close(fd);
      return false;
    }
    open_sockets_.insert(fd);
    return true;
  }

  void close_connection(int fd) {
    // What the client's side took in, unlike what we wrote: writes that fit the send buffer
    // succeed though the client never reads them.
    KernelTcpInfo info{};
    socklen_t length = sizeof info;
    if (::getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &length) == 0 && length == sizeof info)
      bytes_acked_ += static_cast<int64_t>(info.bytes_acked);
    ++connections_closed_;
    {
      std::lock_guard lock(connections_mutex_);
      open_sockets_.erase(fd);
    }
    ::shutdown(fd, SHUT_RDWR);
    ::close(fd);
  }

  bool stopping() const {
    std::lock_guard lock(connections_mutex_);
    return stopping_;
  }

  int64_t bytes_acked() const { return bytes_acked_.load(); }
  int connections_closed() const { return connections_closed_.load(); }
  const std::shared_ptr<AnswerLog>& answer_log() const { return answer_log_; }

  // Sleeps until `when`; false when the site began to stop meanwhile.
  bool sleep_until(Clock::time_point when) const {
    std::unique_lock lock(connections_mutex_);
    return !stop_signal_.wait_until(lock, when, [this] { return stopping_; });
  }

 private:
  mutable std::mutex routes_mutex_;
  std::map<std::string, Route> routes_;  // guarded by routes_mutex_
  std::map<std::string, std::shared_ptr<const PageHandler>> handlers_;  // guarded by routes_mutex_
  std::map<std::string, int> delays_;  // guarded by routes_mutex_
  std::atomic<int> delay_ms_{0};

  mutable std::mutex requests_mutex_;
  std::vector<RecordedRequest> requests_;  // guarded by requests_mutex_

  mutable std::mutex connections_mutex_;
  mutable std::condition_variable stop_signal_;
  bool stopping_ = false;      // guarded by connections_mutex_
  std::set<int> open_sockets_;  // guarded by connections_mutex_
  std::atomic<int64_t> bytes_acked_{0};
  std::atomic<int> connections_closed_{0};
  const std::shared_ptr<AnswerLog> answer_log_ = std::make_shared<AnswerLog>();
};

// Feeds one stream answer to httplib a block at a time, cutting or dripping as asked.
class StreamBody {
 public:
  StreamBody(const SiteState& site, const StreamOptions& options, int64_t first, int64_t count,
             const StreamRoute& route, std::string path, std::string agent)
      : site_(site), options_(options), first_(first), count_(count), counted_(route.sent), ended_(route.ended),
        sending_(route.sending), shared_drip_(route.shared_drip), log_(site.answer_log()) {
    const int now = ++*sending_;
    for (int most = route.most_sending->load(); now > most && !route.most_sending->compare_exchange_weak(most, now);) {
    }
    record_.path = std::move(path);
    record_.agent = std::move(agent);
    record_.first = first;
    record_.began = log_->next_moment();
    record_.began_at = Clock::now();
  }
  // httplib lets go of the body once the answer is over, however it ended.
  ~StreamBody() {
    --*sending_;
    if (!record_.whole) finish();
    record_.bytes = sent_;
    try {
      log_->add(std::move(record_));
    } catch (...) {
      // Out of memory: the answer goes unrecorded; the site goes on.
    }
    ++*ended_;
  }
  StreamBody(const StreamBody&) = delete;
  StreamBody& operator=(const StreamBody&) = delete;

  // httplib calls this until it signals done or fails; a failure drops the connection.
  bool next(DataSink& sink) {
    if (sent_ == count_) {
      sink.done();
      return true;
    }
    if (options_.cut_after >= 0 && sent_ >= options_.cut_after) return false;
    int64_t piece = kBlockBytes;
    if (options_.drip_bytes_per_second > 0) {
      if (sent_ == 0) started_ = Clock::now();
      const auto due = started_ + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(
                                      static_cast<double>(sent_) / static_cast<double>(options_.drip_bytes_per_second)));
      if (!site_.sleep_until(due)) return false;
      // Small pieces, so a rate measured over a tenth of a second is the rate.
      piece = std::clamp<int64_t>(options_.drip_bytes_per_second / 100, 1, kMaxDripPiece);
    }
    if (options_.burst_bytes > 0) {
      if (sent_ == 0) started_ = Clock::now();
      const int64_t bursts = sent_ / options_.burst_bytes;
      if (!site_.sleep_until(started_ + bursts * options_.burst_every)) return false;
      piece = std::min(kBlockBytes, (bursts + 1) * options_.burst_bytes - sent_);
    }
    if (options_.shared_drip_bytes_per_second > 0) {
      piece = std::clamp<int64_t>(options_.shared_drip_bytes_per_second / 100, 1, kMaxDripPiece);
      Clock::time_point due;
      {
        std::lock_guard lock(shared_drip_->mutex);
        due = std::max(Clock::now(), shared_drip_->next);
        shared_drip_->next = due + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(
                                       static_cast<double>(piece) / static_cast<double>(options_.shared_drip_bytes_per_second)));
      }
      if (!site_.sleep_until(due)) return false;
    }
    piece = std::min(piece, count_ - sent_);
    if (options_.cut_after >= 0) piece = std::min(piece, options_.cut_after - sent_);
    buffer_.resize(static_cast<size_t>(std::max<int64_t>(piece, static_cast<int64_t>(buffer_.size()))));
    if (options_.content) {
      // Bytes past the file (extra_bytes) are zeros.
      const auto at = static_cast<size_t>(first_ + sent_);
      const size_t copied = at < options_.content->size() ? options_.content->copy(buffer_.data(), static_cast<size_t>(piece), at) : 0;
      std::fill(buffer_.begin() + static_cast<std::ptrdiff_t>(copied), buffer_.begin() + piece, '\0');
    } else
      fill_stream_bytes(options_.seed, first_ + sent_, buffer_.data(), static_cast<size_t>(piece));
    // Stamped before the last bytes go out, so before the client can have them: a run that
    // follows this one is stamped later.
    const bool last = sent_ + piece == count_;
    if (last) finish();
    if (!sink.write(buffer_.data(), static_cast<size_t>(piece))) return false;
    sent_ += piece;
    *counted_ += piece;
    record_.whole = last;
    return true;
  }

 private:
  const SiteState& site_;
  StreamOptions options_;
  int64_t first_;
  int64_t count_;
  int64_t sent_ = 0;
  std::shared_ptr<std::atomic<int64_t>> counted_;
  std::shared_ptr<std::atomic<int>> ended_;
  std::shared_ptr<std::atomic<int>> sending_;
  std::shared_ptr<StreamRoute::SharedDrip> shared_drip_;
  std::shared_ptr<AnswerLog> log_;
  StreamAnswer record_;
  Clock::time_point started_;
  std::string buffer_;

  void finish() {
    record_.finished = log_->next_moment();
    record_.finished_at = Clock::now();
  }
};

// A body of known bytes with its Content-Length, written by us rather than by httplib.
void set_body(Response& res, int status, const std::string& content_type, std::string body) {
  res.status = status;
  if (body.empty()) return;  // httplib adds "Content-Length: 0"
  res.set_header("Content-Length", std::to_string(body.size()));
  auto text = std::make_shared<const std::string>(std::move(body));
  res.set_content_provider(content_type, [text](size_t offset, DataSink& sink) {
    if (offset < text->size() && !sink.write(text->data() + offset, text->size() - offset)) return false;
    sink.done();
    return true;
  });
}

// The stream's options for its next answer: a fault limited to the first answers is dropped
// once they are given.
StreamOptions options_for_answer(const StreamRoute& stream) {
  StreamOptions o = stream.options;
  const int answer = o.faulty_answers > 0 ? stream.answers->fetch_add(1) : 0;
  if (o.faulty_answers > 0 &&
      (answer < o.whole_answers_first || answer >= o.whole_answers_first + o.faulty_answers)) {
    o.cut_after = -1;
    o.status = 200;
    o.fault_page.clear();
  }
  return o;
}

void answer_stream(const SiteState& site, const Request& req, Response& res, const StreamRoute& stream) {
  const StreamOptions o = options_for_answer(stream);
  if (o.status != 200) {
    set_body(res, o.status, kHtmlType, error_page(o.status));
    return;
  }
  if (!o.fault_page.empty()) {
    set_body(res, 200, kHtmlType, o.fault_page);
    return;
  }
  res.set_header("Accept-Ranges", o.honour_range ? "bytes" : "none");
  if (!o.etag.empty()) res.set_header("ETag", o.etag);
  if (!o.last_modified.empty()) res.set_header("Last-Modified", o.last_modified);
  int status = 200;
  int64_t first = 0;
  int64_t count = stream.size;
  // If-Range compares strongly: only an exact, current validator keeps the range.
  const std::string if_range = req.get_header_value("If-Range");
  const bool same_version = o.ignore_if_range || if_range.empty() || (!o.etag.empty() && if_range == o.etag) ||
                            (!o.last_modified.empty() && if_range == o.last_modified);
  if (o.honour_range && same_version && req.has_header("Range")) {
    const RangeAnswer range = resolve_range(req.get_header_value("Range"), stream.size);
    if (range.kind == RangeAnswer::unsatisfiable) {
      res.status = 416;
      res.set_header("Content-Range", "bytes */" + std::to_string(stream.size));
      return;
    }
    if (range.kind == RangeAnswer::part) {
      status = 206;
      first = o.part_from_start ? 0 : std::min(range.range.first + o.part_shift, range.range.last);
      count = range.range.last - first + 1;
      res.set_header("Content-Range", "bytes " + std::to_string(first) + "-" +
                                          std::to_string(range.range.last) + "/" + std::to_string(stream.size));
    }
  }
  res.status = status;
  if (o.extra_bytes > 0) count += o.extra_bytes;
  auto body = std::make_shared<StreamBody>(site, o, first, count, stream, req.path,
                                           req.get_header_value("User-Agent"));
  auto provider = [body](size_t, DataSink& sink) { return body->next(sink); };
  if (o.content_length) {
    res.set_header("Content-Length", std::to_string(count));
    res.set_content_provider(o.content_type, provider);
  } else {
    res.set_chunked_content_provider(o.content_type, provider);
  }
}

void answer(const SiteState& site, const Request& req, Response& res) {
  if (const auto delay = site.delay_of(req.target); delay.count() > 0) site.sleep_until(Clock::now() + delay);
  const auto route = site.find_route(req.target);
  if (!route) {
    set_body(res, 404, kHtmlType, error_page(404));
    return;
  }
  if (const auto* stream = std::get_if<StreamRoute>(&*route)) {
    answer_stream(site, req, res, *stream);
  } else if (const auto* page = std::get_if<PageRoute>(&*route)) {
    set_body(res, page->status, page->content_type, page->body);
  } else if (const auto* redirect = std::get_if<RedirectRoute>(&*route)) {
    res.status = redirect->status;
    res.set_header("Location", redirect->location);
  } else if (const auto* handler = std::get_if<HandlerRoute>(&*route)) {
    PageAnswer page = (*handler->handler)(req.target);
    set_body(res, page.status, page.content_type, std::move(page.body));
  }
}

// A request read from a string, its answer dropped.
class CannedStream final : public httplib::Stream {
 public:
  explicit CannedStream(std::string request) : request_(std::move(request)) {}
  bool is_readable() const override { return true; }
  bool is_writable() const override { return true; }
  ssize_t read(char* ptr, size_t size) override {
    const size_t n = std::min(size, request_.size() - read_);
    std::copy_n(request_.data() + read_, n, ptr);
    read_ += n;
    return static_cast<ssize_t>(n);
  }
  ssize_t write(const char*, size_t size) override { return static_cast<ssize_t>(size); }
  using httplib::Stream::write;
  void get_remote_ip_and_port(std::string& ip, int& port) const override {
    ip = kHost;
    port = 0;
  }
  void get_local_ip_and_port(std::string& ip, int& port) const override {
    ip = kHost;
    port = 0;
  }
  socket_t socket() const override { return INVALID_SOCKET; }

 private:
  std::string request_;
  size_t read_ = 0;
};

class SiteServer final : public httplib::Server {
 public:
  explicit SiteServer(SiteState& site) : site_(site) {
    warm_up();
    // httplib owns the queue it gets from this factory.
    new_task_queue = [] { return std::make_unique<httplib::ThreadPool>(kWorkerThreads).release(); };
    // SO_REUSEADDR only: httplib's default SO_REUSEPORT would let two sites share a port.
    set_socket_options([this](socket_t sock) {
      int yes = 1;
      ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
      listening_socket_ = sock;  // the last one made is the one bound
    });
    set_address_family(AF_INET);
    set_keep_alive_max_count(kKeepAliveRequests);
    set_keep_alive_timeout(kKeepAliveSeconds);
    set_read_timeout(kReadTimeoutSeconds);
    set_write_timeout(kWriteTimeoutSeconds);

    const Handler route = [&site](const Request& req, Response& res) { answer(site, req, res); };
    const std::string any = R"([\s\S]*)";
    Get(any, route);  // and HEAD
    Post(any, route);
    Put(any, route);
    Patch(any, route);
    Delete(any, route);
    Options(any, route);

    // httplib answers a Range header it can't parse (e.g. "bytes=9-5") with a bare 416 before
    // routing; such a header is answered as the route says instead.
    const HandlerWithResponse on_error = [&site](const Request& req, Response& res) {
      if (res.status != 416 || !res.headers.empty() || res.content_provider_) return HandlerResponse::Unhandled;
      answer(site, req, res);
      return HandlerResponse::Handled;
    };
    set_error_handler(on_error);
    // Runs for every answer, the early ones included, just before its status line is sent.
    set_post_routing_handler([&site](const Request& req, Response&) { site.record(req); });
  }

  // httplib listens with a backlog of 5: more clients connecting at once (a resolver's probes in
  // parallel) would have their connections dropped and retried a second later. Listening again
  // on the bound socket sets a larger backlog.
  void widen_backlog() const {
    if (listening_socket_ != INVALID_SOCKET) ::listen(listening_socket_, kListenBacklog);
  }

 private:
  bool process_and_close_socket(socket_t sock) override {
    if (!site_.open_connection(sock)) return false;
    // Headers and body go out in separate writes; Nagle would hold the second one back.
    int yes = 1;
    ::setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    SiteConnection connection(sock, milliseconds(read_timeout_sec_, read_timeout_usec_),
                              milliseconds(write_timeout_sec_, write_timeout_usec_));
    bool ok = false;
    for (size_t left = keep_alive_max_count_; left > 0 && !site_.stopping(); --left) {
      if (!connection.wait_for_request(static_cast<int>(keep_alive_timeout_sec_ * 1000))) break;
      bool closed = false;
      ok = process_request(connection, left == 1, closed, [](Request&) {});
      if (!ok || closed) break;
    }
    site_.close_connection(sock);
    return ok;
  }

  // Debian's httplib is not built for ThreadSanitizer, which then misses how its function-local
  // statics (request methods, Range regexes) are published and reports races between workers.
  // Touching them here, with no routes yet and before any worker thread exists, publishes them
  // through thread creation.
  void warm_up() {
    CannedStream request("GET / HTTP/1.1\r\nHost: x\r\nRange: bytes=0-1, 3-\r\n\r\n");
    bool closed = false;
    process_request(request, true, closed, [](Request&) {});
  }

  static int milliseconds(time_t sec, time_t usec) { return static_cast<int>(sec * 1000 + usec / 1000); }

  SiteState& site_;
  socket_t listening_socket_ = INVALID_SOCKET;
};

}  // namespace

std::string RecordedRequest::header(const std::string& name) const {
  for (const auto& [key, value] : headers)
    if (equal_ignoring_case(key, name)) return value;
  return {};
}

struct DemoSite::Impl {
  SiteState site;
  std::mutex lifecycle_mutex;
  std::unique_ptr<SiteServer> server;  // guarded by lifecycle_mutex
  std::thread listener;                // guarded by lifecycle_mutex
  std::atomic<int> port{0};
};

DemoSite::DemoSite() : impl_(std::make_unique<Impl>()) {}

DemoSite::~DemoSite() { stop(); }

bool DemoSite::start(int port) {
  std::lock_guard lock(impl_->lifecycle_mutex);
  if (impl_->server) return false;
  impl_->site.begin_serving();
  auto server = std::make_unique<SiteServer>(impl_->site);
  int bound = -1;
  if (port == 0) {
    bound = server->bind_to_any_port(kHost);
  } else if (server->bind_to_port(kHost, port)) {
    bound = port;
  }
  if (bound <= 0) return false;
  server->widen_backlog();
  auto finished = std::make_shared<std::atomic<bool>>(false);
  SiteServer* s = server.get();
  impl_->listener = std::thread([s, finished] {
    s->listen_after_bind();
    finished->store(true);
  });
  // httplib's stop() does nothing before the accept loop runs, so wait for it.
  while (!s->is_running() && !finished->load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  if (finished->load()) {  // the accept loop failed at once
    impl_->listener.join();
    return false;
  }
  impl_->server = std::move(server);
  impl_->port = bound;
  return true;
}

void DemoSite::stop() {
  std::lock_guard lock(impl_->lifecycle_mutex);
  if (!impl_->server) return;
  impl_->site.begin_stop();
  impl_->server->stop();
  impl_->listener.join();  // httplib joins its workers before the accept loop returns
  impl_->server.reset();
  impl_->port = 0;
}

int DemoSite::port() const { return impl_->port; }

std::string DemoSite::base_url() const { return "http://" + std::string(kHost) + ":" + std::to_string(port()); }

void DemoSite::add_stream(const std::string& path, int64_t size, StreamOptions options) {
  impl_->site.add_route(path, StreamRoute{std::max<int64_t>(size, 0), options});
}

int64_t DemoSite::body_bytes_sent(const std::string& path) const {
  const auto route = impl_->site.find_route(path);
  const auto* stream = route ? std::get_if<StreamRoute>(&*route) : nullptr;
  return stream ? stream->sent->load() : 0;
}

int64_t DemoSite::bytes_acked() const { return impl_->site.bytes_acked(); }

int DemoSite::connections_closed() const { return impl_->site.connections_closed(); }

int DemoSite::most_answers_at_once(const std::string& path) const {
  const auto route = impl_->site.find_route(path);
  const auto* stream = route ? std::get_if<StreamRoute>(&*route) : nullptr;
  return stream ? stream->most_sending->load() : 0;
}

std::vector<StreamAnswer> DemoSite::stream_answers() const { return impl_->site.answer_log()->answers(); }

int DemoSite::stream_answers_ended(const std::string& path) const {
  const auto route = impl_->site.find_route(path);
  const auto* stream = route ? std::get_if<StreamRoute>(&*route) : nullptr;
  return stream ? stream->ended->load() : 0;
}

bool DemoSite::add_file(const std::string& path, const std::string& file, StreamOptions options) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return false;
  const auto size = static_cast<int64_t>(bytes.size());
  options.content = std::make_shared<const std::string>(std::move(bytes));
  add_stream(path, size, std::move(options));
  return true;
}

void DemoSite::add_page(const std::string& path, std::string body, int status, std::string content_type) {
  impl_->site.add_route(path, PageRoute{std::move(body), status, std::move(content_type)});
}

void DemoSite::add_redirect(const std::string& path, const std::string& location, int status) {
  impl_->site.add_route(path, RedirectRoute{location, status});
}

void DemoSite::add_handler(const std::string& path, PageHandler handler) {
  impl_->site.add_handler(path, std::move(handler));
}

std::vector<RecordedRequest> DemoSite::requests() const { return impl_->site.requests(); }

std::vector<RecordedRequest> DemoSite::requests_for(const std::string& path) const {
  std::vector<RecordedRequest> matching;
  for (auto& r : impl_->site.requests())
    if (r.target == path || path_of(r.target) == path) matching.push_back(std::move(r));
  return matching;
}

void DemoSite::set_delay(int ms) { impl_->site.set_delay(ms); }

void DemoSite::set_delay_for(const std::string& target, int ms) { impl_->site.set_delay_for(target, ms); }

void DemoSite::clear_requests() { impl_->site.clear_requests(); }

}  // namespace zephyra::demo
