/*
 * Builds a modal message box, waits in exec() and maps the pressed button to an answer. Without a
 * tray the keep button is never made, and its null pointer steers both the default button and the
 * mapping. Whatever is neither stop nor keep leaves the result at its initial cancel.
 */
#include "Unit1/close_question.h"

#include <QCheckBox>
#include <QMessageBox>
#include <QPushButton>

namespace zephyra {

CloseQuestionAnswer CloseQuestion::ask(QWidget* parent, bool offer_tray) {
  QMessageBox box(parent);
  box.setObjectName(QStringLiteral("closequestion"));
  box.setIcon(QMessageBox::Question);
  box.setWindowTitle(parent ? parent->windowTitle() : QStringLiteral("Zephyra"));
  box.setText(offer_tray ? tr("Downloads are running. Stop them, or keep downloading in the background?")
                         : tr("Downloads are running. Stop them and quit?"));
  if (offer_tray)
    box.setInformativeText(tr("In the background the icon in the tray shows the progress; a click on it opens the window."));
  QPushButton* stop = box.addButton(tr("Stop downloads"), QMessageBox::DestructiveRole);
  stop->setObjectName(QStringLiteral("stop"));
  QPushButton* keep = nullptr;
  if (offer_tray) {
    keep = box.addButton(tr("Keep downloading"), QMessageBox::AcceptRole);
    keep->setObjectName(QStringLiteral("keep"));
  }
  QPushButton* cancel = box.addButton(QMessageBox::Cancel);
  cancel->setObjectName(QStringLiteral("cancel"));
  // Enter never stops what runs by mistake.
  box.setDefaultButton(keep ? keep : cancel);
  box.setEscapeButton(cancel);
  auto* remember = new QCheckBox(tr("Remember my choice"), &box);
  remember->setObjectName(QStringLiteral("remember"));
  box.setCheckBox(remember);
  box.exec();
  // The box is a local that owns its buttons and tick box, so they can still be read after exec()
  // returns.
  const QAbstractButton* clicked = box.clickedButton();
  CloseQuestionAnswer result;
  if (clicked == stop)
    result.answer = CloseAnswer::stop;
  else if (keep && clicked == keep)
    result.answer = CloseAnswer::keep_in_tray;
  // A tick followed by Escape gives cancel with remember false, so a cancelled close never becomes
  // the stored choice.
  result.remember = result.answer != CloseAnswer::cancel && remember->isChecked();
  return result;
}

}  // namespace zephyra
