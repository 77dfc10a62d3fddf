/*
 * Answers which key sequences run each list command and queue move. The shortcut functions choose
 * the keys, the modifiers that must be held and those to ignore; keys_with spells out each
 * combination, because a QKeySequence matches its modifiers exactly.
 */
#include "Unit1/list_actions.h"

#include <initializer_list>

namespace zephyra {

namespace {

// `keys` with `held`, and with each mix of the `ignored` modifiers added.
QList<QKeySequence> keys_with(std::initializer_list<Qt::Key> keys, Qt::KeyboardModifiers held,
                              std::initializer_list<Qt::KeyboardModifier> ignored) {
  // Doubles with each ignored modifier: Ctrl with Shift and Alt ignored gives Ctrl, Ctrl+Shift,
  // Ctrl+Alt and Ctrl+Shift+Alt, so the two Enter keys make eight sequences.
  QList<Qt::KeyboardModifiers> mixes{held};
  for (const Qt::KeyboardModifier extra : ignored) {
    // Taken before the loop, which appends to the same list and would otherwise never reach its
    // end.
    const qsizetype before = mixes.size();
    for (qsizetype i = 0; i < before; ++i) mixes.append(mixes[i] | extra);
  }
  QList<QKeySequence> sequences;
  for (const Qt::Key key : keys)
    for (const Qt::KeyboardModifiers mix : mixes) sequences.append(QKeySequence(QKeyCombination(mix, key)));
  return sequences;
}

// The keypad's Enter arrives as Key_Enter; the shortcut map drops its keypad flag to match it.
constexpr std::initializer_list<Qt::Key> kEnter{Qt::Key_Return, Qt::Key_Enter};

}  // namespace

QList<QKeySequence> list_shortcuts(ItemCommand command) {
  switch (command) {
    case ItemCommand::open_file:
      // Shift isn't ignored here because Shift+Enter belongs to open_on_site; Qt treats a sequence
      // shared by two active shortcuts as ambiguous.
      return keys_with(kEnter, Qt::NoModifier, {Qt::AltModifier});
    case ItemCommand::show_file:
      return keys_with(kEnter, Qt::ControlModifier, {Qt::ShiftModifier, Qt::AltModifier});
    case ItemCommand::open_on_site:
      return keys_with(kEnter, Qt::ShiftModifier, {Qt::AltModifier});
    case ItemCommand::delete_item:
      return keys_with({Qt::Key_Delete}, Qt::NoModifier, {Qt::ShiftModifier, Qt::AltModifier});
    case ItemCommand::delete_file:
      return keys_with({Qt::Key_Delete}, Qt::ControlModifier, {Qt::ShiftModifier, Qt::AltModifier});
    case ItemCommand::pause:
    case ItemCommand::start:
    case ItemCommand::restart:
      return {};
  }
  return {};
}

QList<QKeySequence> move_shortcuts(QueueMove move) {
  switch (move) {
    case QueueMove::up:
      // Shift isn't ignored for moves, so Ctrl+Shift+Up moves nothing, while Ctrl+Shift+Enter
      // still shows the file.
      return keys_with({Qt::Key_Up}, Qt::ControlModifier, {Qt::AltModifier});
    case QueueMove::down:
      return keys_with({Qt::Key_Down}, Qt::ControlModifier, {Qt::AltModifier});
    case QueueMove::to_top:
      return keys_with({Qt::Key_Home}, Qt::ControlModifier, {Qt::AltModifier});
    case QueueMove::to_bottom:
      return keys_with({Qt::Key_End}, Qt::ControlModifier, {Qt::AltModifier});
  }
  return {};
}

QList<QKeySequence> select_all_shortcuts() {
  return keys_with({Qt::Key_A}, Qt::ControlModifier, {Qt::ShiftModifier, Qt::AltModifier});
}

bool repeats_when_held(ItemCommand command) {
  return command != ItemCommand::delete_item && command != ItemCommand::delete_file;
}

}  // namespace zephyra
