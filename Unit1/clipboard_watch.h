// The clipboard's watch (the stored watchclipboard, off by default): while it is on, an address
// of the site copied in any program is offered above Download ("queue it?"), queued only by a
// click on the offer, each address once (manager/clipboard_offers.h). While it is off the
// clipboard is not read at all: the watch is not even connected to it. UI thread only.
#pragma once

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QWidget>

#include <functional>
#include <string>

#include "manager/clipboard_offers.h"
#include "manager/settings_model.h"

namespace zephyra {

class ClipboardWatch {
  Q_DECLARE_TR_FUNCTIONS(zephyra::TForm1)

 public:
  // The offer's two widgets go on `panel`, in the free space between "Save to:" and Download.
  // `queue` sends an address as Download sends a typed one.
  ClipboardWatch(QWidget& panel, SettingsModel& settings, const VideoSite& site,
                 std::function<void(const std::string& address)> queue);
  ~ClipboardWatch();
  ClipboardWatch(const ClipboardWatch&) = delete;
  ClipboardWatch& operator=(const ClipboardWatch&) = delete;

  bool watching() const { return static_cast<bool>(connection_); }
  // The address offered now; empty when none is.
  const std::string& offered() const { return address_; }

  QLabel* note;          // "copied: ADDRESS", the whole address in its tool tip
  QPushButton* button;   // "queue it?"

 private:
  void follow_setting();  // connected to the clipboard exactly while the setting is on
  void copied();
  void take_offer();
  void hide_offer();

  SettingsModel& settings_;
  ClipboardOffers offers_;
  std::function<void(const std::string&)> queue_;
  std::string address_;
  QMetaObject::Connection connection_;  // to QClipboard::dataChanged, while watching
  SettingsModel::Observation watch_;    // last: ends before the rest goes
};

}  // namespace zephyra
