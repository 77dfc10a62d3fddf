#include "Unit1/window_growth.h"

#include <QEvent>

#include <algorithm>

namespace zephyra {

namespace {

// One axis: the start and the length at `now` of a span written at `start`, `length` in a
// container written `written` long.
std::pair<int, int> along(int start, int length, int kept_length, Edge edge, int written, int now) {
  const int grown = now - written;
  switch (edge) {
    case Edge::near:
      return {start, kept_length};
    case Edge::far:
      return {start + grown, kept_length};
    case Edge::both:
      return {start, std::max(length + grown, 0)};
  }
  return {start, kept_length};
}

constexpr int kPanelWidth = WindowGrowth::kWrittenSize.width() - WindowGrowth::kPaneWidth;

}  // namespace

QRect anchored(const QRect& written, QSize size, Anchors anchors, QSize written_container, QSize container) {
  const auto [x, width] = along(written.x(), written.width(), size.width(), anchors.horizontal,
                                written_container.width(), container.width());
  const auto [y, height] = along(written.y(), written.height(), size.height(), anchors.vertical,
                                 written_container.height(), container.height());
  return {x, y, width, height};
}

WindowGrowth::WindowGrowth(QWidget& form, QWidget& panel, QWidget& pane)
    : QObject(&form), form_(form), panel_(panel), pane_(pane) {
  form.setMinimumSize(kLeastSize);
  form.setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  form.installEventFilter(this);
}

void WindowGrowth::anchor(QWidget* child, Anchors anchors) {
  anchored_.push_back({child, child->geometry(), anchors});
}

void WindowGrowth::lay_out() {
  const QSize size = form_.size();
  // Room beyond the written width goes to the panel, whose list and entries widen; below it the
  // news pane gives it up.
  const int panel_width = std::max(kPanelWidth, size.width() - kPaneWidth);
  panel_.setGeometry(0, 0, panel_width, size.height());
  pane_.setGeometry(panel_width, 0, std::max(size.width() - panel_width, 0), size.height());
  const QSize written_panel(kPanelWidth, kWrittenSize.height());
  for (const Anchored& child : anchored_)
    child.widget->setGeometry(
        anchored(child.written, child.widget->size(), child.anchors, written_panel, panel_.size()));
}

bool WindowGrowth::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Resize && watched == &form_) lay_out();
  return QObject::eventFilter(watched, event);
}

}  // namespace zephyra
