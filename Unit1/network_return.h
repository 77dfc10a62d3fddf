// The desktop's word that the machine's network is back (Qt's network information: NetworkManager
// or the system's own backend). Where no backend loads, nothing is ever told. Lives on the UI
// thread; the reachability signal is delivered there.
#pragma once

#include <QNetworkInformation>
#include <QObject>

#include <functional>

namespace zephyra {

class NetworkReturn : public QObject {
  Q_OBJECT
 public:
  // `back` runs on this object's thread each time the reachability rises to online from below.
  NetworkReturn(std::function<void()> back, QObject* parent = nullptr);

  // A change of reachability, as the backend tells it.
  void changed(QNetworkInformation::Reachability now);

 private:
  std::function<void()> back_;
  QNetworkInformation::Reachability last_ = QNetworkInformation::Reachability::Unknown;  // as last told
};

}  // namespace zephyra
