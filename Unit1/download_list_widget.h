// The list of downloads: a multi-selection view of the download list's model, its rows drawn by
// DownloadListDelegate, its mouse events and its way to the popup menu going to the main
// window's handlers. The commands' keys are the shortcuts of the menu's actions, set on it.
#pragma once

#include <QListView>

#include <functional>
#include <optional>
#include <vector>

namespace zephyra {

class DownloadListWidget : public QListView {
  Q_OBJECT
 public:
  explicit DownloadListWidget(QWidget* parent = nullptr);

  // Rows as the main window's handlers count them; -1 for no focused row.
  int count() const;
  int currentRow() const;
  QModelIndex row_index(int row) const;
  // Focuses the row; by default it is selected, as a click without keys selects it.
  void setCurrentRow(int row,
                     QItemSelectionModel::SelectionFlags command = QItemSelectionModel::SelectCurrent);

  // Focus (when given) and exactly these rows selected, without other changes.
  void select_rows(std::optional<int> focused, const std::vector<int>& rows);
  // The selected rows that are shown, ascending: the rows a command acts on.
  std::vector<int> selected_rows() const;
  // Shows only the rows flagged (one flag per row; none: every row), the others hidden.
  void show_only(const std::vector<bool>& shown);
  // The same for the rows from `first` on (one flag each); the rows above keep theirs.
  void show_only_from(int first, const std::vector<bool>& shown);
  // Whether the row is shown as the last show_only left it; the commands act on shown rows only.
  bool row_shown(int row) const;

  // Set by the main window: its mouse-down and double-click handlers.
  std::function<void(Qt::MouseButton button, QPoint position)> on_mouse_down;
  std::function<void()> on_double_click;
  // The keyboard's way to the popup menu: the Menu key or Shift+F10.
  std::function<void()> on_menu_key;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  std::vector<bool> shown_;  // as show_only left it; empty: every row
};

}  // namespace zephyra
