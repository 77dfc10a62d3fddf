// Delete item and delete file on items without a running worker: what leaves the table, which
// files go, and what dllist holds afterwards.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "manager/file_disposal.h"
#include "manager/item_commands.h"
#include "manager/settings.h"
#include "manager/settings_store.h"
#include "platform/files/files.h"
#include "platform/store/registry.h"
#include "platform/store/registry_support.h"
#include "support/file_bytes.h"
#include "support/temp_dir.h"

namespace zephyra::testing {
namespace {

namespace fs = std::filesystem;

// Works on rows that no worker is receiving. gtest builds a new fixture object for each test, so
// each starts with an empty table and a folder of its own. Once a row is removed, the number in an
// id or file name no longer matches the row for the items after it.
class DeleteCommands : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(config.ok()); }

  // Items "v0", "v1", ... each with an output file and a sidecar file in the folder.
  void fill(int count, Status status = Status::incomplete) {
    // Numbers start at 0 on each call, so the table must be empty beforehand: at(i) below is the
    // item just added only if it landed at row i.
    for (int i = 0; i < count; ++i) {
      const std::string n = std::to_string(i);
      ASSERT_EQ(table.add_download("http://s/" + n, dir.path(), "t" + n, "mp4", "v" + n, 0),
                AddResult::added);
      table.at(i)->status = status;
      write_file(output(i), "bytes of " + n);
      write_file(sidecar(i), "100\r\n" + output(i) + "\r\nt" + n + ".mp4\r\nmp4\r\n");
    }
  }
  std::string output(int i) const { return dir.file("t" + std::to_string(i) + ".mp4"); }
  // The sidecar is named after the id, the output after the title and extension, so two items with
  // one id share a sidecar while their outputs can differ.
  std::string sidecar(int i) const { return dir.file("v" + std::to_string(i) + ".info"); }

  std::vector<std::string> ids() const {
    std::vector<std::string> out;
    for (const auto& item : table.snapshot()) out.push_back(item->id);
    return out;
  }
  // Opens the key afresh on each call, so it reads what a command has stored, not what the table
  // holds. A key that can't be opened gives nullopt, which equals no string and so fails the
  // comparison.
  static std::optional<std::string> dllist() {
    auto key = RegistryKey::open(kSettingsKey);
    if (!key) return std::nullopt;
    return key->read_string("dllist");
  }

  registry_test::TemporaryConfig config;
  TempDir dir;
  DownloadTable table;
};

// The selection counts rows as they stood before the command. Removing row 1 first moves v3 to row
// 2 and v4 to row 3, so a plain upward pass over 1 and 3 would lose v4 instead of v3.
TEST_F(DeleteCommands, DelWithRowsOneAndThreeOfSixRemovesBothAndKeepsTheirFiles) {
  fill(6);
  const auto row2 = table.at(2), row4 = table.at(4), row5 = table.at(5);
  const CommandResult result = delete_item_command(table, {1, 3});
  EXPECT_EQ(result.items, 2);
  EXPECT_TRUE(result.list_saved);
  EXPECT_EQ(table.download_count(), 4);
  EXPECT_EQ(ids(), (std::vector<std::string>{"v0", "v2", "v4", "v5"}));
  EXPECT_EQ(table.at(1), row2);
  EXPECT_EQ(table.at(2), row4);
  EXPECT_EQ(table.at(3), row5);
  EXPECT_EQ(dllist(), "v0\r\nv2\r\nv4\r\nv5\r\n");
  for (int i = 0; i < 6; ++i) {
    EXPECT_TRUE(fs::exists(output(i))) << i;
    EXPECT_TRUE(fs::exists(sidecar(i))) << i;
  }
  EXPECT_EQ(result.files_deleted, 0);
}

TEST_F(DeleteCommands, DeleteItemInAnyOrderOfRowsRemovesExactlyThoseItems) {
  fill(5);
  // Row 2 counts once though it is named twice, and row 8 is past the last row, 4, so it is
  // ignored. That leaves 4, 0 and 2: three items.
  const CommandResult result = delete_item_command(table, {4, 0, 2, 2, 8});
  EXPECT_EQ(result.items, 3);
  EXPECT_EQ(ids(), (std::vector<std::string>{"v1", "v3"}));
  EXPECT_EQ(dllist(), "v1\r\nv3\r\n");
}

