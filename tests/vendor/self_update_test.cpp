// The self-update against the local vendor site, on real files in a temporary program folder.
// Keys are made at run time; the served program file is signed with sign_file and its check
// value published as "verb=", as the vendor does.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "demo_site/demo_site.h"
#include "platform/program/code_signature.h"
#include "support/file_bytes.h"
#include "support/temp_dir.h"
#include "vendor/vendor.h"
#include "vendor_test_support.h"

namespace zephyra {
namespace {

using testing::local_vendor;
using testing::read_file;
using testing::RecordingUi;
using testing::TempDir;
using testing::write_file;

const std::string kOldProgram = "old program bytes";
// 38 counts 34 characters of text, the bytes 0, 1 and 2, and the literal's own closing zero.
const std::string kNewProgram = std::string("new program bytes, version 1.1.2.8\0\x01\x02", 38);
constexpr mode_t kProgramMode = 0750;  // not the 0644 a fresh download gets

mode_t mode_of(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// Looks at the name itself without following links, so a dangling link counts as existing. With an
// error code passed in, a failed lookup doesn't throw.
bool exists(const std::string& path) {
  std::error_code ignored;
  return std::filesystem::exists(std::filesystem::symlink_status(path, ignored));
}

// The folder's entries, for "nothing else was created or moved".
std::vector<std::string> entries(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

class SelfUpdate : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(site_.start());
    key_ = generate_key_pair();
    ASSERT_FALSE(key_.public_key_hex.empty());
    write_file(program_, kOldProgram);
    ASSERT_EQ(::chmod(program_.c_str(), kProgramMode), 0);
  }

  // The bytes of kNewProgram signed with `private_key_hex` (unsigned when it is empty).
  std::string served_file(const std::string& private_key_hex) {
    write_file(staging_.file("new"), kNewProgram);
    if (!private_key_hex.empty()) {
      EXPECT_TRUE(sign_file(staging_.file("new"), private_key_hex));
    }
    return read_file(staging_.file("new"));
  }
  // The check value the vendor publishes for these bytes.
  std::string check_value_of(const std::string& bytes) {
    write_file(staging_.file("value"), bytes);
    return file_check_value(staging_.file("value"));
  }
  void serve(const std::string& exe, const std::string& bytes, const std::string& verb_part) {
    site_.add_page("/downloads/" + exe, bytes, 200, "application/octet-stream");
    site_.add_page("/version.php", "version=1.1.2.8;exe=" + exe + ";" + verb_part);
  }
  void serve_good() {
    std::string bytes = served_file(key_.private_key_hex);
    serve("zephyra-new", bytes, "verb=" + check_value_of(bytes) + ";");
  }
  UpdateOutcome update() {
    ui_.calls.clear();
    return self_update(local_vendor(site_, key_.public_key_hex), ui_, program_);
  }
  std::string pane() const { return "navigate " + site_.base_url() + "/adv.php"; }
  std::string update_file() const { return folder_.file("zephyra-new"); }
  std::string backup() const { return folder_.file("old-zeph.exe"); }
  std::size_t downloads_requested() const {
    std::size_t count = 0;
    for (const auto& request : site_.requests())
      if (request.target.rfind("/downloads", 0) == 0) ++count;
    return count;
  }
  // The retry state: only the failure told, the program file as it was, no backup.
  void expect_retry_nothing_moved(const std::string& failure) {
    EXPECT_EQ(ui_.calls, (std::vector<std::string>{pane(), "failed " + failure}));
    EXPECT_EQ(read_file(program_), kOldProgram);
    EXPECT_EQ(mode_of(program_), kProgramMode);
    EXPECT_FALSE(exists(backup()));
  }

  demo::DemoSite site_;
  TempDir folder_;
  TempDir staging_;
  KeyPair key_;
  // Built from folder_, so it must stay declared after it: members are initialised in the order of
  // their declaration.
  std::string program_ = folder_.file("zephyra");
  RecordingUi ui_;
};

TEST_F(SelfUpdate, SignedFileWithItsValueReplacesTheProgram) {
  serve_good();
  const std::string served = read_file(staging_.file("new"));
  EXPECT_EQ(update(), UpdateOutcome::finished);
  EXPECT_EQ(ui_.calls, (std::vector<std::string>{pane(), "finished", "restart", "hide"}));
  EXPECT_EQ(read_file(program_), served);
  EXPECT_EQ(mode_of(program_), kProgramMode);
  EXPECT_EQ(read_file(backup()), kOldProgram);
  EXPECT_FALSE(exists(update_file()));
  EXPECT_EQ(site_.requests_for("/downloads/zephyra-new").size(), 1u);
  EXPECT_EQ(site_.requests_for("/version.php").size(), 1u);
}

TEST_F(SelfUpdate, TakenBackupNameIsKeptAndTheProgramLeftAlone) {
  serve_good();
  ASSERT_EQ(update(), UpdateOutcome::finished);
  const std::string installed = read_file(program_);

  EXPECT_EQ(update(), UpdateOutcome::mismatch);
  EXPECT_EQ(ui_.calls, (std::vector<std::string>{pane(), "failed backup_taken"}));
  EXPECT_EQ(read_file(program_), installed);
  EXPECT_EQ(read_file(backup()), kOldProgram);
}

TEST_F(SelfUpdate, BackupNameTakenBySomethingElseIsNeverReplaced) {
  serve_good();
  ASSERT_EQ(::symlink("nowhere", backup().c_str()), 0);  // a dangling link still takes the name
  EXPECT_EQ(update(), UpdateOutcome::mismatch);
  EXPECT_EQ(ui_.calls, (std::vector<std::string>{pane(), "failed backup_taken"}));
  EXPECT_EQ(read_file(program_), kOldProgram);
  EXPECT_EQ(std::filesystem::read_symlink(backup()), "nowhere");
}

TEST_F(SelfUpdate, WrongOrMissingCheckValueIsAMismatch) {
  const std::string bytes = served_file(key_.private_key_hex);
  const std::string value = check_value_of(bytes);
  const std::string verbs[] = {"verb=" + value + " ;", "verb=" + value.substr(1) + ";", "verb=;", "",
                               "verb=" + value};  // no closing ";"
  for (const std::string& verb : verbs) {
    SCOPED_TRACE(verb);
    serve("zephyra-new", bytes, verb);
    EXPECT_EQ(update(), UpdateOutcome::mismatch);
    expect_retry_nothing_moved("not_verified");
    // The unverified download is gone, under its own name and any other.
    EXPECT_EQ(entries(folder_.path()), std::vector<std::string>{"zephyra"});
  }
}

TEST_F(SelfUpdate, FileSignedWithAnotherKeyIsAMismatch) {
  const std::string bytes = served_file(generate_key_pair().private_key_hex);
  serve("zephyra-new", bytes, "verb=" + check_value_of(bytes) + ";");
  EXPECT_EQ(update(), UpdateOutcome::mismatch);
  expect_retry_nothing_moved("not_verified");
}

TEST_F(SelfUpdate, UnsignedFileIsAMismatch) {
  const std::string bytes = served_file("");
  serve("zephyra-new", bytes, "verb=" + check_value_of(bytes) + ";");
  EXPECT_EQ(update(), UpdateOutcome::mismatch);
  expect_retry_nothing_moved("not_verified");
}

TEST_F(SelfUpdate, ABuildWithoutAVendorKeyNeverInstalls) {
  serve_good();
  ui_.calls.clear();
  EXPECT_EQ(self_update(local_vendor(site_, ""), ui_, program_), UpdateOutcome::mismatch);
  expect_retry_nothing_moved("not_verified");
}

TEST_F(SelfUpdate, ErrorPageOfTheDownloadIsAMismatch) {
  std::string bytes = served_file(key_.private_key_hex);
  site_.add_page("/version.php", "version=1.1.2.8;exe=zephyra-new;verb=" + check_value_of(bytes) + ";");
  site_.add_page("/downloads/zephyra-new", "not found", 404);
  EXPECT_EQ(update(), UpdateOutcome::mismatch);
  expect_retry_nothing_moved("not_verified");
}

TEST_F(SelfUpdate, UnusableFileNamesDownloadNothing) {
  serve_good();
  // Names that lead out of the folder or to the folder itself, hold a separator or a colon, are
  // empty, or belong to the program or its backup. They end as no_file with the offer hidden, not
  // as a mismatch with a retry caption.
  const std::string names[] = {"..", ".", "a/b", "c:x", "a\\b", "", "/etc", "zephyra", "old-zeph.exe"};
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    site_.add_page("/version.php", "version=1.1.2.8;exe=" + name + ";verb=1;");
    EXPECT_EQ(update(), UpdateOutcome::no_file);
    EXPECT_EQ(ui_.calls, (std::vector<std::string>{pane(), "hide"}));
    EXPECT_EQ(downloads_requested(), 0u);
    EXPECT_EQ(entries(folder_.path()), std::vector<std::string>{"zephyra"});
    EXPECT_EQ(read_file(program_), kOldProgram);
  }
}

// "exe=" comes from outside: a zero byte would let the file calls act on the name in front of it
// (here the backup's), which no name check looked at; other control bytes are refused alike.
TEST_F(SelfUpdate, NamesWithControlBytesDownloadNothing) {
  serve_good();
  write_file(backup(), "older backup");
  // Lengths are spelled out because a plain literal would end at its first zero byte:
  // "old-zeph.exe" is 12, and the zero and the x make 14.
  const std::string names[] = {std::string("old-zeph.exe\0x", 14), std::string("zephyra\0", 8),
                               std::string("\0zephyra-new", 12), "zephyra-new\n", "a\tb", "a\x7f"};
  for (const std::string& name : names) {
    SCOPED_TRACE(::testing::PrintToString(name));
    site_.add_page("/version.php", "version=1.1.2.8;exe=" + name + ";verb=1;");
    EXPECT_EQ(update(), UpdateOutcome::no_file);
    EXPECT_EQ(ui_.calls, (std::vector<std::string>{pane(), "hide"}));
    EXPECT_EQ(downloads_requested(), 0u);
    EXPECT_EQ(entries(folder_.path()), (std::vector<std::string>{"old-zeph.exe", "zephyra"}));
    EXPECT_EQ(read_file(backup()), "older backup");
    EXPECT_EQ(read_file(program_), kOldProgram);
  }
}

// The download lands in a new file of its own: whatever already holds the update's name, or any
// other name in the folder, keeps its bytes when the check fails, and is never replaced.
TEST_F(SelfUpdate, FailedCheckLeavesEveryFileUntouched) {
  const std::string bytes = served_file(key_.private_key_hex);
  write_file(update_file(), "a file of the user's");
  write_file(backup(), "older backup");
  struct Case {
    std::string verb;
    const char* failure;
  };
  const Case cases[] = {
      {"verb=1;", "not_verified"},
      {"verb=" + check_value_of(bytes) + ";", "not_named"},  // verified, but the name is the user's
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.verb);
    serve("zephyra-new", bytes, c.verb);
    EXPECT_EQ(update(), UpdateOutcome::mismatch);
    EXPECT_EQ(ui_.calls, (std::vector<std::string>{pane(), std::string("failed ") + c.failure}));
    EXPECT_EQ(downloads_requested(), site_.requests_for("/version.php").size());
    EXPECT_EQ(entries(folder_.path()), (std::vector<std::string>{"old-zeph.exe", "zephyra", "zephyra-new"}));
    EXPECT_EQ(read_file(update_file()), "a file of the user's");
    EXPECT_EQ(read_file(backup()), "older backup");
    EXPECT_EQ(read_file(program_), kOldProgram);
    EXPECT_EQ(mode_of(program_), kProgramMode);
  }
}

