// The address entry: an address goes to the resolver as typed, a keyword becomes a site search.
#include "Unit1/Unit1.h"
#include "platform/log.h"

namespace zephyra {

void TForm1::BitBtn1Click() {
  // Qt holds the text as Unicode; its UTF-8 form is what the resolver and the search want.
  const std::string address = entry_address(state_.resolver.site, Edit1->text().toUtf8().toStdString());
  ResolverContext* context = &state_.resolver;
  try {
    start_thread([context, address] { zephyra::dl_file(*context, address, true, true); });
  } catch (...) {
    log::swallowed("Download: the resolver thread");
    // No thread: nothing is reported.
  }
}

void TForm1::Edit1KeyDown(int key, Qt::KeyboardModifiers) {
  if (key == 13) BitBtn1Click();
}

}  // namespace zephyra