TEST_F(DeleteCommands, EmptySelectionRewritesTheListUnchanged) {
  fill(2);
  ASSERT_TRUE(save_download_list(table));
  {
    auto key = RegistryKey::open(kSettingsKey);
    ASSERT_TRUE(key);
    // A wrong value is planted so that a command that skips the save on an empty selection would
    // be caught; the table doesn't change, so finding the right list alone would prove nothing.
    ASSERT_TRUE(key->write_string("dllist", "stale\r\n"));
  }
  EXPECT_EQ(delete_item_command(table, {}).items, 0);
  EXPECT_EQ(dllist(), "v0\r\nv1\r\n");
  ASSERT_TRUE(RegistryKey::open(kSettingsKey)->write_string("dllist", "stale\r\n"));
  EXPECT_EQ(delete_file_command(table, {}).items, 0);
  EXPECT_EQ(dllist(), "v0\r\nv1\r\n");
  EXPECT_EQ(table.download_count(), 2);
}

TEST_F(DeleteCommands, DeleteFileRemovesOutputSidecarAndEntryForEveryStatus) {
  // Receiving isn't among these nine states; command_workers_test.cpp covers it with a real
  // worker.
  const std::vector<Status> states = {Status::queued,       Status::idle,        Status::complete,
                                      Status::complete_new, Status::incomplete,  Status::no_source,
                                      Status::open_failed,  Status::pause_request, Status::delete_request};
  fill(static_cast<int>(states.size()) + 1);
  for (std::size_t i = 0; i < states.size(); ++i) table.at(static_cast<int>(i))->status = states[i];
  // The snapshot's shared pointers keep the removed items alive, so their status can still be read
  // after the table has dropped them. The last one is taken out because it stays in the table.
  std::vector<std::shared_ptr<Tinetfile>> removed = table.snapshot();
  removed.pop_back();

  const CommandResult result =
      delete_file_command(table, select_all_rows(static_cast<int>(states.size())));
  EXPECT_EQ(result.items, static_cast<int>(states.size()));
  EXPECT_EQ(result.files_deleted, 2 * static_cast<int>(states.size()));
  EXPECT_EQ(result.files_not_deleted, 0);
  EXPECT_TRUE(result.list_saved);
  const int last = static_cast<int>(states.size());
  EXPECT_EQ(ids(), std::vector<std::string>{"v" + std::to_string(last)});
  EXPECT_EQ(dllist(), "v" + std::to_string(last) + "\r\n");
  for (int i = 0; i < last; ++i) {
    EXPECT_FALSE(fs::exists(output(i))) << i;
    EXPECT_FALSE(fs::exists(sidecar(i))) << i;
  }
  EXPECT_TRUE(fs::exists(output(last)));  // the row not selected keeps its files
  EXPECT_TRUE(fs::exists(sidecar(last)));
  // Whatever its state before, a removed item ends as pause_request, a status to which pause,
  // start and restart don't apply.
  for (const auto& item : removed) EXPECT_EQ(item->status.load(), Status::pause_request);
}

TEST_F(DeleteCommands, DeleteFileWithoutFilesStillRemovesTheEntry) {
  fill(3);
  fs::remove(output(1));
  fs::remove(sidecar(1));
  const CommandResult result = delete_file_command(table, {1});
  EXPECT_EQ(result.items, 1);
  // A missing file is neither deleted nor a failure, so both counts stay at 0 and the row still
  // goes.
  EXPECT_EQ(result.files_deleted, 0);
  EXPECT_EQ(result.files_not_deleted, 0);
  EXPECT_EQ(ids(), (std::vector<std::string>{"v0", "v2"}));
  EXPECT_EQ(dllist(), "v0\r\nv2\r\n");
}

