// The fixed table of downloads. A slot holds a shared pointer, so an item removed while its
// worker runs lives on for that worker.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "talvik_proc/tinetfile.h"

namespace zephyra {

inline constexpr int kDownloadSlots = 10000;

// A file's path with its folder resolved: "dir", "dir/" and a symbolic link to it give one key.
std::string path_key(const std::string& dir, const std::string& name);

// duplicate_path: no free name was left (for a queued item) or the recorded path is in use (for
// a complete one).
// What the resolver knows of the chosen stream, kept on the item for the download history.
struct StreamFacts {
  std::string type;
  std::string quality;
};

// What an item of another site carries beside the table's fields.
struct ItemSource {
  // A stream of parts or a file of which only the audio is kept; null: a plain download.
  std::shared_ptr<const PartPlan> plan;
  // The address of another site it was asked by, which the stored queue holds in place of the
  // id; empty for the site's videos.
  std::string address;
  // A live plan's playlist read again (Tinetfile::reload_live_parts); empty otherwise.
  std::function<LiveReading()> reload_live_parts;
};

enum class AddResult { added, duplicate_url, duplicate_path, table_full };
// Whether a queued item may share its stream's address with an item in the table (a download
// again); never its path.
enum class SameStream { refused, allowed };

class DownloadTable {
 public:
  // Told of every item added, on the adding thread with the table locked: quick, and it must not
  // use the table.
  using AddedListener = std::function<void(const std::shared_ptr<Tinetfile>&)>;

  DownloadTable() = default;
  explicit DownloadTable(AddedListener added) : added_(std::move(added)) {}

  // Appends one item: queued when `url` is given, complete (from a sidecar file) when it is empty.
  // `size` is the recorded size of a finished item, or the probed size of a queued one (0 when
  // unknown).
  // A complete item keeps the name it was saved under. A queued one gets the first free name of
  // "title.ext", "title (2).ext"...: free is a name no other item uses and no file in `dir`
  // holds, except `own_name`, the name the video's own sidecar records for its partial file,
  // which is taken again when it is one of those names and no other item uses it.
  AddResult add_download(const std::string& url, const std::string& dir, const std::string& title,
                         const std::string& ext, const std::string& id, int64_t size,
                         const std::string& own_name = {}, const StreamFacts& stream = {},
                         SameStream same_stream = SameStream::refused,
                         const ItemSource& source = {});

  int download_count() const;
  // Raised by every append, removal and move: a reader that saw the same value has seen this table.
  uint64_t version() const { return version_.load(); }
  // Raised by every removal and move, not by appends: a reader that saw the same value and n
  // items has the table's first n items in their places, whatever was appended since.
  uint64_t reshapes() const { return reshapes_.load(); }
  // The item at a position, nullptr outside the used slots.
  std::shared_ptr<Tinetfile> at(int position) const;
  std::vector<std::shared_ptr<Tinetfile>> snapshot() const;
  // The items appended after a reader's first `seen` items, when the table is not reshaped since
  // reshapes() read `reshapes`; nullopt when it is (or holds fewer items).
  std::optional<std::vector<std::shared_ptr<Tinetfile>>> appended_since(int seen, uint64_t reshapes) const;
  // Moves every later item down one place.
  bool remove(int position);
  // Puts the item at `from` at position `to`, the items between moving one place towards
  // `from`; the indexes hold items, not places, so they stay. False when either lies outside
  // the used slots. Raises version() when anything moved.
  bool move(int from, int to);
  // Position of an item, -1 when it is no longer in the table.
  int position_of(const Tinetfile* item) const;

  // Calls fn(item's shared pointer) for every used slot, in order, with the table locked; fn
  // returns false to stop. A reader copies only the items it keeps.
  template <class Fn>
  void walk_items(Fn&& fn) const {
    std::lock_guard lock(mutex_);
    for (int i = 0; i < count_; ++i)
      if (!fn(slots_[static_cast<std::size_t>(i)])) return;
  }
  // Calls fn(position, item) for every used slot with the table locked; fn returns false to stop.
  template <class Fn>
  void walk(Fn&& fn) const {
    std::lock_guard lock(mutex_);
    for (int i = 0; i < count_; ++i)
      if (!fn(i, *slots_[static_cast<std::size_t>(i)])) return;
  }

 private:
  bool uses_path(const std::string& key) const;  // by path_key; mutex_ held
  // The first free name for a queued item in `dir` (resolved: `folder`), empty when none is
  // left; mutex_ held.
  std::string free_name(const std::string& dir, const std::string& folder, const std::string& title,
                        const std::string& ext, const std::string& own_name) const;

  // Drops a leaving item from the indexes; mutex_ held.
  void forget(const Tinetfile& item);

  mutable std::mutex mutex_;  // guards slots_, count_, urls_ and path_keys_
  std::array<std::shared_ptr<Tinetfile>, kDownloadSlots> slots_;
  int count_ = 0;
  // The items' stream addresses (with how many items share each) and path keys, so an addition
  // checks them at once rather than walking every slot: a listing of thousands would cost the
  // square of its length.
  std::unordered_map<std::string, int> urls_;
  std::unordered_set<std::string> path_keys_;
  std::atomic<uint64_t> version_{0};  // written under mutex_, read without it
  std::atomic<uint64_t> reshapes_{0};  // written under mutex_, read without it
  const AddedListener added_;         // fixed at construction
};

}  // namespace zephyra
