// The list of downloads: a multi-selection list whose rows are drawn by DownloadListDelegate and
// whose mouse and key events go to the main window's handlers. A held delete key acts once: its
// auto-repeat would remove the rows that move up under it.
#pragma once

#include <QListWidget>

#include <functional>

namespace zephyra {

class DownloadListWidget : public QListWidget {
  Q_OBJECT
 public:
  explicit DownloadListWidget(QWidget* parent = nullptr);

  // Set by the main window: its key-down, mouse-down and double-click handlers.
  std::function<void(int key, Qt::KeyboardModifiers modifiers)> on_key_down;
  std::function<void(Qt::MouseButton button, QPoint position)> on_mouse_down;
  std::function<void()> on_double_click;
  // The keyboard's way to the popup menu: the Menu key or Shift+F10.
  std::function<void()> on_menu_key;
  // The desktop's paste keys (Ctrl+V, Shift+Insert).
  std::function<void()> on_paste;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
};

}  // namespace zephyra
