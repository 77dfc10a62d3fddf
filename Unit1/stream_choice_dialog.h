// The choice of one video's stream before it is queued: the address's offer read on a thread of
// its own ("resolving..." until it comes), each stream with its quality, type and size, and
// "audio only" among them. OK hands the chosen one on; the dialog queues nothing itself.
#pragma once

#include <QDialog>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include <functional>
#include <string>

#include "resolve/resolver.h"
#include "resolve/stream_offer.h"
#include "resolve/stream_pick.h"

namespace zephyra {

// A line of the list: "large · video/mp4 · 1.2 MB"; parts the offer doesn't know are left out.
QString stream_offer_line(const StreamOffer& offer);

class StreamChoiceDialog : public QDialog {
  Q_OBJECT
 public:
  // Runs work off the UI thread; throws when no thread starts (TForm1::ThreadStarter).
  using StartThread = std::function<void(const char* what, std::function<void()> work)>;
  using Chosen = std::function<void(const StreamPick&)>;
  // Starts reading the offer of `address` at once; `context` outlives the reading thread.
  StreamChoiceDialog(const ResolverContext& context, const StartThread& start_thread,
                     std::string address, Chosen chosen, QWidget* parent = nullptr);

  QLabel* state;         // "resolving...", then why nothing is offered
  QListWidget* streams;  // one line per stream, "audio only" last
  QPushButton* ok;
  QPushButton* cancel;

 private:
  void show_offer(const StreamOffers& offers);
  void take_choice();

  Chosen chosen_;
};

}  // namespace zephyra
