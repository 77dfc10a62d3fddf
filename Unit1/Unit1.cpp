#include "Unit1/Unit1.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>

#include <mutex>

#include "Unit1/download_list_delegate.h"
#include "Unit2/Unit2.h"
#include "Unit3/Unit3.h"
#include "manager/settings_store.h"
#include "platform/files/files.h"
#include "resolve/address_kind.h"
#include "resolve/save_folder.h"
#include "qt/focus_ring.h"
#include "qt/form_place.h"
#include "qt/form_style.h"
#include "qt/trash_disposal.h"
#include "qt/ui_post.h"

namespace zephyra {

namespace {

// A plain top-level widget reads as a nameless "filler" to a screen reader; the main window is
// a frame.
QAccessibleInterface* main_window_role(const QString& class_name, QObject* object) {
  if (class_name != QLatin1String(TForm1::staticMetaObject.className())) return nullptr;
  return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Window);
}

bool presses(const QKeyEvent& key) {
  return key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter || key.key() == Qt::Key_Space;
}

}  // namespace

TForm1::TForm1(AppState& state, QWidget* parent, double retry_pause_scale)
    : QWidget(parent),
      state_(state) {
  start_thread = start_owned(state);
  // Every settings observer of the windows is told on this thread, a load's too: none of them
  // waits behind the store, and none races the widgets.
  state.settings.set_teller([](std::function<void()> telling) { run_on_ui(std::move(telling)); });
  state.session.set_retry_clock(RetryClock::now, retry_pause_scale);
  static std::once_flag role_installed;
  std::call_once(role_installed, [] { QAccessible::installFactory(main_window_role); });
  build_layout();
  build_resolution_note();
  build_again_offer();
  build_list_filter();
  build_growth();
  connect_handlers();
  build_timers();
  build_popup_menu();
  build_queue_moves();
  build_everyday();
  build_notices();
  queue_note_ = std::make_unique<QueueNote>(*Label6, state_.queue);
  file_disposal = std::make_shared<TrashDisposal>();
  file_deletions_ = std::make_unique<FileDeletions>(state_.table, state_.queue,
                                                    [this] { return ask_delete_for_good(); });
  listen_for_steps();
  FormCreate();
}

void TForm1::build_layout() {
  setObjectName("Form1");
  setWindowTitle("Zephyra");
  setFont(form_font(11));
  // The written place, when the screen holds it; the written layout is the one at 724x476, and
  // build_growth lets the window grow and shrink from there.
  place_window(*this, {168, 127, 724, 476}, Corner::inside);
  fill_background(this, QPalette::Highlight);

  wb1 = place(new QTextBrowser(this), "wb1", {433, 0, 291, 476});
  wb1->setOpenLinks(false);
  Panel1 = place(new QFrame(this), "Panel1", {0, 0, 433, 476});
  Panel1->setFrameShape(QFrame::NoFrame);
  fill_background(Panel1, QPalette::Highlight);

  Label1 = place(white_text(new QLabel(tr("URL to Youtube video or keyword:"), Panel1)), "Label1",
                 {8, 8}, form_font(13));
  const QString videos = QString::fromStdString(videos_address(state_.resolver.site));
  Edit1 = place(new QLineEdit(videos, Panel1), "Edit1", {16, 32, 409, 28}, form_font(16));
  Label2 = place(white_text(new QLabel(tr("Save to:"), Panel1)), "Label2", {8, 72}, form_font(13));
  const QString save_to = QString::fromStdString(state_.settings.dirtosave());
  Edit2 = place(new QLineEdit(save_to, Panel1), "Edit2", {16, 96, 409, 28}, form_font(16));
  Label5 = place(white_text(new QLabel(tr("Loading..."), Panel1)), "Label5", {240, 128},
                 form_font(11, true, true));
  Label5->setCursor(Qt::PointingHandCursor);
  Label5->setFocusPolicy(Qt::StrongFocus);  // the offer is pressed by Enter or Space too
  Label5->hide();
  BitBtn1 = place(new QPushButton(tr("Download"), Panel1), "BitBtn1", {16, 152, 121, 33},
                  form_font(13, true));
  BitBtn3 = place(new QPushButton(tr("settings"), Panel1), "BitBtn3", {350, 168, 75, 17});

  downloadlist = place(new DownloadListWidget(Panel1), "downloadlist", {16, 192, 409, 201},
                       form_font(11));
  downloadlist->setFrameShape(QFrame::NoFrame);
  downloadlist->setAttribute(Qt::WA_InputMethodEnabled, false);
  list_rows_ = new DownloadListModel(state_.table, state_.session.retries(), downloadlist);
  downloadlist->setModel(list_rows_);
  downloadlist->setItemDelegate(new DownloadListDelegate(*downloadlist, drawing_, downloadlist));

  Label3 = place(new QLabel(tr("progress"), Panel1), "Label3", {8, 409});
  pbar1 = place(new QProgressBar(Panel1), "pbar1", {16, 424, 409, 22});
  pbar1->setRange(0, 100);
  pbar1->setValue(0);
  keep_fill_visible(pbar1);  // a dark palette brings Highlight close to the groove
  Label4 = place(white_text(new QLabel("Zephyra", Panel1)), "Label4", {8, 456},
                 form_font(11, false, true));
  Label4->setCursor(Qt::PointingHandCursor);
  Label4->setFocusPolicy(Qt::StrongFocus);
  // Beside the vendor's link, where it covers nothing; its caption fits before the panel's edge.
  Label6 = place(white_text(new QLabel(tr(kQueueNoteCaption), Panel1)), "Label6", {72, 456},
                 form_font(11));
  Label6->hide();

  set_tab_order({Edit1, Edit2, Label5, BitBtn1, downloadlist, BitBtn3, pbar1, Label4});
  // Typing goes to the address entry from the start.
  Edit1->setFocus();
  new FocusRing({Edit1, Edit2, Label5, BitBtn1, downloadlist, BitBtn3, Label4}, this);
  name_for_screen_readers();
}

