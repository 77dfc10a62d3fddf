#include "Unit1/download_list_widget.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace zephyra {

namespace {

// The main window's handlers speak Windows virtual key codes; 0 for a key they never handle.
int virtual_key(int qt_key) {
  switch (qt_key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return 13;
    case Qt::Key_Delete:
      return 46;
    default:
      // Letters and digits share their codes with the virtual keys.
      return qt_key < 256 ? qt_key : 0;
  }
}

}  // namespace

DownloadListWidget::DownloadListWidget(QWidget* parent) : QListWidget(parent) {
  setSelectionMode(QAbstractItemView::ExtendedSelection);
}

void DownloadListWidget::keyPressEvent(QKeyEvent* event) {
  const Qt::KeyboardModifiers held = event->modifiers();
  const bool shift_f10 = event->key() == Qt::Key_F10 && held.testFlag(Qt::ShiftModifier) &&
                         !(held & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
  if (event->key() == Qt::Key_Menu || shift_f10) {
    if (!event->isAutoRepeat() && on_menu_key) on_menu_key();
    event->accept();
    return;
  }
  if (event->matches(QKeySequence::Paste)) {
    if (!event->isAutoRepeat() && on_paste) on_paste();
    event->accept();
    return;
  }
  if (event->key() == Qt::Key_Delete && event->isAutoRepeat()) {
    event->accept();  // Del and Ctrl+Del act once per press
    return;
  }
  const int key = virtual_key(event->key());
  if (key != 0 && on_key_down) on_key_down(key, event->modifiers());
  // The handled keys go on to the list as well; arrows, Home, Page Down and the rest move the
  // focus and selection as usual.
  QListWidget::keyPressEvent(event);
}

void DownloadListWidget::mousePressEvent(QMouseEvent* event) {
  // The right button's selection is the handler's own rule (it keeps a selection under the
  // pointer whatever the modifiers); the list's handling would undo it.
  if (event->button() != Qt::RightButton) QListWidget::mousePressEvent(event);
  if (on_mouse_down) on_mouse_down(event->button(), event->position().toPoint());
  event->accept();
}

void DownloadListWidget::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    // A quick second press of another button is a press like the first one.
    mousePressEvent(event);
    return;
  }
  QListWidget::mouseDoubleClickEvent(event);
  if (on_double_click) on_double_click();
}

}  // namespace zephyra
