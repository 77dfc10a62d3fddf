#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "platform/code_signature.h"
#include "talvik_proc/fetch.h"
#include "talvik_proc/tinetfile.h"
#include "vendor/vendor_internal.h"

namespace zephyra {

namespace {

constexpr char kBackupName[] = "old-zeph.exe";
constexpr char kRetryCaption[] = "Error try again.";

// The "exe=" value names a file in the program folder only when it is a plain name.
bool is_plain_file_name(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find_first_of("\\/:") == std::string::npos;
}

enum class BackupResult { made, taken, failed };

// Puts the program file under the backup name without ever replacing a file of that name.
// A hard link keeps the program file at its path the whole time; where the file system has no
// hard links, a rename that refuses to replace does the same job.
BackupResult make_backup(const std::string& program_path, const std::string& backup_path, bool& linked) {
  linked = false;
  if (::link(program_path.c_str(), backup_path.c_str()) == 0) {
    linked = true;
    return BackupResult::made;
  }
  if (errno == EEXIST) return BackupResult::taken;
  if (::renameat2(AT_FDCWD, program_path.c_str(), AT_FDCWD, backup_path.c_str(), RENAME_NOREPLACE) == 0)
    return BackupResult::made;
  return errno == EEXIST ? BackupResult::taken : BackupResult::failed;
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
  // The download replaces a file of its name: the program file itself or the backup would be
  // overwritten with bytes not yet verified.
  if (!is_plain_file_name(exe) || exe == program_name || exe == kBackupName) {
    ui.hide_offer();
    return UpdateOutcome::no_file;
  }
  if (slash == std::string::npos) return UpdateOutcome::failed;

  const std::string update_file_path = folder + "/" + exe;
  const std::string backup_path = folder + "/" + kBackupName;

  Tinetfile record;  // the update's own record, never part of the download table
  record.path = update_file_path;
  record.url = vendor.vendor_site + "/downloads/" + exe;  // used unchanged, not escaped
  // A file that can't be written or read back ends the update silently: the caller's
  // "updating..." stays, and a further click retries.
  if (!fetch_file(record)) return UpdateOutcome::failed;

  // The vendor publishes the check value of the file it serves, so the value is computed over the
  // whole downloaded file, its signature trailer included.
  auto value = compute_file_check_value(update_file_path);
  if (!value) return UpdateOutcome::failed;

  struct stat update_status {};
  // Only a regular file of its own is moved: a symbolic link placed at that name would put a file
  // other than the one verified at the program path.
  const bool regular = ::lstat(update_file_path.c_str(), &update_status) == 0 && S_ISREG(update_status.st_mode);
  // The signature is checked before any rename; a file that fails it counts as a mismatch.
  if (*value != verb || !regular || !verify_signed_file(update_file_path, vendor.public_key_hex)) {
    ui.set_offer_caption(kRetryCaption);
    return UpdateOutcome::mismatch;
  }

  struct stat program_status {};
  if (::stat(program_path.c_str(), &program_status) != 0) {
    ui.set_offer_caption(kRetryCaption);
    return UpdateOutcome::mismatch;
  }
  // The new file gets the old file's permission bits (it was created with the default ones).
  if (::chmod(update_file_path.c_str(), program_status.st_mode & 07777) != 0) {
    ui.set_offer_caption(kRetryCaption);
    return UpdateOutcome::mismatch;
  }

  bool linked = false;
  switch (make_backup(program_path, backup_path, linked)) {
    case BackupResult::made:
      break;
    case BackupResult::taken:  // an older backup is kept, never overwritten
    case BackupResult::failed:
      ui.set_offer_caption(kRetryCaption);
      return UpdateOutcome::mismatch;
  }
  if (std::rename(update_file_path.c_str(), program_path.c_str()) != 0) {
    // Undo the backup so the program file stays at its path, as it was.
    if (linked)
      ::unlink(backup_path.c_str());
    else
      ::renameat2(AT_FDCWD, backup_path.c_str(), AT_FDCWD, program_path.c_str(), RENAME_NOREPLACE);
    ui.set_offer_caption(kRetryCaption);
    return UpdateOutcome::mismatch;
  }

  ui.set_offer_caption("update finish.");
  ui.show_restart_message();
  ui.hide_offer();
  return UpdateOutcome::finished;
}

}  // namespace zephyra