TEST_F(DeleteCommands, DeleteFileKeepsASidecarThatAnotherItemOfTheVideoStillUses) {
  // The same video twice in one folder, in two qualities: two files, one sidecar.
  ASSERT_EQ(table.add_download("http://s/hi", dir.path(), "clip", "mp4", "same", 0), AddResult::added);
  ASSERT_EQ(table.add_download("http://s/lo", dir.path(), "clip", "flv", "same", 0), AddResult::added);
  write_file(dir.file("clip.mp4"), "mp4 bytes");
  write_file(dir.file("clip.flv"), "flv bytes");
  write_file(dir.file("same.info"), "9\r\n");

  CommandResult result = delete_file_command(table, {0});
  EXPECT_EQ(result.files_deleted, 1);
  EXPECT_EQ(result.files_kept_shared, 1);
  EXPECT_FALSE(fs::exists(dir.file("clip.mp4")));
  EXPECT_TRUE(fs::exists(dir.file("same.info")));
  EXPECT_TRUE(fs::exists(dir.file("clip.flv")));

  // The last item of the video takes the sidecar with it.
  result = delete_file_command(table, {0});
  // The flv item has moved up to row 0, so the same selection now takes clip.flv and same.info:
  // two files.
  EXPECT_EQ(result.files_deleted, 2);
  EXPECT_FALSE(fs::exists(dir.file("same.info")));
  EXPECT_EQ(table.download_count(), 0);
  EXPECT_EQ(dllist(), "");
}

TEST_F(DeleteCommands, BothItemsOfTheVideoSelectedTakeTheSharedSidecar) {
  ASSERT_EQ(table.add_download("http://s/hi", dir.path(), "clip", "mp4", "same", 0), AddResult::added);
  ASSERT_EQ(table.add_download("http://s/lo", dir.path(), "clip", "flv", "same", 0), AddResult::added);
  write_file(dir.file("same.info"), "9\r\n");
  const CommandResult result = delete_file_command(table, {0, 1});
  // An item that leaves in the same command doesn't count as a user of the sidecar; otherwise the
  // first of the two rows handled would report it as kept.
  EXPECT_EQ(result.files_kept_shared, 0);
  EXPECT_FALSE(fs::exists(dir.file("same.info")));
}

TEST_F(DeleteCommands, AFileThatCannotBeDeletedIsCountedAndTheRestGoesOn) {
  fill(2);
  // A non-empty folder in the place of the output file can't be removed as a file.
  fs::remove(output(1));
  fs::create_directory(output(1));
  write_file(output(1) + "/inside", "x");
  const CommandResult result = delete_file_command(table, {0, 1});
  EXPECT_EQ(result.items, 2);
  EXPECT_EQ(result.files_not_deleted, 1);
  // These are t0.mp4, v0.info and v1.info: the failure on item 1's output stops neither its
  // sidecar from going nor its row from leaving the table.
  EXPECT_EQ(result.files_deleted, 3);
  EXPECT_FALSE(fs::exists(sidecar(1)));
  EXPECT_EQ(table.download_count(), 0);
  EXPECT_EQ(dllist(), "");
}

// Moves files into a folder of its own, as a trash would, except the files it has no trash for;
// the user's one answer is given in advance.
class FolderTrash : public FileDisposal {
 public:
  // Paths in without_trash are compared as plain strings, so they must be spelled just as the
  // command passes them to dispose().
  FolderTrash(std::string folder, std::set<std::string> without_trash, bool answer)
      : folder_(std::move(folder)), without_trash_(std::move(without_trash)), answer_(answer) {}
  // The no_trash answer comes before the file is touched, so the file is still in its place if the
  // user declines.
  Result dispose(const std::string& path) override {
    if (without_trash_.count(path) != 0) return Result::no_trash;
    return files::rename(path, folder_ + "/" + fs::path(path).filename().string()) ? Result::done
                                                                                    : Result::failed;
  }
  Result delete_for_good(const std::string& path) override { return plain_.delete_for_good(path); }
  bool confirm_delete_for_good() override {
    ++asked;
    return answer_;
  }
  int asked = 0;

 private:
  std::string folder_;
  std::set<std::string> without_trash_;
  bool answer_;
  PlainDelete plain_;
};

