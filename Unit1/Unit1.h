// The main window: address entry, save folder, the list of downloads with its progress display,
// and the promotion pane. Handlers read their widgets, call the core and show the result.
#pragma once

#include <QAction>
#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTextBrowser>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "manager/app_state.h"
#include "manager/item_ending.h"
#include "manager/item_commands.h"
#include "manager/queue_order.h"
#include "platform/local/handover.h"
#include "resolve/stream_pick.h"
#include "Unit1/all_items_menu.h"
#include "Unit1/clipboard_watch.h"
#include "Unit1/download_again_offer.h"
#include "Unit1/download_list_model.h"
#include "Unit1/download_list_widget.h"
#include "Unit1/details_dialog.h"
#include "Unit1/ending_notices.h"
#include "Unit1/file_deletions.h"
#include "Unit1/list_filter.h"
#include "Unit1/menu_switch.h"
#include "Unit1/queue_note.h"
#include "Unit1/resolution_note.h"
#include "Unit1/tray_keeper.h"
#include "Unit1/window_growth.h"

class QMimeData;

namespace zephyra {

class TForm2;
class TForm3;
class DesktopNotifier;

// A caption of the list's popup menu (Unit1/list_actions.h) in the user's language.
QString popup_caption(std::string_view caption);

class TForm1 : public QWidget {
  Q_OBJECT
 public:
  // `retry_pause_scale` shortens the pauses before failed downloads are queued again (tests).
  explicit TForm1(AppState& state, QWidget* parent = nullptr, double retry_pause_scale = 1.0);
  // Stores a "Save to:" folder still waiting for typing to pause.
  ~TForm1() override;
  // The dialogs are created after the main window, as the program starts them.
  void attach_dialogs(TForm2* form2, TForm3* form3);

  // The form's members keep the names the program has always had; what each one is:
  QTextBrowser* wb1;             // the promotion pane on the right (the vendor's page)
  QFrame* Panel1;                // the left half holding every control below
  QLabel* Label1;                // "URL to Youtube video or keyword:"
  QLabel* Label2;                // "Save to:" (a double click opens the folder)
  QLineEdit* Edit1;              // the address or keyword entry; Enter runs BitBtn1Click
  QLineEdit* Edit2;              // the save folder (dirtosave)
  QPushButton* BitBtn1;          // Download
  DownloadListWidget* downloadlist;  // the queue: one row per item of the table
  QPushButton* BitBtn3;          // settings: opens TForm2
  QTimer* Timer1;                // the 300 ms display tick: rows, Label3 and pbar1
  QTimer* Timer2;                // the 2 s scheduler tick: starts queued items, hands picks to TForm3
  QMenu* popup1;                 // the list's right-button menu, with its eight entries, each an
                                 // action of the list too, its keys its shortcuts there:
  QAction* openfile1;            //   open file (Enter)
  QAction* showfile1;            //   show file (Ctrl+Enter)
  QAction* deletefile1;          //   delete item (Del)
  QAction* deletefile2;          //   delete file (Ctrl+Del)
  QAction* pause1;
  QAction* start1;
  QAction* restart1;
  QAction* Openonyoutube1;       //   open on the site (Shift+Enter)
  QAction* pasteaddresses1;      //   after a separator: paste addresses (Ctrl+V)
  QProgressBar* pbar1;           // progress of the focused row
  QLabel* Label3;                // the focused row's megabytes ("progress" before any)
  QLabel* Label4;                // "Zephyra": the vendor's site
  QLabel* Label5;                // the update offer, hidden until the version check finds one,
                                 // or a note of a newer version the program can't install
  QLabel* Label6;                // the note that the queue can't be stored, hidden until a save fails
  QLabel* Label7;                // beside Download: "resolving..." while resolutions run, then why one failed
  QPushButton* BitBtn4;          // in Label7's note of a video already downloaded: download it again
  QAction* history1;             // the popup menu's "history...": the history dialog
  QAction* details1;             // the popup menu's "details...": the focused row's DetailsDialog
  QAction* moveup1;              // the popup menu's moves of the selected rows in the queue,
  QAction* movedown1;            //   offered where they move something, with their keys on the
  QAction* movetop1;             //   list: Ctrl+Up, Ctrl+Down, Ctrl+Home, Ctrl+End
  QAction* movebottom1;
  QLineEdit* filter1;            // under the list, on the right: shows only the rows whose name
                                 // holds its text (Ctrl+F goes to it, Esc clears it)
  DesktopNotifier* notifier;     // tells of downloads that end while the window is inactive

