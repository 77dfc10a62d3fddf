#include "Unit1/tray_keeper.h"

#include <QEvent>

#include "Unit1/close_question.h"
#include "Unit1/progress_text.h"
#include "qt/app_icon.h"

namespace zephyra {

QString tray_tool_tip(const DownloadsSummary& summary) {
  QStringList lines{QStringLiteral("Zephyra")};
  if (summary.receiving > 0) {
    QString line = TrayKeeper::tr("%n downloading", nullptr, summary.receiving);
    if (summary.total > 0)
      line += TrayKeeper::tr(", %1 %").arg(percent_of(summary.received, summary.total));
    lines << line;
  }
  if (summary.waiting > 0) lines << TrayKeeper::tr("%n waiting", nullptr, summary.waiting);
  if (!downloads_running(summary)) lines << TrayKeeper::tr("No downloads running");
  return lines.join(QLatin1Char('\n'));
}

TrayKeeper::TrayKeeper(QWidget& window, AppState& state, std::function<void()> quit)
    : QObject(&window), window_(window), state_(state), quit_(std::move(quit)) {
  window_.installEventFilter(this);
}

bool TrayKeeper::may_close() {
  const DownloadsSummary summary = summarize_downloads(state_.table.snapshot(), state_.session.retries());
  const bool tray = QSystemTrayIcon::isSystemTrayAvailable();
  const CloseStep step = close_step(state_.settings.number(Setting::closeaction),
                                    downloads_running(summary), tray);
  switch (step) {
    case CloseStep::quit: return true;
    case CloseStep::keep_in_tray: keep_in_tray(); return false;
    case CloseStep::ask_stop_or_keep:
    case CloseStep::ask_stop_or_cancel: break;
  }
  const CloseQuestionAnswer answer = CloseQuestion::ask(&window_, step == CloseStep::ask_stop_or_keep);
  if (answer.remember) {
    state_.settings.set(Setting::closeaction, remembered_action(answer.answer));
    state_.settings.store({Setting::closeaction});
  }
  switch (answer.answer) {
    case CloseAnswer::stop: return true;
    case CloseAnswer::keep_in_tray: keep_in_tray(); return false;
    case CloseAnswer::cancel: return false;
  }
  return false;
}

void TrayKeeper::keep_in_tray() {
  if (!icon_) {
    icon_ = new QSystemTrayIcon(application_icon(), this);
    icon_->setObjectName(QStringLiteral("trayicon"));
    menu_ = new QMenu(&window_);
    QAction* open = menu_->addAction(tr("Open Zephyra"));
    open->setObjectName(QStringLiteral("trayopen"));
    connect(open, &QAction::triggered, this, &TrayKeeper::reopen);
    QAction* quit = menu_->addAction(tr("Stop downloads and quit"));
    quit->setObjectName(QStringLiteral("trayquit"));
    connect(quit, &QAction::triggered, this, [this] {
      icon_->hide();
      if (quit_) quit_();
    });
    icon_->setContextMenu(menu_);
    connect(icon_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
      if (reason != QSystemTrayIcon::Context) reopen();
    });
    progress_ = new QTimer(this);
    progress_->setInterval(kProgressMs);
    connect(progress_, &QTimer::timeout, this, &TrayKeeper::show_progress);
  }
  show_progress();
  icon_->show();
  progress_->start();
  window_.hide();
}

void TrayKeeper::show_progress() {
  icon_->setToolTip(tray_tool_tip(summarize_downloads(state_.table.snapshot(), state_.session.retries())));
}

void TrayKeeper::reopen() {
  window_.show();
  window_.raise();
  window_.activateWindow();
}

bool TrayKeeper::eventFilter(QObject* watched, QEvent* event) {
  if (watched == &window_ && event->type() == QEvent::Show && icon_ && icon_->isVisible()) {
    icon_->hide();
    progress_->stop();
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace zephyra