// Rows 0 to 3 of five selected; the files of v1 and v2 have no trash. Rows are taken bottom up.
TEST_F(DeleteCommands, FilesWithoutATrashAreDeletedForGoodOnlyWhenTheUserSaysSoOnce) {
  for (const bool answer : {true, false}) {
    SCOPED_TRACE(answer ? "delete for good" : "keep them");
    TempDir trash;
    fill(5);
    // Only the two outputs lack a trash; v1.info and v2.info have one. With a yes, item 1
    // therefore ends half in the trash and half deleted for good.
    FolderTrash disposal(trash.path(), {output(1), output(2)}, answer);
    const auto kept = table.snapshot();

    // v3 goes to the trash whole; t2.mp4 is then the first file without one and brings the
    // question. A yes also covers t1.mp4, a no ends the command there.
    const CommandResult result = delete_file_command(table, {0, 1, 2, 3}, nullptr, &disposal);

    EXPECT_EQ(disposal.asked, 1);
    EXPECT_TRUE(fs::exists(trash.file("t3.mp4")));  // before the question, in the trash
    EXPECT_TRUE(fs::exists(trash.file("v3.info")));
    if (answer) {
      EXPECT_EQ(ids(), std::vector<std::string>{"v4"});
      EXPECT_EQ(result.items, 4);
      EXPECT_EQ(result.items_kept, 0);
      for (int i : {1, 2}) {
        EXPECT_FALSE(fs::exists(output(i))) << i;  // deleted for good
        EXPECT_FALSE(fs::exists(trash.file("t" + std::to_string(i) + ".mp4"))) << i;
        EXPECT_TRUE(fs::exists(trash.file("v" + std::to_string(i) + ".info"))) << i;
      }
      EXPECT_TRUE(fs::exists(trash.file("t0.mp4")));
      EXPECT_EQ(dllist(), "v4\r\n");
    } else {
      // v3 went; v2 was stopped for the attempt and stays idle; v1 and v0 were not reached.
      EXPECT_EQ(ids(), (std::vector<std::string>{"v0", "v1", "v2", "v4"}));
      EXPECT_EQ(result.items, 1);
      EXPECT_EQ(result.items_kept, 3);
      for (int i : {0, 1, 2}) {
        EXPECT_TRUE(fs::exists(output(i))) << i;
        // v2.info could have gone to the trash, but it stays with its output: a no keeps both
        // files of the item.
        EXPECT_TRUE(fs::exists(sidecar(i))) << i;
      }
      EXPECT_EQ(kept[2]->status.load(), Status::idle);
      EXPECT_EQ(kept[1]->status.load(), Status::incomplete);
      EXPECT_EQ(kept[0]->status.load(), Status::incomplete);
      EXPECT_EQ(dllist(), "v0\r\nv1\r\nv2\r\nv4\r\n");
    }
    while (table.download_count() > 0) table.remove(0);
  }
}

TEST_F(DeleteCommands, TheDispatcherDeletesTheSelectedRows) {
  fill(3);
  RecordingShell shell;
  const VideoSite site{"h", "h"};
  CommandContext context{table, 0, {0, 2}, shell, site};
  EXPECT_EQ(run_item_command(ItemCommand::delete_file, context).items, 2);
  EXPECT_EQ(ids(), std::vector<std::string>{"v1"});
  EXPECT_FALSE(fs::exists(output(0)));
  EXPECT_FALSE(fs::exists(output(2)));
  EXPECT_TRUE(shell.calls.empty());
}

// A delete on a store that can't be written still deletes, says the list wasn't saved, and the
// window's saver tells its user once, however many deletes follow.
TEST_F(DeleteCommands, DeletesOnAStoreThatCantBeWrittenGoOnAndAreToldOnce) {
  fill(3);
  QueueSaver saver(table);
  std::vector<std::string> told;
  saver.set_notice([&told](const std::string& reason) { told.push_back(reason); });
  const fs::path blocked = config.folder() / "blocked";  // a plain file: root can't write under it
  std::ofstream(blocked) << "x";
  // From here on a save would have to use a plain file as if it were a folder, so it fails. fill()
  // has already run, and the table and its files are elsewhere.
  setenv("XDG_CONFIG_HOME", blocked.c_str(), 1);

  EXPECT_FALSE(delete_item_command(table, {0}, &saver).list_saved);
  RecordingShell shell;
  const VideoSite site{"h", "h"};
  CommandContext context{table, 0, {0}, shell, site, &saver};
  const CommandResult result = run_item_command(ItemCommand::delete_file, context);
  EXPECT_FALSE(result.list_saved);
  EXPECT_EQ(result.files_deleted, 2);
  EXPECT_EQ(ids(), std::vector<std::string>{"v2"});
  // Two saves failed, one in each command, but the notice came once, and it names the path that
  // stood in the way.
  ASSERT_EQ(told.size(), 1u);
  EXPECT_NE(told[0].find(blocked.string()), std::string::npos) << told[0];
}

}  // namespace
}  // namespace zephyra::testing
