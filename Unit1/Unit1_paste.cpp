// Addresses handed to the window in bulk: pasted into the list (Ctrl+V, the menu's "paste
// addresses") or dropped on the window. Each address of the site, and each http(s) address of
// another site, is queued as a Download of it would queue it; every other line is ignored, never
// searched for, and Label7 says which.
#include <QClipboard>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QMimeData>

#include "Unit1/Unit1.h"
#include "resolve/address_lines.h"

namespace zephyra {

namespace {

constexpr const char* kUriList = "text/uri-list";
constexpr std::size_t kIgnoredListed = 20;  // in the tool tip; the label shows what fits

bool holds_lines(const QMimeData* data) {
  return data != nullptr && (data->hasFormat(kUriList) || data->hasText());
}

}  // namespace

void TForm1::paste_addresses() { send_handed_lines(QGuiApplication::clipboard()->mimeData()); }

void TForm1::send_handed_lines(const QMimeData* data) {
  if (!holds_lines(data)) return;
  // A link from a browser comes as both; the list is the exact one, comments and all.
  const AddressLines lines =
      data->hasFormat(kUriList)
          ? address_lines(state_.resolver.site, data->data(kUriList).toStdString(), LinesKind::uri_list)
          : address_lines(state_.resolver.site, data->text().toUtf8().toStdString(), LinesKind::plain_text);
  send_addresses(lines.addresses);
  // After the sending, which clears a reason shown: the ignored lines are this paste's news.
  if (!lines.ignored.empty()) show_ignored_lines(lines.ignored);
}

void TForm1::show_ignored_lines(const std::vector<std::string>& lines) {
  QStringList listed;
  for (std::size_t i = 0; i < lines.size() && i < kIgnoredListed; ++i)
    listed << QString::fromUtf8(lines[i].data(), static_cast<qsizetype>(lines[i].size()));
  if (lines.size() > kIgnoredListed)
    listed << QStringLiteral("(+%1)").arg(lines.size() - kIgnoredListed);
  resolution_note_->show_for_a_while(
      tr("ignored, not video addresses: %1").arg(listed.join(QStringLiteral(", "))),
      tr("ignored, not video addresses:") + QLatin1Char('\n') + listed.join(QLatin1Char('\n')));
}

void TForm1::dragEnterEvent(QDragEnterEvent* event) {
  if (holds_lines(event->mimeData())) event->acceptProposedAction();
}

void TForm1::dragMoveEvent(QDragMoveEvent* event) {
  if (holds_lines(event->mimeData())) event->acceptProposedAction();
}

void TForm1::dropEvent(QDropEvent* event) {
  if (!holds_lines(event->mimeData())) return;
  event->acceptProposedAction();
  send_handed_lines(event->mimeData());
}

}  // namespace zephyra
