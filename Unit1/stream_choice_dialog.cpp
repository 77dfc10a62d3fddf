#include "Unit1/stream_choice_dialog.h"

#include <QHBoxLayout>
#include <QLocale>
#include <QPointer>
#include <QVBoxLayout>

#include <utility>

#include "platform/log/log.h"
#include "qt/ui_post.h"

namespace zephyra {
namespace {

constexpr int kPickRole = Qt::UserRole;       // the line's StreamPick::index
constexpr int kAudioRole = Qt::UserRole + 1;  // the line's StreamPick::audio_only

QString utf8(const std::string& text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

void add_line(QListWidget& list, const QString& text, int index, bool audio_only) {
  auto* line = new QListWidgetItem(text, &list);
  line->setData(kPickRole, index);
  line->setData(kAudioRole, audio_only);
}

}  // namespace

QString stream_offer_line(const StreamOffer& offer) {
  QStringList parts;
  if (!offer.quality.empty()) parts << utf8(offer.quality);
  if (offer.audio_alone) parts << StreamChoiceDialog::tr("sound");
  if (!offer.type.empty()) parts << utf8(offer.type);
  if (offer.size >= 0)
    parts << QLocale().formattedDataSize(offer.size);
  else
    parts << StreamChoiceDialog::tr("size unknown");
  if (offer.bandwidth > 0)
    parts << StreamChoiceDialog::tr("%1 kbit/s").arg(QLocale().toString(offer.bandwidth / 1000));
  return parts.join(QStringLiteral(" \u00b7 "));
}

StreamChoiceDialog::StreamChoiceDialog(const ResolverContext& context, const StartThread& start_thread,
                                       std::string address, Chosen chosen, QWidget* parent)
    : QDialog(parent), chosen_(std::move(chosen)) {
  setObjectName(QStringLiteral("StreamChoice"));
  setWindowTitle(tr("Choose stream"));
  setAttribute(Qt::WA_QuitOnClose, false);
  state = new QLabel(tr("resolving..."), this);
  state->setObjectName(QStringLiteral("state"));
  state->setWordWrap(true);
  state->setTextFormat(Qt::PlainText);  // a title's "<b>" is no markup
  state->setAccessibleName(tr("Stream state"));
  streams = new QListWidget(this);
  streams->setObjectName(QStringLiteral("streams"));
  streams->setAccessibleName(tr("Streams"));
  streams->setEnabled(false);
  ok = new QPushButton(tr("OK"), this);
  ok->setObjectName(QStringLiteral("ok"));
  ok->setEnabled(false);
  ok->setDefault(true);
  cancel = new QPushButton(tr("Cancel"), this);
  cancel->setObjectName(QStringLiteral("cancel"));

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(state);
  layout->addWidget(streams, 1);
  layout->addLayout(buttons);
  resize(560, 260);  // a type with its codecs fits on its line

  connect(ok, &QPushButton::clicked, this, &StreamChoiceDialog::take_choice);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(streams, &QListWidget::itemActivated, this, &StreamChoiceDialog::take_choice);

  const ResolverContext* shared = &context;
  try {
    start_thread("Choose stream: the offer",
                 [shared, address = std::move(address), dialog = QPointer<StreamChoiceDialog>(this)] {
                   auto offers = read_stream_offers(*shared, address);
                   if (!offers) return;  // stopped: the program is ending
                   post_to_ui<StreamChoiceDialog>(dialog, [offers = std::move(*offers)](StreamChoiceDialog& shown) {
                     shown.show_offer(offers);
                   });
                 });
  } catch (...) {
    log::swallowed("Choose stream: the offer's thread");
    show_offer({.reason = "no thread could be started for it"});
  }
}

void StreamChoiceDialog::show_offer(const StreamOffers& offers) {
  if (offers.streams.empty()) {
    state->setText(utf8(offers.reason));
    return;
  }
  state->setText(utf8(offers.title));
  for (std::size_t i = 0; i < offers.streams.size(); ++i)
    add_line(*streams, stream_offer_line(offers.streams[i]), static_cast<int>(i), false);
  // The sound of the stream the quality setting picks.
  add_line(*streams, tr("audio only"), -1, true);
  streams->setEnabled(true);
  streams->setCurrentRow(0);
  ok->setEnabled(true);
  streams->setFocus();
}

void StreamChoiceDialog::take_choice() {
  const QListWidgetItem* line = streams->currentItem();
  if (!line || !ok->isEnabled()) return;
  const StreamPick pick{line->data(kPickRole).toInt(), line->data(kAudioRole).toBool()};
  if (chosen_) chosen_(pick);
  accept();
}

}  // namespace zephyra
