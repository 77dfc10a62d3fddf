/*
 * Replaces Qt's accessible interface for the application object with one that appends the visible
 * top-level QMenu widgets to the children Qt already lists. No list is kept: childCount, child and
 * indexOfChild each gather the menus anew, and their numbering agrees because all three put the
 * menus after the base class's children.
 */
#include "qt/popup_accessibility.h"

#include <QAccessible>
#include <QAccessibleObject>
#include <QApplication>
#include <QMenu>

#include <mutex>

namespace zephyra {
namespace {

QList<QMenu*> open_popup_menus() {
  QList<QMenu*> menus;
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (auto* menu = qobject_cast<QMenu*>(widget); menu != nullptr && menu->isVisible()) menus << menu;
  return menus;
}

class ApplicationWithPopups : public QAccessibleApplication {
 public:
  int childCount() const override {
    return QAccessibleApplication::childCount() + static_cast<int>(open_popup_menus().size());
  }
  QAccessibleInterface* child(int index) const override {
    const int windows = QAccessibleApplication::childCount();
    if (index < windows) return QAccessibleApplication::child(index);
    const QList<QMenu*> menus = open_popup_menus();
    // With 2 windows and 1 open menu, index 2 gives menu 0; index 3 is past the end and gives
    // null, as can happen when a menu closes after the caller counted.
    const qsizetype menu = index - windows;
    return menu < menus.size() ? QAccessible::queryAccessibleInterface(menus[menu]) : nullptr;
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    if (const int window = QAccessibleApplication::indexOfChild(child); window >= 0) return window;
    if (child == nullptr) return -1;
    const qsizetype menu = open_popup_menus().indexOf(qobject_cast<QMenu*>(child->object()));
    return menu < 0 ? -1 : QAccessibleApplication::childCount() + static_cast<int>(menu);
  }
};

QAccessibleInterface* application_with_popups(const QString&, QObject* object) {
  // Null for any other object lets Qt go on to its other factories.
  if (object == nullptr || object != QCoreApplication::instance()) return nullptr;
  return new ApplicationWithPopups;
}

}  // namespace

void list_open_popup_menus() {
  static std::once_flag installed;
  std::call_once(installed, [] { QAccessible::installFactory(application_with_popups); });
}

}  // namespace zephyra
