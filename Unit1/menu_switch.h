// A ticked entry of the list's popup menu that switches a stored flag: ticked as the flag
// stands, a click sets and stores the other value. The speed limit's switch and the
// clipboard's watch are two. UI thread only.
#pragma once

#include <QAction>
#include <QMenu>
#include <QString>

#include <functional>

#include "manager/settings_model.h"

namespace zephyra {

class MenuSwitch {
 public:
  // `caption` is asked again whenever a setting changes; `offered` (none: always) whether the
  // switch can do anything now.
  MenuSwitch(QMenu& menu, const char* name, SettingsModel& settings, Setting flag,
             std::function<QString()> caption, std::function<bool()> offered = {});
  MenuSwitch(const MenuSwitch&) = delete;
  MenuSwitch& operator=(const MenuSwitch&) = delete;

  QAction* action;

 private:
  void show();

  SettingsModel& settings_;
  const Setting flag_;
  std::function<QString()> caption_;
  std::function<bool()> offered_;
  SettingsModel::Observation watch_;  // last: ends before the rest goes
};

}  // namespace zephyra
