// The address entry: an address goes to the resolver as typed, a keyword becomes a site search.
#include "Unit1/Unit1.h"
#include "platform/log.h"

namespace zephyra {

void TForm1::BitBtn1Click() {
  // Qt holds the text as Unicode; its UTF-8 form is what the resolver and the search want.
  download_entry_text(Edit1->text().toUtf8().toStdString());
}

void TForm1::download_entry_text(const std::string& utf8_text) {
  const std::string address = entry_address(state_.resolver.site, utf8_text);
  ResolverContext* context = &state_.resolver;
  reason_shown_->stop();  // a new Download answers first
  ++downloads_resolving_;
  show_resolution_note();
  try {
    start_thread([context, address, form = QPointer<TForm1>(this)] {
      const Resolution result = zephyra::dl_file(*context, address, true, true);
      post_to_window(form, [address, result](TForm1& window) { window.resolution_ended(address, result); });
    });
  } catch (...) {
    log::swallowed("Download: the resolver thread");
    resolution_ended(address, {Resolution::Outcome::failed, "no thread could be started for it"});
  }
}

void TForm1::Edit1KeyDown(int key, Qt::KeyboardModifiers) {
  if (key == 13) BitBtn1Click();
}

}  // namespace zephyra
