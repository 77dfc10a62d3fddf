#include "Unit1/resolution_note.h"

namespace zephyra {

ResolutionNote::ResolutionNote(QLabel& label, const std::atomic<int>& resolving)
    : label_(label), resolving_(resolving), shown_(std::make_unique<QTimer>(&label)) {
  shown_->setSingleShot(true);
  shown_->setInterval(kShownMs);
  QObject::connect(shown_.get(), &QTimer::timeout, shown_.get(), [this] { show_state(); });
}

void ResolutionNote::resolutions_started(int count) {
  end_shown();  // a new Download answers first
  downloads_resolving_ += count;
  show_state();
}

void ResolutionNote::resolution_ended() { --downloads_resolving_; }

void ResolutionNote::show_failure(const std::string& address, const std::string& reason) {
  const QString why = QString::fromStdString(reason.empty() ? "failed" : reason);
  show_for_a_while(why, QString::fromStdString(address) + QStringLiteral(": ") + why);
}

void ResolutionNote::show_for_a_while(const QString& text, const QString& tool_tip,
                                      const QString& description) {
  replace();
  held_ = false;
  say(text, tool_tip, description.isEmpty() ? text : description);
  label_.show();
  shown_->start();
}

void ResolutionNote::show_until_acted(const QString& text, const QString& tool_tip,
                                      const QString& description) {
  show_for_a_while(text, tool_tip, description);
  shown_->stop();
  held_ = true;
}

void ResolutionNote::show_state() {
  if (shown_->isActive() || held_) return;
  replace();
  if (downloads_resolving_ > 0 || resolving_.load() > 0) {
    const QString resolving = tr("resolving...");
    if (label_.text() != resolving) say(resolving, QString(), resolving);
    label_.show();
  } else {
    label_.hide();
  }
}

void ResolutionNote::say(const QString& text, const QString& tool_tip, const QString& description) {
  label_.setText(text);
  label_.setToolTip(tool_tip);
  // The label's accessible name is what it is ("Download status"), so Qt tells a screen reader
  // nothing of its text: the text goes in its description, whose change Qt announces.
  label_.setAccessibleDescription(description);
}

void ResolutionNote::replace() {
  if (replaced) replaced();
}

}  // namespace zephyra
