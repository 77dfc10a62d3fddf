/*
 * Reads playlist text in two passes: the first only finds out whether its tags are those of a
 * master or a media playlist, the second hands each line to the reader for that kind. Both readers
 * keep state between lines, since a tag describes the address lines after it, so lines must arrive
 * in file order. They write straight into the result. A refusal sets its reason and returns false,
 * which stops the walk, and the half-filled result is then replaced by one holding only the
 * reason.
 */
#include "resolve/hls_playlist.h"

#include <charconv>
#include <optional>

#include "resolve/hls_attributes.h"
#include "resolve/source_bounds.h"
#include "resolve/url_join.h"
#include "text/hex.h"
#include "text/numbers.h"
#include "text/trim.h"

namespace zephyra {
namespace {

// A missing offset is not zero: for a segment it means "go on where the previous range ended", for
// an initialization section the start of the file.
struct ByteRange {
  int64_t length = -1;
  std::optional<int64_t> offset;
};

std::optional<int64_t> plain_number(std::string_view text) {
  text = trim(text);
  int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be one number: "12a", "-1", an empty text and a value past int64_t all
  // give nullopt.
  if (error != std::errc() || end != text.data() + text.size() || value < 0) return std::nullopt;
  return value;
}

// "n[@o]"
std::optional<ByteRange> byte_range(std::string_view text) {
  ByteRange range;
  const std::size_t at = text.find('@');
  // Without an "@", `at` is npos and substr takes the whole text. "500@1000" reads as length 500,
  // offset 1000.
  const std::optional<int64_t> length = plain_number(text.substr(0, at));
  if (!length || *length <= 0) return std::nullopt;
  range.length = *length;
  if (at != std::string_view::npos) {
    range.offset = plain_number(text.substr(at + 1));
    // Holds a written offset low enough that offset plus length still fits in int64_t, as
    // segment() adds the two.
    if (!range.offset || *range.offset > INT64_MAX - *length) return std::nullopt;
  }
  return range;
}

// Reads the number before the first comma. Unreadable, negative, NaN or huge values become 0 and
// do not refuse the playlist.
double seconds_of(std::string_view text) {
  text = trim(text.substr(0, text.find(',')));
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && value >= 0 && value < 1e9 ? value : 0;
}

struct Key {
  std::string url;  // empty: in the clear
  std::string iv;
};

// Carries what the tags have said so far to the segments that follow. A key holds until the next
// key tag, a byte range serves one segment, and the sequence number grows by one with each
// segment. The address is only viewed and the result only referenced, so both must outlive the
// reader.
class MediaReader {
 public:
  MediaReader(std::string_view address, HlsPlaylist& out) : address_(address), out_(out) {}

  // False once the playlist is refused (out_.reason says why).
  bool tag(std::string_view name, std::string_view value) {
    // Tags not named in this chain, #EXTINF among them, fall through to the final return and
    // change nothing.
    if (name == "#EXT-X-TARGETDURATION") {
      out_.target_seconds = seconds_of(value);
    } else if (name == "#EXT-X-MEDIA-SEQUENCE") {
      const std::optional<int64_t> number = plain_number(value);
      if (!number) return refuse("the playlist's media sequence is not a number");
      sequence_ = *number;
    } else if (name == "#EXT-X-BYTERANGE") {
      range_ = byte_range(value);
      if (!range_) return refuse("a segment's byte range is not readable");
    } else if (name == "#EXT-X-KEY") {
      return key(HlsAttributes(value));
    } else if (name == "#EXT-X-MAP") {
      return map(HlsAttributes(value));
    } else if (name == "#EXT-X-ENDLIST") {
      out_.ended = true;
    }
    return true;
  }

  bool segment(std::string_view uri) {
    // Checked before the part is built, so the list never grows past the limit.
    if (static_cast<int64_t>(out_.track.parts.size()) >= kMaxTrackParts)
      return refuse("the playlist lists more than " + std::to_string(kMaxTrackParts) +
                    " segments");
    MediaPart part;
    if (!address(uri, part.url)) return false;
    if (range_) {
      // With "100@0" and then "50" on the same address, the second segment gets offset 100 and the
      // remembered end becomes 150.
      if (!range_->offset) {
        // Implied: right after the previous segment's range of the same resource.
        if (!previous_end_ || previous_url_ != part.url)
          return refuse("a segment's byte range has no offset and follows no range of its file");
        range_->offset = *previous_end_;
      }
      part.offset = *range_->offset;
      part.length = range_->length;
      previous_end_ = part.offset + part.length;
      previous_url_ = part.url;
    } else {
      // A segment without a range breaks the chain, so a later range with no offset has nothing to
      // follow and is refused.
      previous_end_.reset();
    }
    // The range belonged to this segment alone; kept, it would also cut the next one.
    range_.reset();
    part.key_url = key_.url;
    part.iv = key_.iv;
    part.sequence = sequence_;
    // Stops at the largest value, because overflowing a signed integer is undefined.
    if (sequence_ < INT64_MAX) ++sequence_;
    out_.track.parts.push_back(std::move(part));
    return true;
  }

