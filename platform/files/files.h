// Plain file access for the transfer engine: an output file written at a position, and the few
// whole-file operations around it. Paths are byte strings with "/" separators. Every call refuses
// an empty path and one that holds a zero byte: the system would act on the shorter name in front
// of it, a file that no name check looked at.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zephyra::files {

// An open file for writing; closed when destroyed. Every open below refuses a symbolic link
// (ELOOP), anything but a regular file (EINVAL; a FIFO or a device never holds the open) and a
// file of another user (EPERM): a name swapped for a link never makes the program write
// elsewhere.
class OutputFile {
 public:
  // Creates the file, or truncates it when it exists; nullptr when that fails.
  static std::unique_ptr<OutputFile> create(const std::string& path);
  // Creates a new file "<folder>/<prefix>XXXXXX" that did not exist before (exclusively), readable
  // and writable by its owner only; nullptr when that fails. `path` receives its name.
  static std::unique_ptr<OutputFile> create_unique(const std::string& folder, const std::string& prefix,
                                                   std::string& path);
  // Opens the file for appending, creating it readable and writable by its owner only when
  // missing; nullptr when that fails. Each write lands whole at the end, even when another
  // process appends to the same file.
  static std::unique_ptr<OutputFile> open_appending(const std::string& path);
  // Opens the file for reading and writing, creating it when missing but never truncating it,
  // and takes an exclusive advisory lock (flock) on it that lasts until the file is closed:
  // one writer per file across threads and programs. nullptr when that fails; `error` then
  // holds errno, EWOULDBLOCK when another open file holds the lock.
  static std::unique_ptr<OutputFile> open_locked(const std::string& path, int& error);
  // Opens the file for reading and writing, creating it readable and writable by its owner only
  // when missing, never truncating it; nullptr when that fails, and when another name shares the
  // file (EMLINK): the side files of a download are the program's own.
  static std::unique_ptr<OutputFile> open_read_write(const std::string& path);
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  int64_t size() const;  // -1 when it can't be measured
  bool seek(int64_t position);
  bool write_all(const char* data, std::size_t length);
  bool truncate_to_start();  // empties the file and writes from byte 0 again
  // Gives the disk blocks of `length` bytes at `offset` back, the size unchanged (they read as
  // zeros); false where the file system can't.
  bool release(int64_t offset, int64_t length);
  // Exactly `length` bytes from `position`, without moving the write position.
  bool read_at(int64_t position, char* out, std::size_t length) const;
  // Appends `length` bytes of `from`, read at `offset`, at this file's write position: in the
  // kernel (copy_file_range), through user space only where that is refused (EXDEV, ENOSYS,
  // EINVAL). False when fewer bytes could be read or written.
  bool append_from(const OutputFile& from, int64_t offset, int64_t length);
  int last_error() const { return error_; }  // errno of the last failed write, 0 before any
  // True while `path` names this very file (same device and inode): a folder removed, moved
  // away or replaced under a running write leaves the path naming another file or none.
  // `error`, when given, receives why not: ENOENT when the name is gone or names another file,
  // else the errno of the look-up (EACCES: the folder can no longer be searched).
  bool is_at(const std::string& path, int* error = nullptr) const;

 private:
  explicit OutputFile(int fd) : fd_(fd) {}
  int fd_;
  int error_ = 0;
};

// False for an empty path and for one that holds a zero byte.
bool is_usable_path(std::string_view path);

bool exists(const std::string& path);
bool is_directory(const std::string& path);
// True when this user may create and rename entries in the folder (access W_OK and X_OK); false
// when it is missing, not a folder, or on a read-only file system.
bool is_writable_folder(const std::string& path);
// True size of a file, -1 when it is missing or not a regular file.
int64_t size_of(const std::string& path);
// The same, and -1 too when the file can't be opened for reading.
int64_t readable_size_of(const std::string& path);
// Bytes this user may still write into the folder's file system; nullopt when unknown.
std::optional<int64_t> free_space(const std::string& folder);
bool remove(const std::string& path);
// What a path names, a symbolic link followed.
struct Status {
  int64_t size = 0;
  unsigned mode = 0;  // the permission bits (07777)
  bool is_directory = false;
};
// nullopt when the path names nothing or can't be looked up; `error`, when given, receives errno.
std::optional<Status> status(const std::string& path, int* error = nullptr);
// True when any entry holds the name: a dangling symbolic link too, which a new file would be
// created through. A name that can't be looked up counts as taken.
bool is_name_taken(const std::string& path);
// The calls below return false on failure and, when `error` is given, put errno there.
// Sets the permission bits (07777) of the file.
bool set_mode(const std::string& path, unsigned mode, int* error = nullptr);
// Creates one folder (its parent must exist) with `mode` less the umask; EEXIST when the name is
// taken, by a folder too.
bool create_directory(const std::string& path, unsigned mode = 0777, int* error = nullptr);
// Creates the folder and every missing folder above it, as `mkdir -p` does; true when the path is
// a folder afterwards (one that was there already too). ENOTDIR when a part of it is a file; on
// a failure the folders made before it stay.
bool create_directories(const std::string& path, unsigned mode = 0777, int* error = nullptr);
// Gives the file at `from` the second name `to` (a hard link); EEXIST when `to` is taken.
bool link(const std::string& from, const std::string& to, int* error = nullptr);
// Renames `from` to `to`, replacing a file that holds the name.
bool rename(const std::string& from, const std::string& to, int* error = nullptr);
// Renames `from` to `to` only while nothing holds the name `to`, checked in the same step as the
// rename (EEXIST otherwise), so a file made at that name meanwhile is never replaced.
bool rename_no_replace(const std::string& from, const std::string& to, int* error = nullptr);
// The path as it is reached: symbolic links and "." / ".." of its existing part resolved, the
// missing rest kept as written (lexically normalised). The path itself when it can't be resolved.
std::string resolved(const std::string& path);
// The names of the entries in the folder ("." and ".." left out); empty when it can't be read.
std::vector<std::string> names_in(const std::string& folder);
// Whole file, nullopt when it can't be read, is no regular file (a FIFO or a device would block
// or never end) or holds more than `max_size` bytes. Never throws but std::bad_alloc.
inline constexpr int64_t kReadAllLimit = int64_t{1} << 30;
std::optional<std::string> read_all(const std::string& path, int64_t max_size = kReadAllLimit);
// Writes under a temporary name beside the target and renames it into place, so a crash leaves
// either the old file or the new one, never a torn one.
bool write_atomically(const std::string& path, const std::string& content);

}  // namespace zephyra::files
