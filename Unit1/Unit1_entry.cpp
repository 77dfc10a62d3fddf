// The address entry: an address goes to the resolver as typed, a keyword becomes a site search.
// Pasted and dropped addresses take the same way (Unit1_paste.cpp).
#include "Unit1/Unit1.h"
#include "Unit1/stream_choice_dialog.h"
#include "platform/log/log.h"
#include "resolve/address_kind.h"
#include "resolve/video_site.h"
#include "qt/ui_post.h"

namespace zephyra {

void TForm1::BitBtn1Click(bool force) {
  // Blanks around an address or a keyword are no part of it; nothing but blanks asks for nothing
  // (it would search the site for "" or "+++").
  const QString typed = Edit1->text().trimmed();
  if (typed.isEmpty()) return;
  // Qt holds the text as Unicode; its UTF-8 form is what the resolver and the search want.
  send_addresses({entry_address(state_.resolver.site, typed.toUtf8().toStdString())}, force);
}

void TForm1::download_address(const std::string& address, bool force) { send_addresses({address}, force); }

void TForm1::send_addresses(std::vector<std::string> addresses, bool force,
                            std::optional<StreamPick> pick) {
  if (addresses.empty()) return;
  ResolverContext* context = &state_.resolver;
  resolution_note_->resolutions_started(static_cast<int>(addresses.size()));
  try {
    start_thread("Download: the resolution", [context, addresses, force, pick, form = QPointer<TForm1>(this)] {
      for (const std::string& address : addresses) {
        // A chosen stream is a video's: its address is never taken for a listing.
        const Resolution result =
            zephyra::dl_file(*context, address, !pick, true, force, pick ? &*pick : nullptr);
        post_to_ui<TForm1>(form, [address, result](TForm1& window) { window.resolution_ended(address, result); });
      }
    });
  } catch (...) {
    log::swallowed("Download: the resolver thread");
    for (const std::string& address : addresses)
      resolution_ended(address, {Resolution::Outcome::failed, "no thread could be started for it"});
  }
}

void TForm1::download_picked(std::vector<std::string> ids, StreamPicks picks) {
  if (ids.empty()) return;
  ResolverContext* context = &state_.resolver;
  try {
    start_thread("Pick: the picked videos",
                 [context, ids, picks = std::move(picks)] { start_chosen_download_list(*context, ids, picks); });
  } catch (...) {
    log::swallowed("Pick: the resolver thread");
    // A picked video of another site's page is listed by its address: it has no watch page.
    for (const std::string& id : ids)
      show_resolution_failure(is_input_address(id) ? id : watch_address(context->site, id),
                              "no thread could be started for it");
  }
}

void TForm1::Edit1KeyDown(int key, Qt::KeyboardModifiers modifiers) {
  if (key != 13) return;
  if (modifiers.testFlag(Qt::ControlModifier))
    choose_entry_stream();
  else
    BitBtn1Click(modifiers.testFlag(Qt::ShiftModifier));
}

void TForm1::choose_entry_stream() {
  const QString typed = Edit1->text().trimmed();
  if (typed.isEmpty()) return;
  const std::string address = entry_address(state_.resolver.site, typed.toUtf8().toStdString());
  choose_stream(address, [this, address](const StreamPick& pick) { send_addresses({address}, false, pick); },
                this);
}

void TForm1::choose_stream(const std::string& address, std::function<void(const StreamPick&)> chosen,
                           QWidget* parent) {
  auto* dialog = new StreamChoiceDialog(state_.resolver, start_thread, address, std::move(chosen), parent);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setWindowFlag(Qt::Window);
  dialog->setWindowModality(Qt::WindowModal);
  dialog->show();
}

}  // namespace zephyra