 private:
  bool refuse(std::string reason) {
    out_.reason = std::move(reason);
    return false;
  }

  bool address(std::string_view uri, std::string& url) {
    // Resolves against the playlist's address first, so the scheme check sees the absolute
    // address. The refusal quotes at most 200 bytes of what was listed.
    url = join_url(address_, uri);
    if (!is_web_address(url)) return refuse("an address in the playlist is not http(s): " +
                                            std::string(uri.substr(0, 200)));
    return true;
  }

  // Sets the key for the segments and initialization sections after it. Only NONE and AES-128 with
  // the "identity" key format pass; anything else refuses the whole playlist, since its segments
  // could not be decrypted.
  bool key(const HlsAttributes& attributes) {
    const std::string method = attributes.get("METHOD").value_or("");
    if (method == "NONE") {
      key_ = {};
      return true;
    }
    if (method.starts_with("SAMPLE-AES"))
      return refuse("the stream is encrypted with " + method + ", which is not supported");
    if (method != "AES-128")
      return refuse("the stream is encrypted with an unknown method \"" + method.substr(0, 40) +
                    "\"");
    const std::string format = attributes.get("KEYFORMAT").value_or("identity");
    if (format != "identity")
      return refuse("the stream's key is kept by a DRM system, which is not supported");
    const std::optional<std::string> uri = attributes.get("URI");
    if (!uri || uri->empty()) return refuse("an AES-128 key has no address");
    // Built aside and moved into key_ once every check has passed. A fresh Key also keeps an
    // earlier IV from carrying over: without an IV attribute, iv stays empty.
    Key next;
    if (!address(*uri, next.url)) return false;
    if (const std::optional<std::string> iv = attributes.get("IV")) {
      std::string_view digits = *iv;
      if (digits.starts_with("0x") || digits.starts_with("0X")) digits.remove_prefix(2);
      const std::optional<std::string> bytes = from_hex(digits);
      // Two hex digits make a byte, so 16 bytes take exactly 32 digits after the optional 0x.
      if (!bytes || bytes->size() != 16) return refuse("an AES-128 key's IV is not 16 bytes in hex");
      next.iv = *bytes;
    }
    key_ = std::move(next);
    return true;
  }

  bool map(const HlsAttributes& attributes) {
    const std::optional<std::string> uri = attributes.get("URI");
    if (!uri || uri->empty()) return refuse("an initialization section has no address");
    MediaPart init;
    if (!address(*uri, init.url)) return false;
    if (const std::optional<std::string> text = attributes.get("BYTERANGE")) {
      const std::optional<ByteRange> range = byte_range(*text);
      if (!range) return refuse("an initialization section's byte range is not readable");
      // No offset means the start of the file here, unlike in a segment, where it continues the
      // previous range.
      init.offset = range->offset.value_or(0);
      init.length = range->length;
    }
    // Takes the key in force at this line, so a key tag placed after the map does not apply to it.
    init.key_url = key_.url;
    init.iv = key_.iv;
    // One file is made of the track: a second, different init would need a second file.
    if (out_.track.init && *out_.track.init != init)
      return refuse("the playlist changes its initialization section midway, which is not "
                    "supported");
    out_.track.init = std::move(init);
    return true;
  }

  std::string_view address_;
  HlsPlaylist& out_;
  int64_t sequence_ = 0;
  std::optional<ByteRange> range_;  // for the next segment
  std::optional<int64_t> previous_end_;
  std::string previous_url_;
  Key key_;
};

// Pairs each stream tag with the address line after it and collects audio renditions. An entry
// whose address is not http(s) is left out without refusing the playlist, as the others may still
// serve.
class MasterReader {
 public:
  MasterReader(std::string_view address, HlsPlaylist& out) : address_(address), out_(out) {}

  bool stream_inf(std::string_view value) {
    const HlsAttributes attributes(value);
    // A new stream tag replaces one still waiting for its address. Missing attributes become empty
    // text, and an unreadable bandwidth becomes 0.
    pending_ = HlsVariant{};
    pending_->bandwidth = plain_number(attributes.get("BANDWIDTH").value_or("")).value_or(0);
    pending_->codecs = attributes.get("CODECS").value_or("");
    pending_->resolution = attributes.get("RESOLUTION").value_or("");
    pending_->audio_group = attributes.get("AUDIO").value_or("");
    return true;
  }

