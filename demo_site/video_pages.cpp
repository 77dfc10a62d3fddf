// Page forms follow what our resolver and listing scanner read; everything else on the pages is
// only there so that they look and behave like the site's (other links, a search form, markup).
#include "demo_site/video_pages.h"

#include "demo_site/media_files.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <memory>

namespace zephyra::demo {
namespace {

constexpr std::string_view kMapMarker = R"("url_encoded_fmt_stream_map": ")";
constexpr std::string_view kParamSeparator = R"(\u0026)";  // the six characters, as the site's script writes them
constexpr std::string_view kAllVideosPath = "/videos?feature=mh";

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::size_t find_ignoring_case(std::string_view text, std::string_view pattern, std::size_t from = 0) {
  const auto it = std::search(text.begin() + static_cast<std::ptrdiff_t>(std::min(from, text.size())), text.end(),
                              pattern.begin(), pattern.end(),
                              [](char a, char b) { return ascii_lower(a) == ascii_lower(b); });
  return it == text.end() && !pattern.empty() ? std::string_view::npos : static_cast<std::size_t>(it - text.begin());
}

// Everything but unreserved characters is escaped: the map's own separators ("," and the
// escaped ampersand) and the double quote that ends it must never appear in a value.
std::string percent_encode(std::string_view text) {
  constexpr std::string_view hex = "0123456789ABCDEF";
  std::string out;
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
        c == '.' || c == '~') {
      out += ch;
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A form value: "+" is a blank; a broken escape stays as written.
std::string form_decode(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const int high = i + 2 < text.size() && text[i] == '%' ? hex_digit(text[i + 1]) : -1;
    const int low = high >= 0 ? hex_digit(text[i + 2]) : -1;
    if (low >= 0) {
      out += static_cast<char>(high * 16 + low);
      i += 2;
    } else {
      out += text[i] == '+' ? ' ' : text[i];
    }
  }
  return out;
}

// The decoded value of the first `key` in the target's query; empty when it holds none.
std::string query_value(std::string_view target, std::string_view key) {
  const auto question = target.find('?');
  if (question == std::string_view::npos) return {};
  std::string_view query = target.substr(question + 1);
  while (!query.empty()) {
    const auto amp = query.find('&');
    const std::string_view pair = query.substr(0, amp);
    const auto equals = pair.find('=');
    if (pair.substr(0, equals) == key)
      return equals == std::string_view::npos ? "" : form_decode(pair.substr(equals + 1));
    query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
  }
  return {};
}

std::string itag_of(std::string_view type) {
  if (type.starts_with("video/webm")) return "43";
  if (type.starts_with("video/mp4")) return "18";
  if (type.starts_with("video/3gpp")) return "36";
  return "5";
}

// The resolver ties a "quality" or "type" to the "url" read before it in the same stream, so
// every stream that some quality setting picks (the largest, the smallest, the last medium and
// the first) names its url first, and the medium one its quality before its type. Streams no
// setting picks show the other order the site uses.
std::vector<bool> picked_streams(const DemoVideo& video) {
  const auto& s = video.streams;
  std::vector<bool> picked(s.size(), false);
  if (s.empty()) return picked;
  const auto by_size = [](const DemoStream& a, const DemoStream& b) { return a.size < b.size; };
  picked.front() = true;
  picked[static_cast<std::size_t>(std::max_element(s.begin(), s.end(), by_size) - s.begin())] = true;
  picked[static_cast<std::size_t>(std::min_element(s.begin(), s.end(), by_size) - s.begin())] = true;
  for (std::size_t i = s.size(); i-- > 0;) {
    if (s[i].quality == "medium") {
      picked[i] = true;
      break;
    }
  }
  return picked;
}

std::string stream_map(const DemoVideo& video, const std::string& base_url) {
  const std::vector<bool> picked = picked_streams(video);
  std::string map;
  for (std::size_t i = 0; i < video.streams.size(); ++i) {
    const DemoStream& s = video.streams[i];
    const std::string url = "url=" + percent_encode(base_url + stream_path(video, i));
    const std::string quality = "quality=" + percent_encode(s.quality);
    const std::string type = "type=" + percent_encode(s.type);
    const std::string itag = "itag=" + itag_of(s.type);
    std::array<const std::string*, 4> order{&url, &quality, &itag, &type};
    if (!picked[i]) {
      order = {&quality, &type, &itag, &url};
    } else if (s.quality != "medium" && i % 2 == 1) {
      order = {&itag, &url, &type, &quality};
    }
    if (i > 0) map += ',';
    for (std::size_t p = 0; p < order.size(); ++p) {
      if (p > 0) map += kParamSeparator;
      map += *order[p];
    }
  }
  return map;
}

// The title with every occurrence of `highlight` in bold, escaped around the markup.
std::string marked_title(std::string_view title, std::string_view highlight) {
  if (highlight.empty()) return html_escape(title);
  std::string out;
  std::size_t done = 0;
  for (auto at = find_ignoring_case(title, highlight); at != std::string_view::npos;
       at = find_ignoring_case(title, highlight, done)) {
    out += html_escape(title.substr(done, at - done));
    out += "<b>" + html_escape(title.substr(at, highlight.size())) + "</b>";
    done = at + highlight.size();
  }
  return out + html_escape(title.substr(done));
}

std::string masthead(std::string_view search_text) {
  return "<div id=\"masthead\"><a href=\"/\" title=\"Home\">Home</a> <a href=\"" + std::string(kAllVideosPath) +
         "\">Videos</a>\n<form action=\"/results\" method=\"get\"><input name=\"search_query\" value=\"" +
         html_escape(search_text) + "\"> <button type=\"submit\">Search</button></form></div>\n";
}

PageAnswer unavailable_page() {
  return {"<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>YouTube</title></head><body>\n" + masthead("") +
              "<p class=\"error\">This video is unavailable.</p>\n</body></html>\n",
          404};
}

}  // namespace

