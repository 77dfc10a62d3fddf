// A local stand-in of the video site for tests, benchmarks and the demo: stream files of
// deterministic bytes with the behaviours a real server shows (ranges honoured or ignored, no
// Content-Length, 416, redirects, error pages, slow drips, cut connections), and a record of
// every request it saw.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace zephyra::demo {

// Byte `offset` of the stream with this seed; streams are generated, never stored, so a
// multi-GiB stream costs no memory. A negative offset throws std::invalid_argument.
unsigned char stream_byte(uint32_t seed, int64_t offset);
// `length` bytes of the stream from `offset` on.
std::string stream_bytes(uint32_t seed, int64_t offset, int64_t length);
// The same bytes written into `out`, for checking large downloads without a copy per block.
void fill_stream_bytes(uint32_t seed, int64_t offset, char* out, std::size_t length);

struct StreamOptions {
  uint32_t seed = 1;
  bool content_length = true;     // false: the body is sent chunked, without Content-Length
  bool honour_range = true;       // false: a Range header is ignored and the whole body sent (200)
  int64_t cut_after = -1;         // >= 0: the connection is cut after this many body bytes
  // > 0: the body trickles at about this rate, each answer (each connection) on its own, as a
  // server that holds every connection to a rate does.
  int64_t drip_bytes_per_second = 0;
  // > 0: every answer of the stream together trickles at about this rate, as a server that
  // shares one rate among all connections does.
  int64_t shared_drip_bytes_per_second = 0;
  // > 0: each answer sends this many bytes at once, then waits `burst_every` before each further
  // such burst, as nginx's limit_rate does.
  int64_t burst_bytes = 0;
  std::chrono::milliseconds burst_every{500};
  int status = 200;               // not 200: answers this status with a short error-page body
  // Validators sent with every answer when not empty. A Range with an If-Range that names
  // neither is answered with the whole body (200), as a server whose resource changed does.
  std::string etag;
  std::string last_modified;
  // true: If-Range is not looked at, so a range is served from whatever version is current,
  // as some caches and CDNs do.
  bool ignore_if_range = false;
  // > 0: only this many answers carry the cut and the error status above, after the first
  // `whole_answers_first` ones; all others are whole ("cut once", "500 once": a fault that a
  // retry gets past; a size probe may take a whole answer first). 0: every answer does.
  int faulty_answers = 0;
  int whole_answers_first = 0;
  // Not empty: the faulty answers above are this page instead (200, text/html), as a link that
  // expired answers.
  std::string fault_page;
  // A 206 starts this many bytes after the first byte asked for (its Content-Range says so),
  // or at byte 0 with `part_from_start`: servers that get ranges wrong.
  int64_t part_shift = 0;
  bool part_from_start = false;
  // The body goes on for this many bytes past the stream's size (chunked, or without length).
  int64_t extra_bytes = 0;
  // Not null: the stream's bytes are these (a real media file's, add_file), not the seed's.
  std::shared_ptr<const std::string> content;
  std::string content_type = "video/mp4";
};

// One answer of a stream route, with its place among the site's other stream answers: `began`
// and `finished` number the moments its body began (before a byte of it went out) and its
// last byte went out (or it ended short), in one count over the whole site, so a test can tell
// which answers overlapped and which followed one another, whatever the clock says.
struct StreamAnswer {
  std::string path;
  std::string agent;   // the request's User-Agent: tells a transfer from a size probe
  int64_t first = 0;   // the stream's byte the body began with
  int64_t bytes = 0;   // body bytes handed to the socket
  bool whole = false;  // every byte the answer announced went out
  uint64_t began = 0;
  uint64_t finished = 0;
  std::chrono::steady_clock::time_point began_at;
  std::chrono::steady_clock::time_point finished_at;
};

struct RecordedRequest {
  std::string method;
  std::string target;  // path with its query
  std::multimap<std::string, std::string> headers;  // names as sent
  // First value of a header, compared without regard to case; empty when absent.
  std::string header(const std::string& name) const;
};

// An answer built at request time.
struct PageAnswer {
  std::string body;
  int status = 200;
  std::string content_type = "text/html; charset=utf-8";
};
// Gets the request's target as sent (path with its query, still percent-encoded). Runs on the
// site's worker threads, several at once.
using PageHandler = std::function<PageAnswer(const std::string& target)>;

class DemoSite {
 public:
  DemoSite();
  ~DemoSite();  // stops the server and waits for its threads
  DemoSite(const DemoSite&) = delete;
  DemoSite& operator=(const DemoSite&) = delete;

  // Listens on 127.0.0.1 at `port` (0: any free port) and serves on a background thread.
  // Returns false when it can't listen or is already serving. Can be started again after stop();
  // routes and the record of requests are kept.
  bool start(int port = 0);
  void stop();
  int port() const;
  std::string base_url() const;  // "http://127.0.0.1:PORT"

  // Routes may be added before or after start(); `path` is matched exactly (query included when
  // it holds one, else the path alone).
  void add_stream(const std::string& path, int64_t size, StreamOptions options = {});
  // A stream route whose bytes are the file's at `file` (read once, now), with every behaviour
  // of a stream; false when the file can't be read.
  bool add_file(const std::string& path, const std::string& file, StreamOptions options = {});
  void add_page(const std::string& path, std::string body, int status = 200,
                std::string content_type = "text/html; charset=utf-8");
  void add_redirect(const std::string& path, const std::string& location, int status = 302);
  // Answers what no route above holds, for pages that depend on the query or the port: `path`
  // "/watch" answers that path with any query; a `path` ending in "/" answers every path under
  // it. The longest match wins.
  void add_handler(const std::string& path, PageHandler handler);

  // Holds every answer `ms` milliseconds before its headers, as a distant server's round trip
  // would (0: at once). A delay set for a target (path with query, else path alone) replaces it
  // for the answers to that target. A stop ends the waits at once.
  void set_delay(int ms);
  void set_delay_for(const std::string& target, int ms);

  // Body bytes the stream at `path` has handed to its sockets so far, over every answer.
  int64_t body_bytes_sent(const std::string& path) const;
  // Answers of the stream at `path` whose body is over (sent whole, cut, or the client gone).
  int stream_answers_ended(const std::string& path) const;
  // The most answers of the stream at `path` that were being sent at once: its connections.
  int most_answers_at_once(const std::string& path) const;
  // Bytes (headers and bodies) the clients' sides acknowledged, over every connection closed so
  // far: what really reached them, whatever the site wrote into its send buffers.
  int64_t bytes_acked() const;
  int connections_closed() const;

  // Every stream answer over so far, in the order they finished; size probes that read headers
  // only are among them, never whole.
  std::vector<StreamAnswer> stream_answers() const;

  std::vector<RecordedRequest> requests() const;
  std::vector<RecordedRequest> requests_for(const std::string& path) const;
  void clear_requests();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace zephyra::demo
