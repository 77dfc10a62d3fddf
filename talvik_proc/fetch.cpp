#include "talvik_proc/fetch.h"

#include <vector>

#include "platform/files/files.h"
#include "platform/program/self_path.h"
#include "talvik_proc/text.h"

namespace zephyra {

int64_t reported_size(const inet::Request& request) {
  // The platform hands the header over in a 32-byte buffer: longer texts don't fit.
  auto text = request.content_length();
  if (!text || text->size() > 31) return -1;
  return parse_decimal(*text).value_or(-1);
}

FetchedText fetch_text(const std::string& address, std::size_t most_bytes) {
  std::string url = address;
  replace_all(url, "\\", "/", false);
  inet::Service service(program_file_name());
  FetchedText fetched;
  std::string why;
  auto request = inet::Request::open(service, url, "Accept-Charset: utf-8",
                                     inet::kNoCacheWrite | inet::kPageFetch, &why);
  if (!request) {
    fetched.reason = why.empty() ? "the page can't be reached" : why;
    return fetched;
  }
  fetched.http_status = request->http_status();
  if (fetched.http_status >= 400)
    fetched.reason = "the page answered HTTP " + std::to_string(fetched.http_status);
  std::vector<char> buffer(inet::kReadChunk);
  while (std::size_t count = request->read(buffer.data(), buffer.size())) {
    if (count > most_bytes - fetched.content.size()) {
      fetched.content = std::string();
      fetched.reason = "the answer is larger than " +
                       (most_bytes >= (1u << 20) ? std::to_string(most_bytes >> 20) + " MiB"
                                                 : std::to_string(most_bytes) + " bytes");
      return fetched;
    }
    fetched.content.append(buffer.data(), count);
  }
  return fetched;
}

bool fetch_file(Tinetfile& record) {
  // This changes the caller's record, which keeps the rewritten address; the other fetches work on
  // a copy.
  replace_all(record.url, "\\", "/", false);
  inet::Service service(program_file_name());
  auto request = inet::Request::open(service, record.url, "", inet::kPageFetch);
  std::unique_ptr<files::OutputFile> file;
  if (!record.path.empty()) {
    file = files::OutputFile::create(record.path);
    if (!file) return false;
  }
  // Tested only after the file is made, so true can also mean that nothing was fetched.
  if (!request) return true;
  std::vector<char> buffer(inet::kReadChunk);
  // With no path the bytes are dropped, but reading them to the end still shows whether the body
  // came whole.
  while (std::size_t count = request->read(buffer.data(), buffer.size()))
    if (file && !file->write_all(buffer.data(), count)) return false;
  // A body cut short is no file: the caller must not take the part for the whole.
  return !request->failed();
}

bool fetch_into(const std::string& address, files::OutputFile& file) {
  std::string url = address;
  replace_all(url, "\\", "/", false);
  inet::Service service(program_file_name());
  auto request = inet::Request::open(service, url, "", inet::kNoFlags);
  if (!request) return true;
  std::vector<char> buffer(inet::kReadChunk);
  while (std::size_t count = request->read(buffer.data(), buffer.size()))
    if (!file.write_all(buffer.data(), count)) return false;
  return true;
}

SizeProbe probe_stream(const std::string& address) {
  inet::Service service("");
  SizeProbe probe;
  // Only the headers are asked for. If the open fails, the size stays -1 and the transport's
  // reason, if any, is in the failure.
  auto request = inet::Request::open(service, address, "", inet::kPageFetch | inet::kHeadersOnly, &probe.failure);
  if (request) probe.size = reported_size(*request);
  return probe;
}

int64_t probe_size(const std::string& address) { return probe_stream(address).size; }

int64_t file_size(const std::string& path) { return files::readable_size_of(path); }

}  // namespace zephyra
