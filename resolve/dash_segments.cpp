/*
 * Turns one Representation's description into a flat list of parts with address, byte range and
 * sequence number. SegmentReader takes a segment list, a template with a timeline, a template with
 * a fixed duration, or the base address as one file. Parts gather in out_, which is moved out at
 * the end, so a reader serves one read. Failures either go through refuse, which returns a fresh
 * result, or return out_ with its reason set and the parts gathered so far; a filled reason, not
 * an empty track, therefore marks a failure.
 */
#include "resolve/dash_segments.h"

#include <cmath>
#include <optional>

#include "resolve/dash_template.h"
#include "resolve/source_bounds.h"
#include "resolve/url_join.h"
#include "resolve/xml_tree.h"
#include "text/numbers.h"
#include "text/trim.h"

namespace zephyra {
namespace {

const std::string kTooMany =
    "the manifest lists more than " + std::to_string(kMaxTrackParts) + " segments in a track";

std::optional<int64_t> number_of(std::string_view text) { return parse_decimal(trim(text)); }

// "first-last", both bytes included.
bool read_range(const std::optional<std::string>& text, MediaPart& part) {
  // No range is not an error: the part keeps its default offset and length.
  if (!text) return true;
  const std::string_view range = *text;
  const std::size_t dash = range.find('-');
  if (dash == std::string_view::npos) return false;
  const std::optional<int64_t> first = number_of(range.substr(0, dash));
  const std::optional<int64_t> last = number_of(range.substr(dash + 1));
  // "0-99" gives offset 0 and length 100. INT64_MAX is refused as the last byte because the + 1
  // below would overflow for a range from 0.
  if (!first || !last || *first < 0 || *last < *first || *last == INT64_MAX) return false;
  part.offset = *first;
  part.length = *last - *first + 1;
  return true;
}

class SegmentReader {
 public:
  // Keeps a reference, so the levels must outlive the reader.
  explicit SegmentReader(const DashLevels& levels) : levels_(levels) {}

  DashTrackRead read() {
    if (const xmlNode* list = innermost("SegmentList")) return from_list(list);
    if (innermost("SegmentTemplate")) return from_template();
    // A SegmentBase resource, or a bare BaseURL, is itself a whole file.
    MediaPart whole;
    whole.url = levels_.base_url;
    if (!is_web_address(whole.url)) return refuse("a representation's address is not http(s)");
    out_.track.parts.push_back(std::move(whole));
    return std::move(out_);
  }

 private:
  DashTrackRead refuse(std::string reason) {
    DashTrackRead refused;
    refused.reason = std::move(reason);
    return refused;
  }

  // Searches from the Representation outwards and returns one level's element whole, without
  // merging in attributes of outer levels.
  const xmlNode* innermost(std::string_view name) const {
    for (auto node = levels_.nodes.rbegin(); node != levels_.nodes.rend(); ++node)
      if (const xmlNode* found = xml_child(*node, name)) return found;
    return nullptr;
  }

  // An attribute of SegmentTemplate at the most specific level that sets it.
  std::optional<std::string> template_attribute(const char* name) const {
    // Each attribute is looked up on its own, so a timescale set on the Period combines with a
    // media address set on the Representation.
    for (auto node = levels_.nodes.rbegin(); node != levels_.nodes.rend(); ++node)
      if (std::optional<std::string> value = xml_attribute(xml_child(*node, "SegmentTemplate"), name))
        return value;
    return std::nullopt;
  }

  // A missing and an unreadable number both give nullopt, so a caller's default covers both.
  std::optional<int64_t> template_number(const char* name) const {
    const std::optional<std::string> text = template_attribute(name);
    return text ? number_of(*text) : std::nullopt;
  }

  const xmlNode* innermost_timeline() const {
    for (auto node = levels_.nodes.rbegin(); node != levels_.nodes.rend(); ++node)
      if (const xmlNode* timeline = xml_child(xml_child(*node, "SegmentTemplate"), "SegmentTimeline"))
        return timeline;
    return nullptr;
  }