std::string html_escape(std::string_view text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string stream_path(const DemoVideo& video, std::size_t index) {
  return "/videoplayback/" + video.id + "/" + std::to_string(index);
}

std::string watch_page(const DemoVideo& video, const std::string& base_url) {
  const std::string title = html_escape(video.title);
  return "<!DOCTYPE html>\n<html lang=\"en\" dir=\"ltr\">\n<head>\n<meta charset=\"utf-8\">\n<title>\n  " + title +
         " - YouTube\n</title>\n</head>\n<body>\n" + masthead("") + "<h1 id=\"watch-headline-title\"><span title=\"" +
         title + "\">" + title + "</span></h1>\n<div id=\"watch-player\"></div>\n<script>\n" +
         "var swfConfig = {\"args\": {\"video_id\": \"" + video.id + "\", " + std::string(kMapMarker) +
         stream_map(video, base_url) + "\", \"enablejsapi\": 1}};\n</script>\n</body>\n</html>\n";
}

std::string listing_page(const std::vector<DemoVideo>& videos, std::string_view highlight) {
  std::string page = "<!DOCTYPE html>\n<html lang=\"en\" dir=\"ltr\">\n<head>\n<meta charset=\"utf-8\">\n<title>" +
                     (highlight.empty() ? std::string() : html_escape(highlight) + " - ") +
                     "YouTube</title>\n</head>\n<body>\n" + masthead(highlight) + "<ol class=\"result-list\">\n";
  for (std::size_t i = 0; i < videos.size(); ++i) {
    const DemoVideo& v = videos[i];
    // Some links in capitals, as hand-edited parts of the site write them.
    const std::string a = i % 2 == 0 ? "<a href=\"" : "<A HREF=\"";
    const std::string end_a = i % 2 == 0 ? "</a>" : "</A>";
    page += "<li class=\"result-item\">\n  " + a + "/watch?v=" + v.id + "\" class=\"thumb\"><img src=\"/thumb/" + v.id +
            ".jpg\" alt=\"\">" + end_a + "\n  <h3><a href=\"/watch?v=" + v.id + "&amp;feature=results\" title=\"" +
            html_escape(v.title) + "\">\n    <span dir=\"ltr\">" + marked_title(v.title, highlight) +
            "</span></a></h3>\n";
    if (i % 3 == 1)
      page += "  <a href=\"/watch?v=" + v.id + "\"><button class=\"add\" type=\"button\">Watch later</button></a>\n";
    page += "</li>\n";
  }
  return page + "</ol>\n</body>\n</html>\n";
}

std::vector<DemoVideo> search_videos(const std::vector<DemoVideo>& videos, std::string_view keyword) {
  std::vector<DemoVideo> found;
  std::copy_if(videos.begin(), videos.end(), std::back_inserter(found), [keyword](const DemoVideo& v) {
    return find_ignoring_case(v.title, keyword) != std::string_view::npos;
  });
  return found.empty() ? videos : found;
}

bool add_video_site(DemoSite& site, const std::vector<DemoVideo>& videos) {
  bool read = true;
  for (const DemoVideo& v : videos) {
    for (std::size_t i = 0; i < v.streams.size(); ++i) {
      StreamOptions options;
      options.seed = v.streams[i].seed;
      if (v.streams[i].file.empty()) {
        site.add_stream(stream_path(v, i), v.streams[i].size, options);
      } else {
        options.content_type = media_type_of(v.streams[i].file);
        read = site.add_file(stream_path(v, i), v.streams[i].file, options) && read;
      }
    }
  }
  const auto catalog = std::make_shared<const std::vector<DemoVideo>>(videos);
  // The stream addresses hold the port, known only once the site listens.
  site.add_handler("/watch", [catalog, &site](const std::string& target) {
    const std::string id = query_value(target, "v");
    const auto it = std::find_if(catalog->begin(), catalog->end(), [&id](const DemoVideo& v) { return v.id == id; });
    if (it == catalog->end()) return unavailable_page();
    return PageAnswer{watch_page(*it, site.base_url())};
  });
  site.add_handler("/results", [catalog](const std::string& target) {
    const std::string keyword = query_value(target, "search_query");
    return PageAnswer{listing_page(search_videos(*catalog, keyword), keyword)};
  });
  site.add_page(std::string(kAllVideosPath), listing_page(videos));
  site.add_page("/", listing_page(videos));
  return read;
}

}  // namespace zephyra::demo
