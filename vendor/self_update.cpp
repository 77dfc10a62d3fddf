#include <algorithm>
#include <cerrno>
#include <string>
#include <utility>

#include "platform/program/code_signature.h"
#include "talvik_proc/fetch.h"
#include "platform/files/files.h"
#include "talvik_proc/exe_version.h"
#include "vendor/program_place.h"
#include "vendor/vendor_internal.h"
#include "vendor/version_order.h"

namespace zephyra {

namespace {

constexpr char kBackupName[] = "old-zeph.exe";

constexpr char kDownloadPrefix[] = ".zephyra-update-";

// The "exe=" value names a file in the program folder only when it is a plain name. It comes from
// outside: control bytes are refused, a zero byte above all, since the system would act on the
// shorter name in front of it, one that no check here looked at.
bool is_plain_file_name(const std::string& name) {
  const bool control = std::any_of(name.begin(), name.end(), [](char c) {
    return static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
  });
  return !name.empty() && !control && name != "." && name != ".." &&
         name.find_first_of("\\/:") == std::string::npos;
}

// The download's own file, removed unless it was given its name.
class DownloadFile {
 public:
  explicit DownloadFile(std::string path) : path_(std::move(path)) {}
  ~DownloadFile() {
    if (!path_.empty()) files::remove(path_);
  }
  DownloadFile(const DownloadFile&) = delete;
  DownloadFile& operator=(const DownloadFile&) = delete;
  const std::string& path() const { return path_; }
  void keep() { path_.clear(); }

 private:
  std::string path_;
};

// Every failure tells the user its reason; a further click retries.
UpdateOutcome fail(VendorUi& ui, UpdateOutcome outcome, UpdateFailure kind, std::string reason) {
  ui.update_failed({kind, std::move(reason)});
  return outcome;
}

enum class BackupResult { made, taken, failed };

// Puts the program file under the backup name without ever replacing a file of that name.
// A hard link keeps the program file at its path the whole time; where the file system has no
// hard links, a rename that refuses to replace does the same job.
BackupResult make_backup(const std::string& program_path, const std::string& backup_path, bool& linked) {
  linked = false;
  int error = 0;
  if (files::link(program_path, backup_path, &error)) {
    linked = true;
    return BackupResult::made;
  }
  if (error == EEXIST) return BackupResult::taken;
  if (files::rename_no_replace(program_path, backup_path, &error)) return BackupResult::made;
  return error == EEXIST ? BackupResult::taken : BackupResult::failed;
}

}  // namespace

UpdateOutcome self_update(const VendorSettings& vendor, VendorUi& ui, const std::string& program_path) {
  require_intact_vendor_site(vendor);
  ui.navigate_pane(vendor.vendor_site + "/adv.php");
  const std::string page = read_version_page(vendor);
  const std::string exe = version_page_value(page, "exe=");
  const std::string verb = version_page_value(page, "verb=");

  const auto slash = program_path.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : program_path.substr(0, slash);
  const std::string program_name = slash == std::string::npos ? program_path : program_path.substr(slash + 1);
  // The program file and the backup are never the update's name.
  if (!files::is_usable_path(program_path))
    return fail(ui, UpdateOutcome::failed, UpdateFailure::program_not_found, "the program's own file can't be found");
  // Never an older version, nor the same one again: the offer was made for a newer one.
  if (!is_plain_file_name(exe) || exe == program_name || exe == kBackupName ||
      !is_newer_version(version_page_value(page, "version="), exe_version())) {
    ui.hide_offer();
    return UpdateOutcome::no_file;
  }
  if (slash == std::string::npos)
    return fail(ui, UpdateOutcome::failed, UpdateFailure::program_not_found, "the program's own file can't be found");
  // The offer is not made for such a program; the place may have changed since the check.
  if (const ProgramPlace place = program_place(program_path); place != ProgramPlace::replaceable)
    return fail(ui, UpdateOutcome::failed, UpdateFailure::not_replaceable, program_place_reason(place));

  const std::string update_file_path = folder + "/" + exe;
  const std::string backup_path = folder + "/" + kBackupName;

  // The download goes to a file of its own, created new, so that no file already in the folder
  // (the backup, a file the name check did not foresee) ever receives bytes not yet verified.
  // It gets its name only after the check value and the signature have passed.
  std::string download_path;
  auto download = files::OutputFile::create_unique(folder, kDownloadPrefix, download_path);
  if (!download) return fail(ui, UpdateOutcome::failed, UpdateFailure::not_saved, "the update can't be saved in the program's folder");
  DownloadFile downloaded(download_path);
  const bool written = fetch_into(vendor.vendor_site + "/downloads/" + exe, *download);  // not escaped
  download.reset();
  if (!written) return fail(ui, UpdateOutcome::failed, UpdateFailure::not_downloaded, "the new version could not be downloaded");

  // The vendor publishes the check value of the file it serves, so the value is computed over the
  // whole downloaded file, its signature trailer included.
  auto value = compute_file_check_value(downloaded.path());
  if (!value) return fail(ui, UpdateOutcome::failed, UpdateFailure::download_unreadable, "the downloaded file can't be read");
  // The signature is checked before any rename; a file that fails it counts as a mismatch.
  if (*value != verb || !verify_signed_file(downloaded.path(), vendor.public_key_hex))
    return fail(ui, UpdateOutcome::mismatch, UpdateFailure::not_verified, "the downloaded file failed its check value or signature");

  const auto program_status = files::status(program_path);
  if (!program_status) return fail(ui, UpdateOutcome::mismatch, UpdateFailure::program_unreadable, "the program file can't be read");
  // The new file gets the old file's permission bits (it was created for its owner only).
  // Naming it never replaces a file, nor a link, that already holds the name.
  if (!files::set_mode(downloaded.path(), program_status->mode) ||
      !files::rename_no_replace(downloaded.path(), update_file_path))
    return fail(ui, UpdateOutcome::mismatch, UpdateFailure::not_named, "the new file can't be named " + exe);
  downloaded.keep();

  bool linked = false;
  switch (make_backup(program_path, backup_path, linked)) {
    case BackupResult::made:
      break;
    case BackupResult::taken:  // an older backup is kept, never overwritten
      files::remove(update_file_path);  // ours, named above: the folder is left as it was
      return fail(ui, UpdateOutcome::mismatch, UpdateFailure::backup_taken, std::string("an older backup holds the name ") + kBackupName);
    case BackupResult::failed:
      files::remove(update_file_path);
      return fail(ui, UpdateOutcome::mismatch, UpdateFailure::no_backup, "the backup of the program can't be made");
  }
  if (!files::rename(update_file_path, program_path)) {
    // Undo the backup so the program file stays at its path, as it was.
    if (linked)
      files::remove(backup_path);
    else
      files::rename_no_replace(backup_path, program_path);
    files::remove(update_file_path);
    return fail(ui, UpdateOutcome::mismatch, UpdateFailure::not_replaced, "the program file can't be replaced");
  }

  ui.update_finished();
  ui.show_restart_message();
  ui.hide_offer();
  return UpdateOutcome::finished;
}

}  // namespace zephyra