  // Checked after joining, since a relative address gets its scheme only from the base. On false
  // the reason is already in out_, and callers return out_ as it is.
  bool address(const std::string& relative, MediaPart& part) {
    part.url = join_url(levels_.base_url, relative);
    if (is_web_address(part.url)) return true;
    out_.reason = "a segment's address is not http(s)";
    return false;
  }

  DashTrackRead from_list(const xmlNode* list) {
    if (const xmlNode* init = xml_child(list, "Initialization")) {
      MediaPart part;
      // Without a sourceURL an empty reference is joined, which leaves the address to the base
      // URL; the range then picks the bytes.
      if (!address(xml_attribute(init, "sourceURL").value_or(""), part)) return std::move(out_);
      if (!read_range(xml_attribute(init, "range"), part))
        return refuse("an initialization range is not readable");
      out_.track.init = std::move(part);
    }
    int64_t number = xml_number(list, "startNumber").value_or(1);
    for (const xmlNode* child = list->children; child; child = child->next) {
      if (!xml_named(child, "SegmentURL")) continue;
      // Tested before the part is added, so a track of exactly kMaxTrackParts segments still
      // passes.
      if (static_cast<int64_t>(out_.track.parts.size()) >= kMaxTrackParts) return refuse(kTooMany);
      MediaPart part;
      if (!address(xml_attribute(child, "media").value_or(""), part)) return std::move(out_);
      if (!read_range(xml_attribute(child, "mediaRange"), part))
        return refuse("a segment's range is not readable");
      part.sequence = number++;
      out_.track.parts.push_back(std::move(part));
    }
    if (out_.track.parts.empty()) return refuse("a SegmentList lists no segments");
    return std::move(out_);
  }

  // Adds one segment, or sets out_.reason and returns false; the caller must then stop and return
  // out_.
  bool add_templated(const std::string& media, int64_t number, int64_t time) {
    if (static_cast<int64_t>(out_.track.parts.size()) >= kMaxTrackParts) {
      out_.reason = kTooMany;
      return false;
    }
    const std::optional<std::string> filled = fill_dash_template(
        media, {levels_.representation_id, levels_.bandwidth, number, time});
    if (!filled) {
      out_.reason = "a segment template is not readable: " + media.substr(0, 200);
      return false;
    }
    MediaPart part;
    if (!address(*filled, part)) return false;
    part.sequence = number;
    out_.track.parts.push_back(std::move(part));
    return true;
  }

  DashTrackRead from_template() {
    const std::optional<std::string> media = template_attribute("media");
    if (!media || media->empty()) return refuse("a segment template has no media address");
    if (const std::optional<std::string> init = template_attribute("initialization")) {
      // An init segment has no number or time of its own, so both are filled in as 0.
      const std::optional<std::string> filled =
          fill_dash_template(*init, {levels_.representation_id, levels_.bandwidth, 0, 0});
      if (!filled) return refuse("an initialization template is not readable");
      MediaPart part;
      if (!address(*filled, part)) return std::move(out_);
      out_.track.init = std::move(part);
    }
    const int64_t start_number = template_number("startNumber").value_or(1);
    const int64_t timescale = template_number("timescale").value_or(1);
    if (timescale <= 0) return refuse("a segment template's timescale is not positive");
    // The upper bound leaves room to count up from the start number without overflow.
    if (start_number < 0 || start_number > INT64_MAX / 2)
      return refuse("a segment template's start number is out of range");
    // A timeline takes precedence: the duration attribute isn't read when there is one.
    if (const xmlNode* timeline = innermost_timeline())
      return from_timeline(timeline, *media, start_number, timescale);
    const std::optional<int64_t> duration = template_number("duration");
    if (!duration || *duration <= 0) return refuse("a segment template has no segment duration");
    if (levels_.period_seconds < 0) return refuse("the manifest gives no duration");
    // A 61 s period at timescale 1000 with duration 4000 gives 15.25, so 16 segments, the last one
    // short. The tiny subtraction keeps a rounding error just above a whole number from adding a
    // segment past the end.
    const double count =
        std::ceil(levels_.period_seconds * static_cast<double>(timescale) / static_cast<double>(*duration) - 1e-9);
    // Negated so that NaN, which fails every comparison, is refused too, before the cast to an
    // integer.
    if (!(count <= static_cast<double>(kMaxTrackParts))) return refuse(kTooMany);
    for (int64_t index = 0; index < static_cast<int64_t>(count); ++index)
      if (!add_templated(*media, start_number + index, index * *duration)) return std::move(out_);
    if (out_.track.parts.empty()) return refuse("the manifest lists no segments");
    return std::move(out_);
  }

