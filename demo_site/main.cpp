// zephyra-demo-site [--port P] [--root DIR] [--vendor-version V] [--vendor-file PATH]
// [--delay-ms N] [--media DIR] [--media-list]: the demo videos and the vendor's pages on 127.0.0.1
// until SIGINT or SIGTERM, and with --root the files under DIR by their relative path. With
// --media the watch pages' streams are the clips under DIR (made by scripts/make-demo-media, which
// reads their list from --media-list), DIR/media is served under /media/, and /elsewhere/ is a
// page of another site (http://localhost:PORT/elsewhere/) that shows them. With --delay-ms every answer waits
// N ms before its headers, as a distant server's would. The vendor's version page publishes V (1.1.2.8 unless given)
// and offers the file at PATH with its check value; without one it offers an empty file and no
// check value. Scripts read the address from the one line it prints once it listens.
#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

#include "demo_site/demo_site.h"
#include "demo_site/media_files.h"
#include "demo_site/vendor_pages.h"
#include "demo_site/video_catalog.h"
#include "demo_site/video_pages.h"
#include "vendor/vendor.h"

namespace {

namespace fs = std::filesystem;
using zephyra::demo::PageAnswer;

constexpr const char* kUsage =
    "usage: zephyra-demo-site [--port P] [--root DIR] [--vendor-version V] [--vendor-file PATH] [--delay-ms N]\n"
    "                         [--media DIR] [--media-list]\n";

struct Options {
  bool help = false;
  bool media_list = false;
  int port = 0;
  std::optional<fs::path> root;
  std::string vendor_version = "1.1.2.8";
  std::optional<fs::path> vendor_file;
  int delay_ms = 0;
  std::optional<fs::path> media;
};

constexpr int kMaxDelayMs = 60000;

// A whole decimal number within [low, high].
bool parse_number(std::string_view text, int low, int high, int& out) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc{} && end == text.data() + text.size() && out >= low && out <= high;
}

std::optional<Options> parse_options(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      options.help = true;
      continue;
    }
    if (arg == "--media-list") {
      options.media_list = true;
      continue;
    }
    if (i + 1 >= argc) return std::nullopt;
    const std::string_view value = argv[++i];
    if (arg == "--port") {
      if (!parse_number(value, 0, 65535, options.port)) return std::nullopt;
    } else if (arg == "--delay-ms") {
      if (!parse_number(value, 0, kMaxDelayMs, options.delay_ms)) return std::nullopt;
    } else if (arg == "--root") {
      options.root = fs::path(value);
    } else if (arg == "--vendor-version") {
      options.vendor_version = std::string(value);
    } else if (arg == "--media") {
      options.media = fs::path(value);
    } else if (arg == "--vendor-file") {
      options.vendor_file = fs::path(value);
    } else {
      return std::nullopt;
    }
  }
  return options;
}

// The path of a request target, percent escapes decoded ("+" is a plus here, not a blank).
std::string decoded_path(std::string_view target) {
  target = target.substr(0, target.find('?'));
  std::string out;
  for (std::size_t i = 0; i < target.size(); ++i) {
    unsigned value = 0;
    if (target[i] == '%' && i + 2 < target.size() &&
        std::from_chars(target.data() + i + 1, target.data() + i + 3, value, 16).ptr == target.data() + i + 3) {
      out += static_cast<char>(value);
      i += 2;
    } else {
      out += target[i];
    }
  }
  return out;
}

PageAnswer error_answer(int status, const char* text) {
  return {std::string("<html>") + text + "</html>\n", status};
}

// Serves regular files under `root` only: a ".." segment is refused, and so is a symbolic link
// that leads outside.
PageAnswer serve_file(const fs::path& root, const std::string& target) {
  const std::string path = decoded_path(target);
  fs::path relative;
  for (std::size_t begin = 1; begin <= path.size();) {
    const std::size_t end = std::min(path.find('/', begin), path.size());
    const std::string segment = path.substr(begin, end - begin);
    if (segment == ".." || segment.find('\0') != std::string::npos) return error_answer(403, "403 Forbidden");
    if (!segment.empty() && segment != ".") relative /= segment;
    begin = end + 1;
  }
  std::error_code ec;
  const fs::path file = fs::canonical(root / relative, ec);
  if (ec || !fs::is_regular_file(file, ec)) return error_answer(404, "404 Not Found");
  const auto [root_end, file_at] = std::mismatch(root.begin(), root.end(), file.begin(), file.end());
  if (root_end != root.end()) return error_answer(403, "403 Forbidden");
  std::ifstream in(file, std::ios::binary);
  std::string body{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (!in && !in.eof()) return error_answer(500, "500 Internal Server Error");
  return {std::move(body), 200, zephyra::demo::media_type_of(file)};
}

}  // namespace

int main(int argc, char** argv) {
  const auto options = parse_options(argc, argv);
  if (!options) {
    std::cerr << kUsage;
    return 2;
  }
  if (options->help) {
    std::cout << kUsage;
    return 0;
  }
  auto catalog = zephyra::demo::default_catalog();
  if (options->media_list) {
    std::cout << zephyra::demo::media_list(catalog);
    return 0;
  }
  if (options->media) {
    const std::string missing = zephyra::demo::use_media_files(catalog, *options->media);
    if (!missing.empty()) {
      std::cerr << "zephyra-demo-site: no clip " << (*options->media / missing).string()
                << " (make them with scripts/make-demo-media)\n";
      return 2;
    }
  }
  std::optional<fs::path> root;
  if (options->root) {
    std::error_code ec;
    root = fs::canonical(*options->root, ec);
    if (ec || !fs::is_directory(*root)) {
      std::cerr << "zephyra-demo-site: no such folder: " << options->root->string() << "\n";
      return 2;
    }
  }

  zephyra::demo::VendorPages vendor;
  vendor.version = options->vendor_version;
  std::string vendor_bytes;
  if (options->vendor_file) {
    std::ifstream in(*options->vendor_file, std::ios::binary);
    if (in) vendor_bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (!in.is_open() || in.bad()) {
      std::cerr << "zephyra-demo-site: cannot read " << options->vendor_file->string() << "\n";
      return 2;
    }
    vendor.verb = zephyra::file_check_value(options->vendor_file->string());
  }

  // Blocked before the site starts its threads, so that they inherit the mask and only
  // sigwait below receives the signals. A shell starts background jobs with SIGINT ignored, and
  // an ignored signal may be dropped even while blocked: take the default back first.
  std::signal(SIGINT, SIG_DFL);
  std::signal(SIGTERM, SIG_DFL);
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);

  zephyra::demo::DemoSite site;
  if (!zephyra::demo::add_video_site(site, catalog) ||
      (options->media && !zephyra::demo::add_media_routes(site, *options->media))) {
    std::cerr << "zephyra-demo-site: cannot read the media under " << options->media.value_or(".").string() << "\n";
    return 2;
  }
  if (options->media) zephyra::demo::add_other_site(site);
  zephyra::demo::add_vendor_site(site, vendor, vendor_bytes);
  if (root) site.add_handler("/", [dir = *root](const std::string& target) { return serve_file(dir, target); });
  site.set_delay(options->delay_ms);
  if (!site.start(options->port)) {
    std::cerr << "zephyra-demo-site: cannot listen on 127.0.0.1:" << options->port << "\n";
    return 1;
  }
  std::cout << "zephyra-demo-site: listening on " << site.base_url() << std::endl;

  int received = 0;
  sigwait(&signals, &received);
  site.stop();
  return 0;
}