TEST_F(SelfUpdate, NoVersionPageHidesTheOffer) {
  // The first page has no exe field. The second ends in a byte that isn't valid UTF-8, which
  // empties the whole text, so its otherwise usable fields count for nothing.
  const char* pages[] = {"version=1.1.2.8;", "version=1.1.2.8;exe=zephyra-new;verb=1;\xff"};
  for (const char* page : pages) {
    SCOPED_TRACE(page);
    site_.add_page("/version.php", page);
    EXPECT_EQ(update(), UpdateOutcome::no_file);
    EXPECT_EQ(ui_.calls, (std::vector<std::string>{pane(), "hide"}));
  }
  site_.stop();
  EXPECT_EQ(update(), UpdateOutcome::no_file);
  EXPECT_EQ(ui_.calls, (std::vector<std::string>{pane(), "hide"}));
  EXPECT_EQ(entries(folder_.path()), std::vector<std::string>{"zephyra"});
}

// It used to end silently, leaving "updating..." for good; now it says why.
TEST_F(SelfUpdate, DownloadThatCantBeWrittenSaysWhy) {
  serve_good();
  // The program's folder is a file, so nothing can be created in it.
  const std::string folder = staging_.file("not-a-folder");
  write_file(folder, "");
  ui_.calls.clear();
  EXPECT_EQ(self_update(local_vendor(site_, key_.public_key_hex), ui_, folder + "/zephyra"),
            UpdateOutcome::failed);
  EXPECT_EQ(ui_.calls, (std::vector<std::string>{pane(), "failed not_replaceable"}));
  EXPECT_EQ(ui_.reasons, std::vector<std::string>{"the program's folder can't be written"});
  EXPECT_EQ(downloads_requested(), 0u);
  EXPECT_EQ(read_file(folder), "");
}

