#include "talvik_proc/parts_run_class.h"

#include <atomic>
#include <cerrno>
#include <system_error>

#include "platform/files/files.h"
#include "platform/log/log.h"
#include "platform/media/media_join.h"
#include "talvik_proc/part_names.h"
#include "talvik_proc/side_files.h"

namespace zephyra::parts {

// A track as one local file: its only part as it is, else its parts laid end to end. No track
// of these pieces: no input.
Failure Run::lay_track(int track, const std::vector<Piece>& pieces, const std::vector<int64_t>& bytes,
                            std::vector<std::string>& inputs) {
  std::vector<std::string> parts;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    if (pieces[i].track != track) continue;
    parts.push_back(part_file_path(item_.path, track, pieces[i].index));
    // A part changed on disk since it was whole is fetched again by the next run, which
    // measures each against the sidecar.
    if (files::size_of(parts.back()) != bytes[i]) return {.kind = FailureKind::file_changed};
  }
  if (parts.empty()) return {};
  if (parts.size() == 1) {
    inputs.push_back(parts.front());
    return {};
  }
  const std::string laid = track_file_path(item_.path, track);
  std::unique_ptr<files::OutputFile> out;
  int error = 0;
  bool ok = guarded([&] {
    out = files::OutputFile::create(laid);
    error = errno;
    return out != nullptr;
  });
  for (std::size_t i = 0; ok && i < parts.size(); ++i) {
    const auto in = files::OutputFile::open_read_write(parts[i]);
    ok = in && guarded([&] {
      if (out->append_from(*in, 0, in->size())) return true;
      error = out->last_error();
      return false;
    });
  }
  if (!ok) return file_failure(error == 0 ? EIO : error);
  inputs.push_back(laid);
  return {};
}

// The parts' files and the sidecar's lines of them go once the joined file is whole: the
// sidecar first, so a kill between never leaves it naming parts that are gone.
void Run::forget_parts() {
  guarded([&] {
    SidecarInfo info{files::size_of(item_.path), item_.path, item_.name, extension_of(item_.path), {}, {}, {}};
    return write_sidecar(sidecar_, info) && remove_side_files(item_.path);
  });
}

Run::Joined Run::join_first(std::size_t count) {
  std::vector<Piece> pieces;
  std::vector<int64_t> bytes;
  {
    std::lock_guard lock(mutex_);
    pieces.assign(pieces_.begin(), pieces_.begin() + static_cast<std::ptrdiff_t>(count));
    bytes.assign(bytes_.begin(), bytes_.begin() + static_cast<std::ptrdiff_t>(count));
  }
  std::vector<std::string> inputs;
  Joined result;
  for (std::size_t t = 0; t < plan_.tracks.size() && result.failure.kind == FailureKind::none; ++t)
    result.failure = lay_track(static_cast<int>(t), pieces, bytes, inputs);
  if (result.failure.kind == FailureKind::none) {
    media::JoinRequest request{inputs, item_.path, plan_.title, plan_.audio_only};
    std::atomic<bool> stop{false};
    media::JoinResult joined;
    // The join runs on a thread of its own, so the run's thread sees a stop and ends it soon.
    std::mutex over_mutex;
    std::condition_variable over_changed;
    bool over = false;  // over_mutex
    std::thread joining;
    try {
      joining = std::thread([&] {
        joined = media::join_media(request, &stop);
        std::lock_guard lock(over_mutex);
        over = true;
        over_changed.notify_all();
      });
    } catch (const std::system_error&) {
      log::swallowed(kWhere);
      joined = media::join_media(request, &stop);  // no thread: a stop waits for the join
    }
    if (joining.joinable()) {
      for (;;) {
        {
          std::unique_lock lock(over_mutex);
          if (over_changed.wait_for(lock, kLook, [&] { return over; })) break;
        }
        if (is_request(item_.status.load()) || !owns()) stop = true;
      }
      joining.join();
    }
    if (!joined.ok) result.failure = {.kind = FailureKind::join_failed, .detail = joined.reason};
  }
  guarded([&] {
    for (std::size_t t = 0; t < plan_.tracks.size(); ++t) files::remove(track_file_path(item_.path, static_cast<int>(t)));
    return true;
  });
  if (is_request(item_.status.load()) || !owns()) {
    result.end = Joined::End::stopped;
    return result;
  }
  result.end = result.failure.kind == FailureKind::none ? Joined::End::whole : Joined::End::failed;
  return result;
}

void Run::join() {
  std::size_t count;
  {
    std::lock_guard lock(mutex_);
    count = pieces_.size();
  }
  const Joined joined = join_first(count);
  if (joined.end == Joined::End::stopped) {
    const Status seen = item_.status.load();
    if (is_request(seen) && owns()) honour(seen);
    return;
  }
  if (joined.end == Joined::End::failed) return end(Status::incomplete, joined.failure);
  const int64_t size = files::size_of(item_.path);
  forget_parts();
  {
    std::lock_guard l(item_.io_mutex);
    if (item_.active_run != id_) return;
    item_.total = size;
    item_.received = size;
    item_.in_file = size;
  }
  end(Status::complete_new);
}

}  // namespace zephyra::parts
