/*
 * Ties a checkable menu entry to a stored flag in both directions. A click sets the flag and
 * stores it; show() copies the caption, tick and enabled state to the action at construction,
 * before the menu opens and when the settings report a change or a load.
 */
#include "Unit1/menu_switch.h"

#include <QPointer>

#include "qt/ui_post.h"

namespace zephyra {

MenuSwitch::MenuSwitch(QMenu& menu, const char* name, SettingsModel& settings, Setting flag,
                       std::function<QString()> caption, std::function<bool()> offered)
    : action(menu.addAction(QString())),
      settings_(settings),
      flag_(flag),
      caption_(std::move(caption)),
      offered_(std::move(offered)) {
  action->setObjectName(QString::fromLatin1(name));
  action->setCheckable(true);
  // triggered, not toggled: showing the stored value must store nothing.
  QObject::connect(action, &QAction::triggered, action, [this](bool on) {
    settings_.set(flag_, on ? 1 : 0);
    settings_.store({flag_});
  });
  QObject::connect(&menu, &QMenu::aboutToShow, action, [this] { show(); });
  const QPointer<QAction> alive(action);
  // The changed setting isn't compared with flag_, since the caption or offered_ may depend on
  // another one.
  watch_ = settings_.observe([this, alive](Setting) { run_on_ui(alive, [this](QAction&) { show(); }); },
                             [this, alive](const SettingsLoad&) { run_on_ui(alive, [this](QAction&) { show(); }); });
  show();
}

void MenuSwitch::show() {
  action->setText(caption_());
  action->setChecked(settings_.flag(flag_));
  action->setEnabled(!offered_ || offered_());
}

}  // namespace zephyra