TEST_F(SelfUpdate, NoNewerVersionIsNeverDownloaded) {
  const std::string bytes = served_file(key_.private_key_hex);
  const std::string verb = "verb=" + check_value_of(bytes) + ";";
  // A good file is there to be fetched, so only the version comparison can be what holds the
  // download back.
  site_.add_page("/downloads/zephyra-new", bytes, 200, "application/octet-stream");
  for (const char* version : {"1.1.2.6", "1.1.2.7", "01.1.2.7", "1.1.2.8B"}) {
    SCOPED_TRACE(version);
    site_.add_page("/version.php", std::string("version=") + version + ";exe=zephyra-new;" + verb);
    EXPECT_EQ(update(), UpdateOutcome::no_file);
    EXPECT_EQ(ui_.calls, (std::vector<std::string>{pane(), "hide"}));
    EXPECT_EQ(downloads_requested(), 0u);
    EXPECT_EQ(entries(folder_.path()), std::vector<std::string>{"zephyra"});
    EXPECT_EQ(read_file(program_), kOldProgram);
  }
}

TEST_F(SelfUpdate, APackagesProgramIsNeverReplaced) {
  serve_good();
  ui_.calls.clear();
  EXPECT_EQ(self_update(local_vendor(site_, key_.public_key_hex), ui_, "/usr/bin/zephyra-test-absent"),
            UpdateOutcome::failed);
  EXPECT_EQ(ui_.calls, (std::vector<std::string>{pane(), "failed not_replaceable"}));
  EXPECT_EQ(ui_.reasons,
            std::vector<std::string>{"the program belongs to a package: update it with the package manager"});
  EXPECT_EQ(downloads_requested(), 0u);
}

