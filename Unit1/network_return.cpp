/*
 * Turns Qt's reachability reports into one call of back_ for each return to Online, by comparing
 * each report with the one before.
 */
#include "Unit1/network_return.h"

#include "platform/log/log.h"

namespace zephyra {

NetworkReturn::NetworkReturn(std::function<void()> back, QObject* parent)
    : QObject(parent), back_(std::move(back)) {
  // One backend for the process; a second window finds it loaded.
  if (!QNetworkInformation::instance() && !QNetworkInformation::loadDefaultBackend()) {
    log::info("network", "no network information backend: retries keep their times");
    return;
  }
  QNetworkInformation* information = QNetworkInformation::instance();
  if (!information) return;
  // The present state counts as already told: if the machine is online now, a first report of
  // Online calls nothing.
  last_ = information->reachability();
  connect(information, &QNetworkInformation::reachabilityChanged, this, &NetworkReturn::changed);
}

void NetworkReturn::changed(QNetworkInformation::Reachability now) {
  // Local then Online calls back_; Online twice running doesn't.
  const bool back = now == QNetworkInformation::Reachability::Online &&
                    last_ != QNetworkInformation::Reachability::Online;
  last_ = now;
  if (!back || !back_) return;
  log::info("network", "the network is back online");
  back_();
}

}  // namespace zephyra