  // Shift+Download (`force`) downloads a video the history holds all the same.
  void BitBtn1Click(bool force = false);
  // The address to the resolver on a thread of its own; Label7 tells how it went.
  void download_address(const std::string& address, bool force);
  void history1Click();
  void details1Click();
  // The selected rows that are shown move in the queue; they stay selected and in view.
  void move_in_queue(QueueMove move);
  // Addresses from outside the window (the command line, a second start): those of the video
  // site are sent as Download sends a typed one, in order; anything else is left out, never
  // searched for, and named beside Download as a paste's ignored lines are.
  void take_addresses(const std::vector<std::string>& addresses);
  // A second start's handover: the window comes to the front and takes the addresses.
  void take_handover(const std::vector<std::string>& addresses);
  // Every handover the listener hears reaches take_handover on the UI thread.
  void listen_for_handovers(HandoverListener& listener);
  void Timer1Timer();
  void FormCreate();
  void Timer2Timer();
  void downloadlistDblClick();
  void BitBtn3Click();
  void downloadlistMouseDown(Qt::MouseButton button, QPoint position);
  void showfile1Click();
  void openfile1Click();
  void deletefile1Click();
  void restart1Click();
  void Openonyoutube1Click();
  void start1Click();
  void pause1Click();
  void deletefile2Click();
  void Edit1KeyDown(int key, Qt::KeyboardModifiers modifiers);
  void update_list();
  void Edit2Change();
  void Label4Click();
  void Edit2DblClick();
  void Label5Click();
  void restore_downloads();
  // Each address resolved as a Download of it would be, one after another on one thread, so
  // they are queued in this order.
  // `pick`: the stream chosen of each (one address, in practice), over the settings.
  void send_addresses(std::vector<std::string> addresses, bool force = false,
                      std::optional<StreamPick> pick = std::nullopt);
  // Ctrl+V in the list and the menu's "paste addresses": the clipboard's addresses of the site.
  void paste_addresses();
  // The site's addresses among the lines of a paste or a drop go to send_addresses; Label7 lists
  // the other lines, which are ignored.
  void send_handed_lines(const QMimeData* data);
  void show_ignored_lines(const std::vector<std::string>& lines);
  // Shows Label6 with the reason as its tool tip; the first failed save of the queue calls it.
  void show_queue_note(const std::string& reason);
  // Shows Label6 saying the settings store was damaged, where it is kept as its tool tip.
  void show_store_note(const store_damage::SetAside& set_aside);
  // Label7 says why the resolution of `address` failed, or what it left out, for kReasonShownMs.
  // UI thread.
  void show_resolution_failure(const std::string& address, const std::string& reason);
  // Label7 as the resolutions stand: "resolving..." while any runs, hidden when none does,
  // unless a failure's reason is still shown.
  void show_resolution_note();
  // Label7 says when and where the video was downloaded, with BitBtn4 to download it again.
  void show_already_downloaded(const std::string& address, const HistoryEntry& before);
  static constexpr int kReasonShownMs = ResolutionNote::kShownMs;
  static constexpr std::size_t kRowsRemovedUnasked = 5;  // Del asks first above this many rows
  static constexpr int kSaveFolderSettlesMs = 700;  // "Save to:" unchanged this long is stored
  static constexpr int kEndingsGatherMs = EndingNotices::kGatherMs;  // endings this close make one notice

  // The pick dialog's videos to the resolver on a thread of its own, told one by one through
  // on_resolved; the handler never waits for a page. No thread: each says so in Label7. `picks`:
  // the streams chosen of some of them (Unit1/stream_choice_dialog.h).
  void download_picked(std::vector<std::string> ids, StreamPicks picks = {});
  // Ctrl+Enter in the entry: the typed address's streams offered in a dialog, the chosen one
  // queued as Download queues it.
  void choose_entry_stream();
  // The dialog of the streams of `address`, over `parent`; `chosen` gets the one OK takes.
  void choose_stream(const std::string& address, std::function<void(const StreamPick&)> chosen,
                     QWidget* parent);

  // Started on a thread of its own at the first display tick; set by the vendor services.
  std::function<void()> check_version;
  // Run by Label5Click on the UI thread, starts the update on a thread (start_thread); set by the
  // vendor services.
  std::function<void()> self_update;
  // Runs work on a thread of the state's owner (AppState::threads), what escapes it logged as
  // `what`'s; throws std::system_error when none can start. Tests replace it to make a start fail.
  using ThreadStarter = std::function<void(const char* what, std::function<void()> work)>;
  ThreadStarter start_thread;
  static ThreadStarter start_owned(AppState& state);
  // Where "delete file" puts the files, on the window's deletion thread: the desktop's trash.
  // Tests replace it, before the command.
  std::shared_ptr<FileDisposal> file_disposal;

  AppState& state() { return state_; }

  // Beside the written window (Unit1_everyday.cpp): pause all, start all and retry failed in
  // the menu and on keys; the speed limit's and the clipboard watch's switches in the menu;
  // the clipboard's offer above Download; closing into the tray.
  AllItemsMenu& all_items() { return *all_items_; }
  QAction* speedlimit1() { return speed_switch_->action; }
  QAction* watchclipboard1() { return clipboard_switch_->action; }
  QAction* audioonly1() { return audio_switch_->action; }
  ClipboardWatch& clipboard_watch() { return *clipboard_watch_; }
  TrayKeeper& tray() { return *tray_; }

