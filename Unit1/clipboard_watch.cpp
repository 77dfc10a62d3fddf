/*
 * Turns an address copied to the clipboard into an offer made of a label and a button. A change of
 * the setting is brought to the UI thread, where follow_setting() makes or cuts the clipboard
 * connection. While it stands, copied() fills address_ and shows the widgets, and take_offer()
 * clears both before it passes the address on.
 */
#include "Unit1/clipboard_watch.h"

#include <QClipboard>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPointer>

#include "qt/form_place.h"
#include "qt/form_style.h"
#include "qt/ui_post.h"

namespace zephyra {

ClipboardWatch::ClipboardWatch(QWidget& panel, SettingsModel& settings, const VideoSite& site,
                               std::function<void(const std::string&)> queue)
    : settings_(settings), offers_(site), queue_(std::move(queue)) {
  // Left of the update offer (Label5 at 240), above Download: nothing written stands there.
  note = place(white_text(new QLabel(&panel)), "clipboardnote", {16, 131, 150, 17}, form_font(11));
  note->setAccessibleName(tr("Copied address"));
  note->hide();
  button = place(new QPushButton(tr("queue it?"), &panel), "clipboardqueue", {168, 129, 68, 19});
  button->setAccessibleName(tr("Queue the copied address"));
  button->hide();
  QObject::connect(button, &QPushButton::clicked, button, [this] { take_offer(); });
  // The panel owns the button and may delete it first; the QPointer then reads null, where a plain
  // pointer would dangle.
  const QPointer<QPushButton> alive(button);
  watch_ = settings_.observe(
      [this, alive](Setting changed) {
        if (changed == Setting::watchclipboard) run_on_ui(alive, [this](QPushButton&) { follow_setting(); });
      },
      [this, alive](const SettingsLoad& load) {
        if (load.applied(Setting::watchclipboard)) run_on_ui(alive, [this](QPushButton&) { follow_setting(); });
      });
  // The observers answer changes and loads, so a setting that is already on is taken up here.
  follow_setting();
}

// The clipboard belongs to the application and outlives this object; still connected, it could
// call copied() on a destroyed watch.
ClipboardWatch::~ClipboardWatch() { QObject::disconnect(connection_); }

void ClipboardWatch::follow_setting() {
  const bool on = settings_.flag(Setting::watchclipboard);
  // Without this, a second "on" would connect twice and run copied() twice for each change.
  if (on == watching()) return;
  if (!on) {
    QObject::disconnect(connection_);
    connection_ = {};
    hide_offer();
    return;
  }
  // What was copied before the watch began is not news.
  connection_ = QObject::connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, button,
                                 [this] { copied(); });
}

void ClipboardWatch::copied() {
  const std::optional<std::string> address =
      offers_.offer(QGuiApplication::clipboard()->text(QClipboard::Clipboard).toUtf8().toStdString());
  // Text that yields no offer leaves an earlier offer standing.
  if (!address) return;
  address_ = *address;
  const QString whole = QString::fromStdString(address_);
  const QString shown = tr("copied: %1").arg(whole);
  note->setText(note->fontMetrics().elidedText(shown, Qt::ElideMiddle, note->width()));
  note->setToolTip(whole);
  note->setAccessibleDescription(whole);
  note->show();
  button->show();
}

void ClipboardWatch::take_offer() {
  if (address_.empty()) return;
  // Copied first because hide_offer() clears address_; hiding before the call means the offer is
  // gone whatever `queue_` does.
  const std::string address = address_;
  hide_offer();
  if (queue_) queue_(address);
}

void ClipboardWatch::hide_offer() {
  address_.clear();
  note->hide();
  button->hide();
}

}  // namespace zephyra
