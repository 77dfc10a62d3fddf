#include "Unit1/vendor_glue.h"

#include <QCoreApplication>
#include <QMessageBox>

#include <future>
#include <thread>

#include "Unit1/Unit1.h"
#include "Unit1/news_unavailable_page.h"
#include "talvik_proc/fetch.h"
#include "platform/log/log.h"
#include "qt/ui_post.h"

namespace zephyra {

namespace {

QString retry_caption(UpdateFailure kind) {
  // No default: a new kind gets its caption chosen here. So far each asks for a retry, its
  // reason beside the caption.
  switch (kind) {
    case UpdateFailure::program_not_found:
    case UpdateFailure::not_replaceable:
    case UpdateFailure::not_saved:
    case UpdateFailure::not_downloaded:
    case UpdateFailure::download_unreadable:
    case UpdateFailure::not_verified:
    case UpdateFailure::program_unreadable:
    case UpdateFailure::not_named:
    case UpdateFailure::backup_taken:
    case UpdateFailure::no_backup:
    case UpdateFailure::not_replaced:
    case UpdateFailure::interrupted:
      break;
  }
  return QCoreApplication::translate("zephyra::WindowVendorUi", "Error try again.");
}

}  // namespace

WindowVendorUi::WindowVendorUi(QTextBrowser* pane, QLabel* offer, OwnedThreads& threads,
                               std::function<std::string()> save_folder)
    : pane_(pane), offer_(offer), save_folder_(std::move(save_folder)), threads_(threads) {}

void WindowVendorUi::on_ui_thread(std::function<void()> step) {
  if (zephyra::on_ui_thread()) {
    step();
    return;
  }
  post_to_ui([self = shared_from_this(), step = std::move(step)] { step(); });
}

void WindowVendorUi::set_caption(const QString& caption) {
  if (!offer_) return;
  offer_->setText(caption);
  offer_->adjustSize();  // the label is sized to its text
}

void WindowVendorUi::navigate_pane(const std::string& address) {
  const uint64_t navigation = ++last_navigation_;
  // The pane never waits for the page: the fetch runs on a thread of its own.
  const auto show = [self = shared_from_this(), address, navigation](std::string page) {
    // fetch_text leaves the content empty when the address can't be opened.
    const bool loaded = !page.empty();
    post_to_ui([self, address, navigation, loaded, page = std::move(page)] {
      if (!self->pane_ || navigation != self->last_navigation_.load()) return;
      if (!loaded) log::info("pane", "the news could not be loaded from " + address);
      self->pane_->setHtml(loaded ? QString::fromUtf8(page.data(), static_cast<qsizetype>(page.size()))
                                  : news_unavailable_page(QString::fromStdString(self->save_folder_())));
    });
  };
  const bool started = threads_.start("pane: fetching the page", [show, address] {
    std::string page;
    try {
      page = fetch_text(address).content;
    } catch (...) {
      log::swallowed("pane: fetching the page");
    }
    show(std::move(page));
  });
  if (!started) show({});
}

void WindowVendorUi::hide_offer() {
  on_ui_thread([this] {
    if (offer_) offer_->hide();
  });
}

void WindowVendorUi::show_offer(const VersionOffer& offer) {
  on_ui_thread([this, offer] {
    const QString version = QString::fromStdString(offer.version);
    note_ = !offer.installable;
    set_caption(note_ ? QCoreApplication::translate("zephyra::WindowVendorUi", "Version %1 is available").arg(version)
                      : QCoreApplication::translate("zephyra::WindowVendorUi", "Update to new version %1").arg(version));
    if (!offer_) return;
    offer_->setCursor(note_ ? Qt::ArrowCursor : Qt::PointingHandCursor);  // a note has nothing to click
    offer_->show();
  });
}

void WindowVendorUi::update_failed(const UpdateFailed& failure) {
  on_ui_thread([this, failure] {
    set_caption(retry_caption(failure.kind));
    if (!offer_) return;
    const QString reason = QString::fromStdString(failure.reason);
    offer_->setToolTip(reason);
    offer_->setAccessibleDescription(reason);
  });
}

bool WindowVendorUi::begin_update() {
  if (updating_ || note_ || !offer_ || offer_->isHidden()) return false;
  updating_ = true;
  set_caption(QCoreApplication::translate("zephyra::WindowVendorUi", "updating..."));
  offer_->setToolTip({});
  offer_->setAccessibleDescription({});
  return true;
}

void WindowVendorUi::end_update() {
  on_ui_thread([this] { updating_ = false; });
}

void WindowVendorUi::update_finished() {
  on_ui_thread([this] { set_caption(QCoreApplication::translate("zephyra::WindowVendorUi", "update finish.")); });
}

void WindowVendorUi::show_restart_message() {
  // The update's next step (hiding the offer) waits for the user, as the modal message asks.
  // A step dropped unrun (the program ending) breaks the promise, which ends the wait too.
  auto closed = std::make_shared<std::promise<void>>();
  std::future<void> done = closed->get_future();
  on_ui_thread([this, closed] {
    QWidget* parent = offer_ ? offer_->window() : nullptr;
    QMessageBox::information(parent, QCoreApplication::applicationName(),
                             QCoreApplication::translate("zephyra::WindowVendorUi", "Please restart the application."),
                             QMessageBox::Ok);
    closed->set_value();
  });
  done.wait();
}

namespace {

// The update thread's work; nothing escapes it, and the update always ends.
void run_update(const std::shared_ptr<WindowVendorUi>& ui, const VendorSettings& vendor,
                const std::string& program_path) {
  try {
    zephyra::self_update(vendor, *ui, program_path);
  } catch (...) {
    log::swallowed("self-update: the update's thread");
    try {
      ui->update_failed({UpdateFailure::interrupted, "the update stopped unexpectedly"});
    } catch (...) {
      log::swallowed("self-update: telling its failure");
    }
  }
  try {
    ui->end_update();
  } catch (...) {
    log::swallowed("self-update: ending it");  // Label5 stays "updating..."; nothing else is lost
  }
}

}  // namespace

void attach_vendor_services(TForm1& form, const VendorSettings& vendor, const std::string& program_path) {
  auto ui = std::make_shared<WindowVendorUi>(form.wb1, form.Label5, form.state().threads,
                                             [&settings = form.state().settings] { return settings.dirtosave(); });
  form.check_version = [ui, vendor, program_path] {
    try {
      zephyra::check_version(vendor, *ui, program_path);
    } catch (...) {
      log::swallowed("version check: the window's thread");
      // A failure ends the check silently; the offer stays as it was.
    }
  };
  form.self_update = [ui, vendor, program_path, form = &form] {
    if (!ui->begin_update()) return;  // a note, or an update already running
    try {
      form->start_thread("self-update: the update", [ui, vendor, program_path] { run_update(ui, vendor, program_path); });
    } catch (...) {
      log::swallowed("self-update: starting its thread");
      ui->update_failed({UpdateFailure::interrupted, "no thread could be started for the update"});
      ui->end_update();
    }
  };
}

}  // namespace zephyra