 protected:
  // Clicks on the two link labels and Enter or Space on them, double clicks on "Save to:" and
  // keys in the address entry.
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  // Links and text dropped anywhere on the window but on the two entries, which take text.
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void build_layout();
  void name_for_screen_readers();  // accessible names of the controls without a caption of their own
  void connect_handlers();  // the widgets' signals and the event filter
  void build_timers();
  void build_popup_menu();
  void build_queue_moves();  // moveup1... and details1 in the popup menu, their keys on the list
  void build_list_filter();  // filter1 and Ctrl+F
  void offer_queue_moves();  // moveup1... enabled where they move a selected row
  void build_growth();       // every widget anchored to its edges, the window's least size
  void keep_window_place();       // at the close: windowleft... stored
  void take_kept_window_place();  // once the settings are loaded: the stored place, if any
  bool show_details_of_failed_row();  // Enter on a failed row: its details; false elsewhere
  void build_everyday();  // what Unit1_everyday.cpp adds beside the written controls
  void build_resolution_note();  // Label7 and the resolver's word on the failures of walks
  void build_again_offer();      // BitBtn4
  void resolution_ended(const std::string& address, const Resolution& result);  // a Download's
  void store_save_folder();  // writes dirtosave as "Save to:" now shows it
  void say_if_save_folder_refused();  // Label7 says why "Save to:" names no folder
  void store_pending_save_folder();  // the same, when typing hasn't paused yet
  void first_tick_steps();   // the start-up work of the first display tick
  void build_notices();
  void notice_endings();     // the display tick's look for items that ended
  // The scheduler tick's work without its timer: Timer2 runs it, and so does every run's end,
  // at once, so that a place that came free goes to the next queued item without a tick.
  void scheduler_step();
  void listen_for_steps();
  // From any thread: one scheduler step posted to the window's thread, unless one is posted
  // already and has not run yet (runs that end together, items queued together).
  static void request_scheduler_step(QPointer<TForm1> form, const std::shared_ptr<std::atomic<bool>>& posted);
  void show_save_folder();   // Edit2 from the model's dirtosave
  void show_focused_progress();
  void open_popup_from_keyboard();  // Menu key, Shift+F10: the right button's rule on the focused row
  void offer_row_commands();  // pause1, start1, restart1 enabled where they apply to a selected row
  void open_focused_file();   // open file and the double click; Label7 says when nothing opens it
  bool ask_delete_for_good();  // "Delete them for good?" for files without a trash; true for Yes

  AppState& state_;
  SettingsModel::Observation settings_watch_;  // ends before the widgets go
  QTimer* save_folder_settles_ = nullptr;  // "Save to:" is stored once typing pauses
  TForm2* form2_ = nullptr;
  TForm3* form3_ = nullptr;
  QPointer<QDialog> history_;  // the HistoryDialog, made at its first opening
  QPointer<DetailsDialog> details_;  // made at its first opening; the display tick updates it
  WindowGrowth* growth_ = nullptr;   // a child: lays the widgets out as the window is resized
  ListFilter* list_filter_ = nullptr;  // a child: filter1's rows
  bool first_tick_ = true;
  bool drawing_ = true;  // clear while a row is being drawn; the tick rebuilds rows only when set
  DownloadListModel* list_rows_ = nullptr;  // downloadlist's model, its child
  std::vector<ItemEnding> ended_;  // the session's news since the display tick last looked
  // What the window tells beside its list; each writes its own widgets, which outlive it.
  std::unique_ptr<ResolutionNote> resolution_note_;  // Label7
  std::unique_ptr<DownloadAgainOffer> again_offer_;  // BitBtn4 in Label7's note
  std::unique_ptr<EndingNotices> ending_notices_;    // through notifier
  std::unique_ptr<QueueNote> queue_note_;            // Label6
  std::unique_ptr<FileDeletions> file_deletions_;    // "delete file": its thread, joined when it goes
  // Raised when a step is posted (by a run's end or a queued item, on their threads), cleared
  // by that step. Shared, so a thread that tells after the window went finds it still there.
  const std::shared_ptr<std::atomic<bool>> step_posted_ = std::make_shared<std::atomic<bool>>(false);
  QTimer* retry_due_ = nullptr;  // single shot: a step at the earliest waiting retry's time
  std::unique_ptr<AllItemsMenu> all_items_;
  std::unique_ptr<MenuSwitch> speed_switch_;      // speedlimiton
  std::unique_ptr<MenuSwitch> clipboard_switch_;  // watchclipboard
  std::unique_ptr<MenuSwitch> audio_switch_;      // audioonly
  std::unique_ptr<ClipboardWatch> clipboard_watch_;
  TrayKeeper* tray_ = nullptr;  // the window's child
  Session::Observation session_watch_;  // the session's item events, for ended_
  RunEnds::Listening steps_watch_;  // last: ends first, before anything its listener touches
};

}  // namespace zephyra
