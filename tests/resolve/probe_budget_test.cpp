// A watch page costs a bounded number of size probes however many streams it names: the first
// ones in page order are probed, so the choice among them is the one the whole page gave them,
// and the resolution notes how many streams it ignored.
#include <algorithm>

#include "resolve/page_preview.h"
#include "resolve/probe_budget.h"
#include "resolve/stream_probes.h"
#include "resolve_rig.h"

namespace zephyra::testing {
namespace {

TEST(ProbeBudget, KeepsTheStreamsWhoseProbesFitInPageOrder) {
  struct Row {
    const char* name;
    std::vector<int> urls;  // "url" parameters of each stream
    std::size_t budget;
    std::size_t kept;
    std::string note;
  } rows[] = {
      {"no stream", {}, 4, 0, ""},
      {"fewer than the budget", {1, 1, 1}, 4, 3, ""},
      {"exactly the budget", {1, 1, 1, 1}, 4, 4, ""},
      {"one beyond", {1, 1, 1, 1, 1}, 4, 4, "1 stream beyond the first 4 ignored"},
      {"streams without a url cost nothing", {1, 0, 1, 0, 1, 0, 1, 1}, 3, 6,
       "2 streams beyond the first 6 ignored"},
      {"a stream of two urls costs two", {2, 2, 2}, 4, 2, "1 stream beyond the first 2 ignored"},
      // Cut whole: the stream's medium marker would otherwise bind to a url it never probed.
      {"a stream straddling the budget is cut whole", {1, 2, 1}, 2, 1,
       "2 streams beyond the first 1 ignored"},
      {"a first stream beyond the budget", {5, 1}, 4, 0, "2 streams beyond the first 0 ignored"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::vector<StreamParams> streams;
    for (std::size_t i = 0; i < row.urls.size(); ++i) {
      StreamParams stream = {{"quality", "medium"}};
      for (int u = 0; u < row.urls[i]; ++u)
        stream.push_back({"url", "s" + std::to_string(i) + "u" + std::to_string(u)});
      streams.push_back(stream);
    }
    const std::vector<StreamParams> page = streams;
    const std::size_t ignored = keep_probe_budget(streams, row.budget);
    EXPECT_EQ(streams.size(), row.kept);
    EXPECT_EQ(ignored, page.size() - row.kept);
    EXPECT_TRUE(std::equal(streams.begin(), streams.end(), page.begin(),
                           [](const StreamParams& a, const StreamParams& b) {
                             return a.size() == b.size() &&
                                    std::equal(a.begin(), a.end(), b.begin(), [](auto& x, auto& y) {
                                      return x.key == y.key && x.value == y.value;
                                    });
                           }));
    EXPECT_LE(probed_addresses(streams).size(), row.budget);
    EXPECT_EQ(ignored_streams_note(ignored, streams.size()), row.note);
  }
}

// A page of 300 streams. The first 64 have sizes in a scrambled order and one "medium"; those
// after them hold a larger, a smaller and a later "medium" stream, each of which the choice would
// take if it saw them.
class ManyStreams : public ResolveTest {
 protected:
  static constexpr int kStreams = 300;
  static constexpr int kFirst = static_cast<int>(kMaxProbesPerPage);

  static int64_t size_of(int i) {
    if (i < kFirst) return 5000 + ((i * 29 + 7) % kFirst) * 10;
    return i % 2 ? 1'000'000 + i : 100 + i;
  }
  static std::string quality_of(int i) { return i == 40 || i == 200 ? "medium" : "small"; }

  std::string route(const std::string& page, int i) const {
    return "/many/" + page + "/" + std::to_string(i);
  }

  // Serves the page with id `page` and its streams.
  void serve(const std::string& page) {
    std::vector<Stream> streams;
    for (int i = 0; i < kStreams; ++i)
      streams.push_back({{"url", stream_url(route(page, i), size_of(i))},
                         {"quality", quality_of(i)},
                         {"type", "video/mp4; codecs=\"s" + std::to_string(i) + "\""}});
    serve_watch(page, "Many", streams);
  }

  // The stream the choice takes when the page holds the first 64 streams alone.
  static int expected_choice(int32_t quality) {
    int chosen = 0;
    for (int i = 1; i < kFirst; ++i) {
      if (quality == 0 && size_of(i) > size_of(chosen)) chosen = i;
      if (quality == 2 && size_of(i) < size_of(chosen)) chosen = i;
    }
    return quality == 1 ? 40 : chosen;
  }

  // Every stream of the page probed at most once, and only the first 64.
  void expect_first_probed_once(const std::string& page) {
    for (int i = 0; i < kStreams; ++i) {
      const std::size_t requests = site.requests_for(route(page, i)).size();
      if (i < kFirst) {
        EXPECT_EQ(requests, 1u) << "stream " << i;
      } else if (requests != 0) {
        ADD_FAILURE() << "stream " << i << " beyond the budget was probed";
        return;
      }
    }
  }
};

TEST_F(ManyStreams, TheResolverProbesTheFirstOnesChoosesAmongThemAndSaysSo) {
  for (const int32_t quality : {0, 1, 2, 5}) {
    SCOPED_TRACE("quality " + std::to_string(quality));
    const std::string page = "Many" + std::to_string(quality);
    serve(page);
    settings.set(Setting::qualitytosave, quality);
    const Resolution result = dl_file(context, watch_address(context.site, page), false, true);
    EXPECT_EQ(result.outcome, Resolution::Outcome::queued) << result.reason;
    EXPECT_EQ(result.note, "236 streams beyond the first 64 ignored");
    expect_first_probed_once(page);
    ASSERT_NE(last_item(), nullptr);
    const int expected = expected_choice(quality);
    EXPECT_EQ(last_item()->url, url(route(page, expected)));
    EXPECT_EQ(last_item()->expected_size, size_of(expected));
    EXPECT_EQ(last_item()->name, "Many.mp4");
    table.remove(table.download_count() - 1);  // the next row's item takes the same name
  }
}

TEST_F(ManyStreams, TheListingPreviewProbesNoMore) {
  for (const int32_t quality : {0, 2}) {
    SCOPED_TRACE("quality " + std::to_string(quality));
    const std::string page = "Preview" + std::to_string(quality);
    serve(page);
    const PagePreview preview = preview_page(watch_address(context.site, page), quality);
    EXPECT_EQ(preview.kind, PagePreview::Kind::watch);
    EXPECT_EQ(preview.size, size_of(expected_choice(quality)));
    EXPECT_EQ(preview.note, "236 streams beyond the first 64 ignored");
    expect_first_probed_once(page);
  }
}

}  // namespace
}  // namespace zephyra::testing
