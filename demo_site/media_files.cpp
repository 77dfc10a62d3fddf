/*
 * Maps catalog streams to clip files on disk and registers routes that serve such files, plus a
 * page that embeds some of them. The relative name built from a stream's path and type is shared
 * by the printed list and the disk lookup, so a clip made from the list is found again under the
 * same name. Tying clips changes only the catalog entries, so it has to come before the catalog's
 * routes are added to a site. The media routes hold what was on disk when they were added, while
 * the embedding page is built per request.
 */
#include "demo_site/media_files.h"

#include <system_error>

#include "demo_site/video_pages.h"

namespace zephyra::demo {
namespace fs = std::filesystem;
namespace {

// Matches by prefix, so a type with parameters after it, such as a codecs list, still gets its
// extension; any type not named here falls back to mp4.
std::string extension_of(const std::string& type) {
  if (type.starts_with("video/webm")) return "webm";
  if (type.starts_with("video/x-flv")) return "flv";
  if (type.starts_with("video/3gpp")) return "3gp";
  return "mp4";
}

}  // namespace

std::string media_file(const DemoVideo& video, std::size_t index) {
  // Dropping the leading slash keeps the name relative: joining an absolute path to a folder with
  // "/" would discard the folder.
  return stream_path(video, index).substr(1) + "." + extension_of(video.streams[index].type);
}

std::string frame_size(const std::string& quality) {
  if (quality == "large") return "1280x720";
  if (quality == "medium") return "640x360";
  return "320x180";
}

std::string media_list(const std::vector<DemoVideo>& videos) {
  std::string list;
  for (std::size_t v = 0; v < videos.size(); ++v)
    for (std::size_t i = 0; i < videos[v].streams.size(); ++i)
      list += media_file(videos[v], i) + " " + frame_size(videos[v].streams[i].quality) + " " + std::to_string(v) + "\n";
  return list;
}

std::string use_media_files(std::vector<DemoVideo>& videos, const fs::path& dir) {
  // Works on a copy, so an early return at a missing clip leaves the caller's catalog as it was.
  std::vector<DemoVideo> tied = videos;
  for (DemoVideo& video : tied) {
    for (std::size_t i = 0; i < video.streams.size(); ++i) {
      const std::string relative = media_file(video, i);
      std::error_code ec;
      const auto size = fs::file_size(dir / relative, ec);
      if (ec || size == 0) return relative;
      video.streams[i].file = (dir / relative).string();
      video.streams[i].size = static_cast<int64_t>(size);
    }
  }
  videos = std::move(tied);
  return {};
}

std::string media_type_of(const fs::path& file) {
  // The comparison is case-sensitive: "a.mp4" gives video/mp4, but "a.MP4" falls through to
  // application/octet-stream.
  const std::string ext = file.extension().string();
  if (ext == ".html" || ext == ".htm") return "text/html; charset=utf-8";
  if (ext == ".txt" || ext == ".info" || ext == ".log") return "text/plain; charset=utf-8";
  if (ext == ".mp4") return "video/mp4";
  if (ext == ".webm") return "video/webm";
  if (ext == ".flv") return "video/x-flv";
  if (ext == ".3gpp" || ext == ".3gp") return "video/3gpp";
  if (ext == ".m3u8") return "application/vnd.apple.mpegurl";
  if (ext == ".ts") return "video/mp2t";
  if (ext == ".mpd") return "application/dash+xml";
  if (ext == ".m4s") return "video/iso.segment";
  return "application/octet-stream";
}

bool add_media_routes(DemoSite& site, const fs::path& dir) {
  const fs::path media = dir / "media";
  std::error_code ec;
  if (!fs::is_directory(media, ec)) return false;
  // A failed increment sets `ec` and ends the walk, which the final return reports as false.
  // Routes added before a failure stay on the site.
  for (auto it = fs::recursive_directory_iterator(media, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    // An error here only skips the entry, since the next increment resets `ec`.
    if (!it->is_regular_file(ec)) continue;
    StreamOptions options;
    options.content_type = media_type_of(it->path());
    // For example, DIR/media/hls/master.m3u8 is served at /media/hls/master.m3u8.
    const std::string route = "/media/" + it->path().lexically_relative(media).generic_string();
    if (!site.add_file(route, it->path().string(), options)) return false;
  }
  return !ec;
}

std::string other_site_base(const DemoSite& site) { return "http://localhost:" + std::to_string(site.port()); }

void add_other_site(DemoSite& site) {
  // og:video is absolute as the protocol asks; the rest is relative to the page, as sites write it.
  site.add_handler("/elsewhere/", [&site](const std::string&) {
    // Read at request time because with port 0 the real port is known only once the site listens.
    const std::string base = other_site_base(site);
    return PageAnswer{
        "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
        "<title>Elsewhere: Clips of the Week</title>\n"
        "<meta property=\"og:title\" content=\"Test Card, Clip of the Week\">\n"
        "<meta property=\"og:video\" content=\"" + base + "/media/clip.mp4\">\n"
        "<meta property=\"og:video:type\" content=\"video/mp4\">\n</head>\n<body>\n"
        "<h1>Clips of the Week</h1>\n"
        "<video src=\"/media/clip.mp4\" title=\"Test Card, Clip of the Week\" controls></video>\n"
        "<video controls title=\"Colour Bars in Two Sizes\">\n"
        "  <source src=\"/media/hls/master.m3u8\" type=\"application/vnd.apple.mpegurl\">\n"
        "  <source src=\"/media/dash/manifest.mpd\" type=\"application/dash+xml\">\n</video>\n"
        "<p><a href=\"/media/hls/master.m3u8\">The bars as HLS (two sizes, encrypted)</a></p>\n"
        "<p><a href=\"/media/dash/manifest.mpd\">The bars as DASH (sound apart)</a></p>\n"
        "<p><a href=\"/\">Home</a></p>\n</body>\n</html>\n"};
  });
}

}  // namespace zephyra::demo
