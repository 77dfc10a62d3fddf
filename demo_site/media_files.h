// The demo site with real media made by the ffmpeg program (scripts/make-demo-media): the watch
// pages' streams read from files, and the other kinds of video a user may paste: a direct link,
// an HLS and a DASH form, and a page of another site that embeds them.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "demo_site/demo_site.h"
#include "demo_site/video_catalog.h"

namespace zephyra::demo {

// "videoplayback/ID/N.EXT": where under the media folder the clip of the video's stream N lies,
// its extension the container the stream's type names (webm, mp4, flv, 3gp).
std::string media_file(const DemoVideo& video, std::size_t index);

// "1280x720", "640x360" or "320x180": the frame size of a stream of this quality.
std::string frame_size(const std::string& quality);

// One line per stream clip the site reads under --media: "RELATIVE-PATH WxH VIDEO-NUMBER", for
// scripts/make-demo-media.
std::string media_list(const std::vector<DemoVideo>& videos);

// Ties every stream of `videos` to its clip under `dir`, its size the file's. Returns the
// relative path of the first clip that is missing or empty (nothing changed then), else empty.
std::string use_media_files(std::vector<DemoVideo>& videos, const std::filesystem::path& dir);

// Every file under `dir`/media served at "/media/RELATIVE-PATH" with the type its name gives
// (playlists, manifests, segments, keys, clips), read once now; false when the folder is missing
// or a file can't be read.
bool add_media_routes(DemoSite& site, const std::filesystem::path& dir);

// "/elsewhere/": a page of another site showing the media routes' videos (<video src>,
// <source>, og:video, links to the playlist and the manifest). Its addresses name the host
// "localhost", which our program tells from the site's 127.0.0.1.
void add_other_site(DemoSite& site);

// "http://localhost:PORT": the other site's address while `site` listens.
std::string other_site_base(const DemoSite& site);

// The type the demo serves a media file with, by its name.
std::string media_type_of(const std::filesystem::path& file);

}  // namespace zephyra::demo
