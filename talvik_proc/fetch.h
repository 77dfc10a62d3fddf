// One-off blocking requests on the calling thread: a whole page, a whole file, a stream's size,
// and the size of a file on disk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>

#include "talvik_proc/tinetfile.h"

namespace zephyra {

// What a page fetch brought back. An error page's body is kept: a caller may still read it.
struct FetchedText {
  std::string content;  // byte for byte; empty when the address can't be opened
  long http_status = 0;  // 0 when no answer came
  // Why the page is of no use (it can't be reached, an HTTP error status); empty otherwise.
  std::string reason;
};

// GET of the address, whole; backslashes in the address become "/". An answer longer than
// `most_bytes` is read no further: its content is dropped and the reason says so.
FetchedText fetch_text(const std::string& address,
                       std::size_t most_bytes = std::numeric_limits<std::size_t>::max());

// GET of record.url into the file at record.path (read and dropped when the path is empty).
// The file is created even when the address can't be opened. False when the file can't be
// created or written, or the body ended by a transport error (cut, or past the page limit).
bool fetch_file(Tinetfile& record);

// GET of the address into a file already open for writing, from its current position. An address
// that can't be opened writes nothing. False when the file can't be written.
bool fetch_into(const std::string& address, files::OutputFile& file);

// Content-Length of the answer to a GET of the address, -1 when it can't be learned.
int64_t probe_size(const std::string& address);
// The same, with why the address could not be opened when the transport can tell (an untrusted
// certificate, a dead proxy); the failure is empty otherwise.
struct SizeProbe {
  int64_t size = -1;
  std::string failure;
};
SizeProbe probe_stream(const std::string& address);

// The answer's Content-Length as a number, -1 when it has none or it is not a number.
int64_t reported_size(const inet::Request& request);

// True size of a file, -1 when it is missing, not a regular file, or can't be opened for reading.
int64_t file_size(const std::string& path);

}  // namespace zephyra
