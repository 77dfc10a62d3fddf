// The window's side of resolutions: Label7's note (Unit1/resolution_note.h) and its offer to
// download a video again (Unit1/download_again_offer.h), told by the Download presses' threads
// and by the resolver's walks.
#include <QPointer>

#include "Unit1/Unit1.h"
#include "qt/form_place.h"
#include "qt/form_style.h"
#include "qt/ui_post.h"

namespace zephyra {

void TForm1::build_resolution_note() {
  // Right of the Download button, left of "settings"; two lines of the panel's small text.
  Label7 = place(white_text(new QLabel(Panel1)), "Label7", {145, 152, 200, 33}, form_font(11));
  Label7->setWordWrap(true);
  Label7->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  Label7->setAccessibleName(tr("Download status"));
  Label7->hide();
  resolution_note_ = std::make_unique<ResolutionNote>(*Label7, state_.resolving);
  // Picked videos and the restored queue are told one by one on their walking thread.
  // A queued video starts at once when a place is free: the session asks for the step itself.
  state_.resolver.on_resolved = [form = QPointer<TForm1>(this)](const std::string& address,
                                                                const Resolution& result) {
    if (!result.failed()) return;
    post_to_ui<TForm1>(form, [address, reason = result.reason](TForm1& window) {
      window.show_resolution_failure(address, reason);
    });
  };
}

void TForm1::build_again_offer() {
  // Right of the note, above "settings" and as high, ending where it ends: the note keeps its
  // two lines.
  BitBtn4 = place(new QPushButton(tr("download again"), Panel1), "BitBtn4", {346, 150, 79, 17});
  again_offer_ = std::make_unique<DownloadAgainOffer>(
      *BitBtn4, *Label7, *resolution_note_,
      [this](const std::string& address) { download_address(address, true); });
  // The offer stands beside its own note only.
  resolution_note_->replaced = [offer = again_offer_.get()] { offer->hide(); };
  // Another address typed: the offer was for the one before.
  connect(Edit1, &QLineEdit::textChanged, this, [offer = again_offer_.get()] { offer->dismiss(); });
}

void TForm1::resolution_ended(const std::string& address, const Resolution& result) {
  resolution_note_->resolution_ended();
  if (result.outcome == Resolution::Outcome::already_downloaded && result.downloaded)
    show_already_downloaded(address, *result.downloaded);
  else if (result.failed())
    show_resolution_failure(address, result.reason);
  else if (!result.note.empty())
    show_resolution_failure(address, result.note);  // what it left out: a listing's far videos
  else
    show_resolution_note();
}

void TForm1::show_resolution_failure(const std::string& address, const std::string& reason) {
  resolution_note_->show_failure(address, reason);
}

void TForm1::show_resolution_note() { resolution_note_->show_state(); }

void TForm1::show_already_downloaded(const std::string& address, const HistoryEntry& before) {
  again_offer_->show(address, before);
}

}  // namespace zephyra