  // Each entry stands for a run of equal segments: t=0, d=100, r=2 gives the times 0, 100 and 200,
  // and a next entry without t goes on at 300. Numbers run on across entries, even where t leaves
  // a gap.
  DashTrackRead from_timeline(const xmlNode* timeline, const std::string& media,
                              int64_t start_number, int64_t timescale) {
    const std::vector<const xmlNode*> entries = xml_children(timeline, "S");
    const int64_t offset = template_number("presentationTimeOffset").value_or(0);
    int64_t time = 0;
    int64_t number = start_number;
    for (std::size_t index = 0; index < entries.size(); ++index) {
      const xmlNode* entry = entries[index];
      time = xml_number(entry, "t").value_or(time);
      const std::optional<int64_t> duration = xml_number(entry, "d");
      const int64_t repeat = xml_number(entry, "r").value_or(0);
      if (!duration || *duration <= 0 || time < 0)
        return refuse("a segment timeline entry has no duration");
      // Comes before the + 1, which could otherwise overflow.
      if (repeat >= kMaxTrackParts) return refuse(kTooMany);
      int64_t count = repeat + 1;
      if (repeat < 0) {
        // Up to the next entry's start, or the period's end.
        std::optional<int64_t> end;
        if (index + 1 < entries.size()) end = xml_number(entries[index + 1], "t");
        // Segment times count from the presentation time offset, not from the period's start:
        // offset 9000 and a 10 s period at timescale 1000 end at 19000. An end of 9e18 or more may
        // not fit int64_t, so it stays unset and the entry is refused.
        if (!end && levels_.period_seconds >= 0) {
          const double period_end = static_cast<double>(offset) +
                                    levels_.period_seconds * static_cast<double>(timescale);
          if (period_end < 9e18) end = static_cast<int64_t>(std::llround(period_end));
        }
        if (!end) return refuse("a repeated timeline entry has no end");
        // With time 0, duration 100 and an end of 450, the count is 4 plus 1 for the remainder. An
        // end at or before time gives 0, and the entry adds nothing.
        const int64_t span = *end > time ? *end - time : 0;
        count = span / *duration + (span % *duration != 0 ? 1 : 0);
      }
      // Compared with the room left before any part of the run is added.
      if (count > kMaxTrackParts - static_cast<int64_t>(out_.track.parts.size()))
        return refuse(kTooMany);
      for (int64_t step = 0; step < count; ++step) {
        if (!add_templated(media, number, time)) return std::move(out_);
        // Also tested after a run's last segment, because time carries over to the next entry.
        if (time > INT64_MAX - *duration) return refuse("a segment timeline runs out of range");
        time += *duration;
        ++number;
      }
    }
    if (out_.track.parts.empty()) return refuse("the segment timeline lists no segments");
    return std::move(out_);
  }

  const DashLevels& levels_;
  DashTrackRead out_;
};

}  // namespace

DashTrackRead read_dash_segments(const DashLevels& levels) { return SegmentReader(levels).read(); }

}  // namespace zephyra
