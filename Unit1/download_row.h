// A row of the download list as a screen reader reads it: its text carries the item's status,
// percentage and size, read from the table at the moment it is asked for, and its description
// the row's tool tip (why it failed, or its speed and time left).
#pragma once

#include <QListWidgetItem>

namespace zephyra {

class DownloadRow : public QListWidgetItem {
 public:
  explicit DownloadRow(const QString& name) : QListWidgetItem(name) {}
  QVariant data(int role) const override;
};

}  // namespace zephyra
