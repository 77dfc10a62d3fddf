// The main window resized: its written layout is the one at 724x476, and every widget keeps its
// distance to the edges it is anchored to. The list takes the room the window gains (and the
// entries widen with it), the news pane keeps its width on the right; below the written size
// the list grows shorter and the news pane narrower, down to the least that keeps every control
// usable, so the window fits a small screen at a scale of 2.
#pragma once

#include <QObject>
#include <QRect>
#include <QSize>
#include <QWidget>

#include <vector>

namespace zephyra {

// Along one axis: the near edge (left, top), the far edge (right, bottom), or both (the widget
// grows and shrinks with its container).
enum class Edge { near, far, both };
struct Anchors {
  Edge horizontal = Edge::near;
  Edge vertical = Edge::near;
};

// Where a widget written at `written` in a container written `written_container` large goes in
// one of `container` size. Along an axis anchored to one edge the widget keeps `size` (a
// caption's label is sized to its text), along one anchored to both its written length changes
// with the container's.
QRect anchored(const QRect& written, QSize size, Anchors anchors, QSize written_container, QSize container);

class WindowGrowth : public QObject {
 public:
  static constexpr QSize kWrittenSize{724, 476};
  static constexpr int kPaneWidth = 291;      // the news pane's written width, kept when growing
  static constexpr int kPaneLeastWidth = 150;  // what it narrows to below the written width
  static constexpr int kListLeastHeight = 56;  // three rows stay in view
  // The written height less the list's written 201 px, plus its least.
  static constexpr QSize kLeastSize{kWrittenSize.width() - kPaneWidth + kPaneLeastWidth,
                                    kWrittenSize.height() - 201 + kListLeastHeight};

  // The left panel and the news pane of `form`; the form's resizes lay them out again.
  WindowGrowth(QWidget& form, QWidget& panel, QWidget& pane);

  // The panel's child keeps its distances to the panel's edges named; its geometry now is its
  // written one. Children of the panel not named keep their places (anchored top left).
  void anchor(QWidget* child, Anchors anchors);
  // The form's widgets placed for its size now.
  void lay_out();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Anchored {
    QWidget* widget;
    QRect written;
    Anchors anchors;
  };
  QWidget& form_;
  QWidget& panel_;
  QWidget& pane_;
  std::vector<Anchored> anchored_;
};

}  // namespace zephyra
