/*
 * Checks how the published version page is read and what the window is told as a result. One value
 * is cut out of the page text, the vendor address is held against its digest before any request,
 * and check_version() then fetches /version.php from a local demo site. What it tells the window
 * is recorded as a list of texts, and each test compares the whole list, so a missing, extra or
 * misplaced call fails. Both the order of the versions and the folder of the program decide how
 * that list ends.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "build_config.h"
#include "demo_site/demo_site.h"
#include "support/temp_dir.h"
#include "talvik_proc/exe_version.h"
#include "vendor/vendor.h"
#include "vendor_test_support.h"

namespace zephyra {
namespace {

using testing::local_vendor;
using testing::RecordingUi;

TEST(VersionPageValue, FirstKeyAnyCaseUpToTheNextSemicolon) {
  EXPECT_EQ(version_page_value("version=1.1.2.8;exe=z.exe;verb=123;", "version="), "1.1.2.8");
  EXPECT_EQ(version_page_value("version=1.1.2.8;exe=z.exe;verb=123;", "exe="), "z.exe");
  EXPECT_EQ(version_page_value("version=1.1.2.8;exe=z.exe;verb=123;", "verb="), "123");
  EXPECT_EQ(version_page_value("VERB=12 ;Exe=New.Exe;", "exe="), "New.Exe");  // value kept as is
  EXPECT_EQ(version_page_value("VERB=12 ;", "verb="), "12 ");
  EXPECT_EQ(version_page_value("verb=1;verb=2;", "verb="), "1");
  EXPECT_EQ(version_page_value("version=1.1.2.8", "version="), "");
  EXPECT_EQ(version_page_value("version=;", "version="), "");
  EXPECT_EQ(version_page_value("exe=a;", "verb="), "");
  EXPECT_EQ(version_page_value("", "exe="), "");
}

TEST(VendorSite, BuiltInSiteMatchesItsDigest) {
  VendorSettings built_in = VendorSettings::built_in();
  EXPECT_EQ(built_in.vendor_site, ZEPHYRA_VENDOR_SITE);
  // A SHA-256 digest is 32 bytes, written here as 64 hex digits.
  EXPECT_EQ(built_in.vendor_site_digest.size(), 64u);
  EXPECT_TRUE(vendor_site_intact(built_in));
}

TEST(VendorSite, DigestIsTheSha256OfTheSiteText) {
  // sha256sum of the text "http://zephyra.invalid", computed outside the program.
  VendorSettings vendor{"http://zephyra.invalid",
                        "5941b51f6c5b3ab9073ef176b2705ffef5f855ecf511ac576749db64584dc769", ""};
  EXPECT_TRUE(vendor_site_intact(vendor));
  vendor.vendor_site = "http://zephyra.invalie";
  EXPECT_FALSE(vendor_site_intact(vendor));
  // The digest covers the exact text, so even a trailing slash that leads to the same place counts
  // as a change.
  vendor.vendor_site = "http://zephyra.invalid/";
  EXPECT_FALSE(vendor_site_intact(vendor));
}

TEST(VendorSiteDeathTest, AlteredSiteEndsTheProgramBeforeAnyRequest) {
  demo::DemoSite site;
  ASSERT_TRUE(site.start());
  site.add_page("/version.php", "version=1.1.2.8;");
  VendorSettings vendor = local_vendor(site);
  // Swaps the first digit for a different one whatever it was, so the digest is sure to mismatch
  // while its length stays right.
  vendor.vendor_site_digest[0] = vendor.vendor_site_digest[0] == '0' ? '1' : '0';
  EXPECT_EXIT(require_intact_vendor_site(vendor), ::testing::ExitedWithCode(1), "");
  // EXPECT_EXIT runs the block in a child process. The recorder lives and ends there, so the exit
  // code is what this process can check.
  EXPECT_EXIT(
      {
        RecordingUi ui;
        check_version(vendor, ui, "/nonexistent/zephyra");
      },
      ::testing::ExitedWithCode(1), "");
  EXPECT_EXIT(
      {
        RecordingUi ui;
        self_update(vendor, ui, "/nonexistent/zephyra");
      },
      ::testing::ExitedWithCode(1), "");
  EXPECT_TRUE(site.requests().empty());
}

class CheckVersion : public ::testing::Test {
 protected:
  // A fatal failure here makes the test framework skip the test body, so no test runs against a
  // site that did not start.
  void SetUp() override { ASSERT_TRUE(site_.start()); }

  // Loops call this repeatedly on one site, so they rely on a page added again under the same path
  // taking the place of the earlier one. The recorder is new on each call, which keeps the cases
  // apart.
  std::vector<std::string> check_with_page(const std::string& body,
                                          const std::string& program_path = {}) {
    site_.add_page("/version.php", body);
    RecordingUi ui;
    // The default path lies in the writable temporary folder. No file is created there, since the
    // folder alone makes the program replaceable.
    check_version(local_vendor(site_), ui, program_path.empty() ? folder_.file("zephyra") : program_path);
    return ui.calls;
  }
  std::string pane() const { return "navigate " + site_.base_url() + "/adv.php"; }

  demo::DemoSite site_;
  testing::TempDir folder_;  // the program's folder, writable
};

TEST_F(CheckVersion, TheTestProgramCarriesTheProgramVersion) {
  // The equal-version cases below mean something only when exe_version() reads this.
  EXPECT_EQ(exe_version(), "1.1.2.7");
}

TEST_F(CheckVersion, OffersANewerVersionAfterHiding) {
  EXPECT_EQ(check_with_page("version=1.1.2.8;exe=zephyra-new;verb=123;"),
            (std::vector<std::string>{pane(), "hide", "offer 1.1.2.8"}));
  ASSERT_EQ(site_.requests_for("/version.php").size(), 1u);
}

TEST_F(CheckVersion, PageForms) {
  struct Case {
    const char* body;
    const char* offered;  // nullptr: no offer
  };
  const Case cases[] = {
      {"VERSION=1.1.2.9;", "1.1.2.9"},                         // key in capitals
      {"VERSION=1.1.2.9B;", nullptr},                          // not a dotted number
      {"<p>Version=2.0;</p>", "2.0"},                          // anywhere in the body
      {"version=1.1.2.10;", "1.1.2.10"},                       // numbers: 10 after 7
      {"exe=a;version=1.0.0.1;version=1.1.2.9;", nullptr},     // first key counts; older: none
      {"version=1.1.2.6;", nullptr},                           // older
      {"version=1.1.2.7 ;", nullptr},                          // written differently, not newer
      {"version=01.1.2.7;", nullptr},                          // the same version
      {"version=1.1.2.7;", nullptr},                           // equal to exe_version()
      {"version=1.1.2.8", nullptr},                            // no closing ";"
      {"version=;", nullptr},                                  // empty value
      {"exe=zephyra-new;verb=1;", nullptr},                    // no version key
      {"", nullptr},
      {"version=1.1.2.8;\xff", nullptr},                       // not UTF-8: the whole text empty
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    // These two calls are expected for every page, even an empty or unreadable one; only the offer
    // depends on the body.
    std::vector<std::string> expected{pane(), "hide"};
    if (c.offered) expected.push_back(std::string("offer ") + c.offered);
    EXPECT_EQ(check_with_page(c.body), expected);
  }
}

TEST_F(CheckVersion, NoNetworkShowsNoOffer) {
  demo::DemoSite gone;
  ASSERT_TRUE(gone.start());
  // The settings are taken while the site still runs and it is stopped afterwards, so the address
  // is well formed but nothing answers there.
  VendorSettings vendor = local_vendor(gone);
  gone.stop();
  RecordingUi ui;
  check_version(vendor, ui, folder_.file("zephyra"));
  // pane() would not do here: it names the fixture's own site, which is still running.
  EXPECT_EQ(ui.calls, (std::vector<std::string>{"navigate " + vendor.vendor_site + "/adv.php", "hide"}));
}

// A program the update can't replace gets a note of the newer version, never the offer; an
// older version gets neither.
TEST_F(CheckVersion, ProgramThatCantBeReplacedGetsANoteInstead) {
  struct Case {
    const char* name;
    // Held as a string of its own because some paths are built at run time, and a bare pointer
    // into such a temporary would dangle.
    std::string program;
    const char* body;
    const char* shown;  // nullptr: nothing after "hide"
  };
  // The older and equal rows show that a program in a package's place gets a note only for a newer
  // version, not merely for being irreplaceable.
  const Case cases[] = {
      {"package", "/usr/bin/zephyra", "version=1.1.2.8;", "note 1.1.2.8"},
      {"no folder", folder_.file("missing/zephyra"), "version=1.1.2.8;",
       "note 1.1.2.8"},
      {"package, older", "/usr/bin/zephyra", "version=1.1.2.6;", nullptr},
      {"package, same", "/usr/bin/zephyra", "version=1.1.2.7;", nullptr},
      {"writable", folder_.file("zephyra"), "version=1.1.2.8;", "offer 1.1.2.8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> expected{pane(), "hide"};
    if (c.shown) expected.push_back(c.shown);
    EXPECT_EQ(check_with_page(c.body, c.program), expected);
  }
}

}  // namespace
}  // namespace zephyra
