// What the news pane (wb1) shows when the vendor's page can't be loaded: that in a word, then
// what a newcomer looks for first (the keys, where files go, how to hand over addresses), so the
// pane's place on the window is not spent on an error alone. UI thread: worded in the language
// installed then.
#pragma once

#include <QString>

namespace zephyra {

QString news_unavailable_page(const QString& save_folder);

}  // namespace zephyra