void TForm1::name_for_screen_readers() {
  // The entries are named by their labels' captions.
  Label1->setBuddy(Edit1);
  Label2->setBuddy(Edit2);
  downloadlist->setAccessibleName(tr("Downloads"));
  pbar1->setAccessibleName(Label3->text());  // "progress", the caption it starts with
  wb1->setAccessibleName(tr("Zephyra news"));
}

void TForm1::connect_handlers() {
  for (QObject* watched : std::initializer_list<QObject*>{Edit1, Edit2, Label5, Label4})
    watched->installEventFilter(this);
  connect(Edit2, &QLineEdit::textChanged, this, [this] { Edit2Change(); });
  connect(BitBtn1, &QPushButton::clicked, this, [this] {
    BitBtn1Click(QGuiApplication::keyboardModifiers().testFlag(Qt::ShiftModifier));
  });
  connect(BitBtn3, &QPushButton::clicked, this, [this] { BitBtn3Click(); });
  downloadlist->on_mouse_down = [this](Qt::MouseButton b, QPoint p) { downloadlistMouseDown(b, p); };
  downloadlist->on_double_click = [this] { downloadlistDblClick(); };
  downloadlist->on_menu_key = [this] { open_popup_from_keyboard(); };
  setAcceptDrops(true);
}

void TForm1::build_timers() {
  Timer1 = new QTimer(this);
  Timer1->setInterval(300);
  connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
  Timer1->start();
  save_folder_settles_ = new QTimer(this);
  save_folder_settles_->setSingleShot(true);
  save_folder_settles_->setInterval(kSaveFolderSettlesMs);
  connect(save_folder_settles_, &QTimer::timeout, this, [this] {
    store_save_folder();
    say_if_save_folder_refused();
  });
  Timer2 = new QTimer(this);
  Timer2->setInterval(2000);
  connect(Timer2, &QTimer::timeout, this, [this] { Timer2Timer(); });
}

void TForm1::attach_dialogs(TForm2* form2, TForm3* form3) {
  form2_ = form2;
  form3_ = form3;
  if (!form3) return;
  // The pick dialog's ids are the site's video ids or other sites' addresses.
  form3->choose_stream = [this, form3](const std::string& id, std::function<void(const StreamPick&)> chosen) {
    choose_stream(is_input_address(id) ? id : watch_address(state_.resolver.site, id), std::move(chosen), form3);
  };
  form3->download_chosen = [this](std::vector<std::string> ids, StreamPicks picks) {
    download_picked(std::move(ids), std::move(picks));
  };
}