TEST_F(SelfUpdate, EveryFailureSaysWhy) {
  struct Case {
    const char* name;
    const char* verb;  // nullptr: the true check value
    bool backup_taken;
    UpdateOutcome outcome;
    const char* failure;
    const char* reason;
  };
  const Case cases[] = {
      {"wrong check value", "verb=1;", false, UpdateOutcome::mismatch, "not_verified",
       "the downloaded file failed its check value or signature"},
      {"backup taken", nullptr, true, UpdateOutcome::mismatch, "backup_taken",
       "an older backup holds the name old-zeph.exe"},
  };
  const std::string bytes = served_file(key_.private_key_hex);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.backup_taken) write_file(backup(), "older backup");
    serve("zephyra-new", bytes, c.verb ? c.verb : "verb=" + check_value_of(bytes) + ";");
    ui_.reasons.clear();
    EXPECT_EQ(update(), c.outcome);
    EXPECT_EQ(ui_.calls, (std::vector<std::string>{pane(), std::string("failed ") + c.failure}));
    EXPECT_EQ(ui_.reasons, std::vector<std::string>{c.reason});
    EXPECT_EQ(read_file(program_), kOldProgram);
  }
}

TEST_F(SelfUpdate, FolderAtTheDownloadNameIsLeftAlone) {
  serve_good();
  std::filesystem::create_directory(update_file());
  EXPECT_EQ(update(), UpdateOutcome::mismatch);
  expect_retry_nothing_moved("not_named");
  EXPECT_TRUE(std::filesystem::is_directory(update_file()));
  EXPECT_EQ(entries(folder_.path()), (std::vector<std::string>{"zephyra", "zephyra-new"}));
}

