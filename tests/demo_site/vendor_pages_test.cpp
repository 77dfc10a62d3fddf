// The vendor's pages on the local site, as the version check and the self-update read them, and
// the demo program offering a new program file with its check value.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "demo_program.h"
#include "demo_site/vendor_pages.h"
#include "site_client.h"
#include "support/file_bytes.h"
#include "support/temp_dir.h"
#include "vendor/vendor.h"

namespace zephyra::demo {
namespace {

using testing::get_url;

// Bytes no text handling survives: zeros, high bytes, line ends.
std::string binary_bytes() {
  std::string bytes;
  // 7919 leaves 239 modulo 256, so the bytes run 0, 239, 222 and so on. As 239 is odd, each run of
  // 256 bytes holds every value once, the zero, "\r" and "\n" among them. The largest product,
  // 4999 * 7919, still fits an int.
  for (int i = 0; i < 5000; ++i) bytes += static_cast<char>((i * 7919) % 256);
  return bytes;
}

TEST(VendorPagesTest, ServesTheThreePagesTheProgramReads) {
  VendorPages pages;
  pages.verb = "1234567";
  pages.extra_page_text = "Spring <sale> & more";
  const std::string file = binary_bytes();
  DemoSite site;
  add_vendor_site(site, pages, file);
  ASSERT_TRUE(site.start());

  const auto version = get_url(site.base_url() + "/version.php");
  EXPECT_EQ(version.status, 200);
  // Version and exe are the defaults of VendorPages, as this test sets just verb and the extra
  // text. A changed default has to be changed here and in the program tests below.
  EXPECT_EQ(version.body, "version=1.1.2.8;exe=zephyra-new;verb=1234567;");
  EXPECT_EQ(version.content_type, "text/plain; charset=utf-8");
  EXPECT_EQ(version_page_value(version.body, "version="), "1.1.2.8");
  EXPECT_EQ(version_page_value(version.body, "exe="), "zephyra-new");
  EXPECT_EQ(version_page_value(version.body, "verb="), "1234567");

  const auto promotion = get_url(site.base_url() + "/adv.php");
  EXPECT_EQ(promotion.status, 200);
  EXPECT_EQ(promotion.content_type, "text/html; charset=utf-8");
  EXPECT_NE(promotion.body.find("<title>Zephyra</title>"), std::string::npos);
  EXPECT_NE(promotion.body.find("<a href="), std::string::npos);
  // The text was given with bare "<", ">" and "&"; it must arrive escaped, or "<sale>" would be
  // read as a tag.
  EXPECT_NE(promotion.body.find("Spring &lt;sale&gt; &amp; more"), std::string::npos) << promotion.body;

  const auto download = get_url(site.base_url() + "/downloads/zephyra-new");
  EXPECT_EQ(download.status, 200);
  // Compared inside EXPECT_TRUE so that a failure prints the message and not 5000 binary bytes.
  EXPECT_TRUE(download.body == file) << "the file's bytes changed on the way";
  EXPECT_EQ(get_url(site.base_url() + "/downloads/other").status, 404);
}

TEST(VendorPagesTest, ATestChoosesVersionFileNameAndABrokenPage) {
  VendorPages pages;
  pages.version = "1.1.2.7";
  pages.exe = "zephyra-1.1.2.8";
  DemoSite site;
  add_vendor_site(site, pages, "other bytes");
  ASSERT_TRUE(site.start());
  // An empty verb keeps its key and its ";", so the page has the same three fields whether or not
  // a check value is set.
  EXPECT_EQ(get_url(site.base_url() + "/version.php").body, "version=1.1.2.7;exe=zephyra-1.1.2.8;verb=;");
  EXPECT_EQ(get_url(site.base_url() + "/downloads/zephyra-1.1.2.8").body, "other bytes");

  DemoSite broken;
  // A version_page that is set replaces the whole composed page: the version and exe chosen above
  // no longer show in the answer.
  pages.version_page = "version=1.1.2.8";  // no ";" behind the value
  add_vendor_site(broken, pages, "");
  ASSERT_TRUE(broken.start());
  const auto page = get_url(broken.base_url() + "/version.php");
  EXPECT_EQ(page.body, "version=1.1.2.8");
  // The value counts only once its ";" is found, so a page cut off in the middle reads as no
  // version instead of a shortened one.
  EXPECT_EQ(version_page_value(page.body, "version="), "");
}

TEST(VendorProgramTest, OffersTheGivenFileWithItsCheckValue) {
  zephyra::testing::TempDir dir;
  const std::string file = dir.file("signed-zephyra");
  zephyra::testing::write_file(file, binary_bytes() + binary_bytes());
  const std::string check_value = file_check_value(file);
  // With an empty check value the page expected below would end in "verb=;", which a program that
  // computed nothing would also give.
  ASSERT_FALSE(check_value.empty());

  Program program({"--vendor-version", "2.0.0.1", "--vendor-file", file});
  const std::string base = program.address();
  ASSERT_FALSE(base.empty());
  EXPECT_EQ(get_url(base + "/version.php").body, "version=2.0.0.1;exe=zephyra-new;verb=" + check_value + ";");
  EXPECT_TRUE(get_url(base + "/downloads/zephyra-new").body == binary_bytes() + binary_bytes());
  EXPECT_NE(get_url(base + "/adv.php").body.find("<title>Zephyra</title>"), std::string::npos);
  // The video site is still there beside the vendor's pages.
  EXPECT_EQ(get_url(base + "/").status, 200);
}

TEST(VendorProgramTest, PublishesTheNextVersionByDefaultAndRefusesAMissingFile) {
  {
    // The inner block ends this program's lifetime before the next one is created.
    Program program({});
    const std::string base = program.address();
    ASSERT_FALSE(base.empty());
    EXPECT_EQ(get_url(base + "/version.php").body, "version=1.1.2.8;exe=zephyra-new;verb=;");
  }
  zephyra::testing::TempDir dir;
  // The path lies in a fresh directory and is never written, so the file is sure to be missing.
  // The program must then give no address and exit with status 2.
  Program missing({"--vendor-file", dir.file("none")});
  EXPECT_EQ(missing.address(), "");
  EXPECT_EQ(missing.exit_status(), 2);
}

}  // namespace
}  // namespace zephyra::demo