void TForm1::FormCreate() {
  // The connection limit of the platform's internet service; nothing reads it here, but the
  // value is kept as the program has always written it.
  write_internet_settings();
  // "Save to:" shows the folder the model holds: a load's, or one set elsewhere.
  settings_watch_ = state_.settings.observe(
      [this](Setting changed) {
        if (changed == Setting::dirtosave) run_on_ui<TForm1>(this, [](TForm1& form) { form.show_save_folder(); });
      },
      [this](const SettingsLoad& load) {
        if (load.complete) run_on_ui<TForm1>(this, [](TForm1& form) { form.show_save_folder(); });
      });
}

void TForm1::show_queue_note(const std::string& reason) { QueueNote::show_queue_note(*Label6, reason); }

void TForm1::show_store_note(const store_damage::SetAside& set_aside) {
  QueueNote::show_store_note(*Label6, set_aside);
}

void TForm1::show_save_folder() {
  // A folder typed and not yet stored is newer than any load (the start-up's reads the store
  // from before the typing): it stays, in the entry and the model, and is stored as it settles.
  if (save_folder_settles_->isActive()) {
    state_.settings.set(Setting::dirtosave, Edit2->text().toStdString());
    return;
  }
  const QString folder = QString::fromStdString(state_.settings.dirtosave());
  // Only a different text is a change, and its handler stores it.
  if (Edit2->text() != folder) Edit2->setText(folder);
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    if (watched == Label4) Label4Click();
    if (watched == Label5) Label5Click();
  } else if (event->type() == QEvent::KeyPress && (watched == Label4 || watched == Label5) &&
             presses(*static_cast<QKeyEvent*>(event))) {
    if (watched == Label4) Label4Click();
    if (watched == Label5) Label5Click();
    return true;
  } else if (event->type() == QEvent::MouseButtonDblClick && watched == Edit2) {
    Edit2DblClick();
  } else if (event->type() == QEvent::KeyPress && watched == Edit1) {
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      Edit1KeyDown(13, key->modifiers());
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void TForm1::BitBtn3Click() {
  if (!form2_) return;
  form2_->show();
  form2_->raise();
}

void TForm1::Edit2Change() {
  // Downloads use the folder from the first keystroke on; the store gets it once typing pauses.
  state_.settings.set(Setting::dirtosave, Edit2->text().toStdString());
  save_folder_settles_->start();
}

void TForm1::store_save_folder() {
  save_folder_settles_->stop();
  save_to_changed(state_.settings, Edit2->text().toStdString());
}

void TForm1::say_if_save_folder_refused() {
  // Beside the entry once typing pauses, rather than only at the next Download.
  const std::string typed = Edit2->text().toStdString();
  if (const SaveFolder folder = save_folder_path(typed); !folder.refused.empty())
    resolution_note_->show_failure(typed, folder.refused);
}

void TForm1::store_pending_save_folder() {
  if (save_folder_settles_->isActive()) store_save_folder();
}

TForm1::~TForm1() { store_pending_save_folder(); }

void TForm1::closeEvent(QCloseEvent* event) {
  // The person's close (the window's button, the desktop's keys) while downloads run asks first
  // or keeps on in the tray; the program's own (a signal, the tray's quit) ends at once.
  if (event->spontaneous() && !tray_->may_close()) {
    event->ignore();
    return;
  }
  // The program ends when this window closes: a folder still being typed is stored first.
  store_pending_save_folder();
  keep_window_place();
  QWidget::closeEvent(event);
}

void TForm1::Edit2DblClick() {
  const std::string dir = save_folder_path(Edit2->text().toStdString()).path;
  if (!dir.empty() && files::is_directory(dir)) state_.shell.open(dir);
}

void TForm1::Label4Click() { state_.shell.open(state_.vendor_site); }

// The update runs on a thread of its own: Label5 says "updating..." and ignores clicks until it
// ends, and the window goes on taking input.
void TForm1::Label5Click() {
  if (self_update) self_update();
}

}  // namespace zephyra