TEST_F(SelfUpdate, LinkAtTheDownloadNameIsNotMovedIntoPlace) {
  serve_good();
  ASSERT_EQ(::symlink(staging_.file("target").c_str(), update_file().c_str()), 0);
  EXPECT_EQ(update(), UpdateOutcome::mismatch);
  expect_retry_nothing_moved("not_named");
}

TEST_F(SelfUpdate, FailedBackupLeavesTheFolderAsItWas) {
  // The program file is made a mount point (a bind mount in a private mount namespace of a child
  // process), which neither link() nor rename() moves: the download is verified and named, and the
  // backup step fails. The verified file is taken away again, the program left as it was.
  serve_good();
  write_file(staging_.file("mounted"), kOldProgram);
  const std::string report_path = staging_.file("report");
  site_.stop();  // the child serves the same routes from a site of its own

  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::ofstream report(report_path);
    auto write_map = [](const char* file, const std::string& text) {
      std::ofstream out(file);
      out << text;
      return static_cast<bool>(out.flush());
    };
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) {
      report << "unshare " << errno << "\n";
      report.close();
      ::_exit(2);
    }
    if (!write_map("/proc/self/setgroups", "deny") || !write_map("/proc/self/uid_map", "0 0 1") ||
        !write_map("/proc/self/gid_map", "0 0 1") ||
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount(staging_.file("mounted").c_str(), program_.c_str(), nullptr, MS_BIND, nullptr) != 0) {
      report << "mount " << errno << "\n";
      report.close();
      ::_exit(3);
    }
    demo::DemoSite site;
    site.start();
    const std::string bytes = read_file(staging_.file("new"));
    site.add_page("/downloads/zephyra-new", bytes, 200, "application/octet-stream");
    site.add_page("/version.php", "version=1.1.2.8;exe=zephyra-new;verb=" + check_value_of(bytes) + ";");
    RecordingUi ui;
    UpdateOutcome outcome = self_update(local_vendor(site, key_.public_key_hex), ui, program_);
    report << "outcome " << static_cast<int>(outcome) << "\n";
    for (const std::string& call : ui.calls) report << call.substr(0, call.find(' ')) << "|" << call << "\n";
    report << "downloads " << site.requests_for("/downloads/zephyra-new").size() << "\n";
    report.close();
    site.stop();
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  const std::string report = read_file(report_path);
  ASSERT_TRUE(WIFEXITED(status)) << report;
  ASSERT_EQ(WEXITSTATUS(status), 0) << report;

  EXPECT_NE(report.find("outcome " + std::to_string(static_cast<int>(UpdateOutcome::mismatch)) + "\n"),
            std::string::npos)
      << report;
  EXPECT_NE(report.find("failed|failed no_backup\n"), std::string::npos) << report;
  EXPECT_EQ(report.find("restart"), std::string::npos) << report;
  EXPECT_NE(report.find("downloads 1\n"), std::string::npos) << report;
  EXPECT_EQ(read_file(staging_.file("mounted")), kOldProgram);
  EXPECT_EQ(read_file(program_), kOldProgram);
  EXPECT_EQ(mode_of(program_), kProgramMode);
  EXPECT_EQ(entries(folder_.path()), std::vector<std::string>{"zephyra"});
}

}  // namespace
}  // namespace zephyra
