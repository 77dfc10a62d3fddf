// The desktop program: the main window, the settings dialog and the pick dialog, in that order.
#include <QMessageBox>

#include <cstdio>
#include <chrono>
#include <cstdlib>
#include <memory>

#include "Unit1/Unit1.h"
#include "Unit1/application.h"
#include "Unit1/command_line.h"
#include "Unit1/termination_watch.h"
#include "Unit1/vendor_glue.h"
#include "Unit2/Unit2.h"
#include "Unit3/Unit3.h"
#include "build_config.h"
#include "qt/desktop_shell.h"
#include "qt/translation.h"
#include "resolve/resolver.h"
#include "platform/local/handover.h"
#include "platform/local/instance_lock.h"
#include "platform/net/inet.h"
#include "platform/log/log.h"
#include "platform/program/self_path.h"
#include "platform/store/store_damage.h"
#include "vendor/vendor.h"

// The core's message, listed for the translators.
[[maybe_unused]] static constexpr const char* kTranslatedCoreTexts[] = {
    QT_TRANSLATE_NOOP("zephyra::main", "Zephyra is already running"),
    QT_TRANSLATE_NOOP("zephyra::main", "Zephyra can't lock its settings store"),
};

int main(int argc, char** argv) {
  using namespace zephyra;
  auto print = [](const CommandLineAnswer& answer) {
    std::fputs(answer.text.c_str(), answer.to_error ? stderr : stdout);
    return answer.exit_code;
  };
  // --help and --version need no display, so they are answered before Qt looks for one.
  if (auto answer = answer_command_line(argc, argv)) return print(*answer);
  log::set_stderr_level(asked_log_level(argc, argv));
  ZephyraApplication app(argc, argv);  // my_except is in place before any window exists
  const WindowArguments arguments =
      read_window_arguments(QCoreApplication::arguments(), VideoSite::configured());
  if (arguments.refused) return print(*arguments.refused);
  if (!arguments.ignored.empty()) std::fputs(ignored_words_line(arguments.ignored).c_str(), stderr);
  install_translation(user_language());  // before any window: captions are translated as built

  // A second program on the same store would restore and resume the same files beside the
  // first: it says so and ends before anything reads the queue. Held until everything below
  // that uses the store has ended.
  InstanceLock lock = InstanceLock::take();
  if (lock.outcome() == InstanceLock::Outcome::kHeld) {
    // The running window takes the addresses (none: it only comes to the front), and this
    // start ends at once.
    const auto socket = handover_socket_file();
    if (socket && hand_over(*socket, arguments.handed, std::chrono::seconds(5)) ==
                      HandoverResult::delivered) {
      std::fprintf(stderr, "%s: its window takes over\n", kAlreadyRunningMessage);
      std::fflush(stderr);
      return 0;
    }
    // No window to hand to (zephyra-cli holds the store, or the program doesn't answer).
    std::fprintf(stderr, "%s\n", kAlreadyRunningMessage);
    std::fflush(stderr);
    // stderr keeps the core's English; the box speaks the user's language.
    QMessageBox::information(nullptr, "Zephyra",
                             QCoreApplication::translate("zephyra::main", kAlreadyRunningMessage));
    return 1;
  }
  if (lock.outcome() == InstanceLock::Outcome::kFailed) {
    // Without the lock a second program could run on the store unseen: this one doesn't start.
    std::fprintf(stderr, "%s: %s\n", kLockFailedMessage, lock.reason().c_str());
    std::fflush(stderr);
    QMessageBox::information(nullptr, "Zephyra",
                             QCoreApplication::translate("zephyra::main", kLockFailedMessage) + ":\n" +
                                 QString::fromStdString(lock.reason()));
    return 1;
  }
  store_damage::allow_setting_aside(true);  // the store is this program's alone

  // Only the lock's holder listens: a start without the lock could take over a live program's
  // socket. No socket (an overlong path): the program runs without handovers.
  std::unique_ptr<HandoverListener> handovers;
  if (const auto socket = handover_socket_file()) handovers = HandoverListener::open(*socket);

  // Locals, ended in reverse order before `app`: the windows first, then the state, whose
  // threads are joined by then.
  DesktopShell shell;
  AppState state(VideoSite::configured(), ZEPHYRA_VENDOR_SITE, shell);
  TForm1 form1(state);
  TForm2 form2(state.settings);
  TForm3 form3([&form1](std::vector<std::string> ids) { form1.download_picked(std::move(ids)); });
  form1.attach_dialogs(&form2, &form3);
  attach_vendor_services(form1, VendorSettings::built_in(), program_file_path());

  form1.show();
  form1.take_addresses(arguments.handed);
  if (handovers) {
    try {
      form1.listen_for_handovers(*handovers);
    } catch (...) {
      log::swallowed("start-up: the handover thread");  // the program runs without handovers
    }
  }
  // A logout's SIGTERM ends the program as closing the window does.
  const TerminationWatch termination([&form1] { end_program(form1); });
  const int code = app.exec();
  handovers.reset();  // a later start finds no socket rather than one nobody answers
  // The transfers stop first, idle to resume at the next start; then no page or stream keeps a
  // thread waiting, and every thread of the state is joined before the windows go.
  state.session.stop_runs();
  inet::close_all();
  state.end_threads();
  state.settings.flush();  // the last "Save to:" change is stored before the windows go
  return code;
}