  bool media(std::string_view value) {
    const HlsAttributes attributes(value);
    if (attributes.get("TYPE").value_or("") != "AUDIO") return true;
    HlsRendition rendition;
    rendition.group = attributes.get("GROUP-ID").value_or("");
    rendition.is_default = attributes.get("DEFAULT").value_or("") == "YES";
    // A rendition without a URI is still added, with an empty url.
    if (const std::optional<std::string> uri = attributes.get("URI"); uri && !uri->empty()) {
      rendition.url = join_url(address_, *uri);
      if (!is_web_address(rendition.url)) return true;  // another rendition may serve
    }
    return add(out_.audio, std::move(rendition));
  }

  bool uri(std::string_view uri) {
    // An address with no stream tag before it describes no variant and is skipped.
    if (!pending_) return true;
    pending_->url = join_url(address_, uri);
    const bool web = is_web_address(pending_->url);
    HlsVariant variant = std::move(*pending_);
    // Cleared so that a second address line cannot reuse the same attributes.
    pending_.reset();
    return web ? add(out_.variants, std::move(variant)) : true;
  }

 private:
  template <typename Entry>
  bool add(std::vector<Entry>& list, Entry entry) {
    // The limit holds for variants and audio renditions separately, as each list is checked by its
    // own size.
    if (static_cast<int64_t>(list.size()) >= kMaxTrackParts) {
      out_.reason = "the master playlist lists too many streams";
      return false;
    }
    list.push_back(std::move(entry));
    return true;
  }

  std::string_view address_;
  HlsPlaylist& out_;
  std::optional<HlsVariant> pending_;
};

// I-frame streams help to tell the kind, though the second pass does not read them.
bool is_master_tag(std::string_view name) {
  return name == "#EXT-X-STREAM-INF" || name == "#EXT-X-MEDIA" ||
         name == "#EXT-X-I-FRAME-STREAM-INF";
}

bool is_media_tag(std::string_view name) {
  return name == "#EXTINF" || name == "#EXT-X-TARGETDURATION" || name == "#EXT-X-BYTERANGE" ||
         name == "#EXT-X-MAP" || name == "#EXT-X-ENDLIST" || name == "#EXT-X-MEDIA-SEQUENCE";
}

// Hands over each line trimmed and skips blank ones, so a callback may look at line[0]. It stops
// early once the callback returns false.
template <typename Each>
void each_line(std::string_view text, Each&& each) {
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view line = trim(text.substr(0, end));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (!line.empty() && !each(line)) return;
  }
}

}  // namespace

HlsPlaylist parse_hls_playlist(std::string_view address, std::string_view text) {
  HlsPlaylist out;
  if (text.size() > kMaxPlaylistBytes) {
    // Shifting right by 20 divides by 1048576, turning bytes into MiB.
    out.reason = "the playlist is larger than " + std::to_string(kMaxPlaylistBytes >> 20) + " MiB";
    return out;
  }
  // A UTF-8 byte order mark would otherwise hide the #EXTM3U that must come first.
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  if (!trim(text).starts_with("#EXTM3U")) {
    out.reason = "the text is not an HLS playlist (no #EXTM3U)";
    return out;
  }
  // Which kind it is decides how each line reads, so the tags are looked over first.
  bool master = false;
  bool media = false;
  each_line(text, [&](std::string_view line) {
    if (line.starts_with("#EXT")) {
      const std::string_view name = line.substr(0, line.find(':'));
      master = master || is_master_tag(name);
      media = media || is_media_tag(name);
    }
    // Once both kinds have been seen the answer is settled, and the rest need not be scanned.
    return !(master && media);
  });
  if (master && media) {
    out.reason = "the playlist mixes variant streams with media segments";
    return out;
  }
  // A text with no deciding tag is read as a media playlist.
  out.is_master = master;
  MediaReader media_reader(address, out);
  MasterReader master_reader(address, out);
  each_line(text, [&](std::string_view line) {
    if (line[0] != '#') return master ? master_reader.uri(line) : media_reader.segment(line);
    if (!line.starts_with("#EXT")) return true;  // a comment
    const std::size_t colon = line.find(':');
    const std::string_view name = line.substr(0, colon);
    const std::string_view value =
        colon == std::string_view::npos ? std::string_view() : line.substr(colon + 1);
    if (!master) return media_reader.tag(name, value);
    if (name == "#EXT-X-STREAM-INF") return master_reader.stream_inf(value);
    if (name == "#EXT-X-MEDIA") return master_reader.media(value);
    return true;
  });
  // Starts from an empty result so that no segments or variants read before the refusal reach the
  // caller.
  if (!out.reason.empty()) {
    HlsPlaylist refused;
    refused.reason = std::move(out.reason);
    return refused;
  }
  if (master && out.variants.empty()) out.reason = "the master playlist lists no streams";
  // Only an ended playlist is refused for having no segments; one still open may list some later.
  if (!master && out.track.parts.empty() && out.ended)
    out.reason = "the playlist lists no segments";
  return out;
}

}  // namespace zephyra
