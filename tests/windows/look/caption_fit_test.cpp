// Every caption of the three windows fits the place its layout writes for it, in the face the
// written "MS Sans Serif" maps to, in English and in the shipped German. With
// ZEPHYRA_SCREENSHOTS=<folder> the windows are also saved there as PNG files, one folder per
// language, to be looked at (scripts/screenshots runs this under a virtual display).
#include <QAbstractButton>
#include <QClipboard>
#include <QCheckBox>
#include <QDir>
#include <QFontInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QtTest>

#include <map>
#include <memory>

#include "Unit1/Unit1.h"
#include "windows/look/three_windows.h"
#include "Unit1/application.h"
#include "Unit2/Unit2.h"
#include "Unit3/Unit3.h"
#include "Unit1/list_actions.h"
#include "manager/item_commands.h"
#include "manager/shell.h"
#include "platform/store/registry_support.h"
#include "qt/translation.h"

namespace zephyra {
namespace {

struct Windows : ThreeWindows {
  Windows() { form1.Timer1->stop(); }  // the windows as created; no start-up work
};

int text_width(const QWidget& widget, const QString& text) {
  return QFontMetrics(widget.font()).horizontalAdvance(text);
}

// The room a label sized to its text has: up to the first control to its right on its line, or
// the edge of its parent.
int label_room(const QLabel& label) {
  const QRect line = label.geometry();
  int right = label.parentWidget()->width();
  for (const QObject* child : label.parentWidget()->children()) {
    const auto* sibling = qobject_cast<const QWidget*>(child);
    if (!sibling || sibling == &label || sibling->isWindow()) continue;
    const QRect other = sibling->geometry();
    if (other.left() >= line.left() && other.top() < line.bottom() && other.bottom() > line.top())
      right = std::min(right, other.left());
  }
  return right - line.left();
}

// The width the style leaves for a button's caption: beside the indicator of a check box or
// radio item, inside the frame of a push button.
int caption_room(const QAbstractButton& button) {
  QStyleOptionButton option;
  option.initFrom(&button);
  option.text = button.text();
  QStyle::SubElement contents = QStyle::SE_PushButtonContents;
  if (qobject_cast<const QCheckBox*>(&button)) contents = QStyle::SE_CheckBoxContents;
  if (qobject_cast<const QRadioButton*>(&button)) contents = QStyle::SE_RadioButtonContents;
  return button.style()->subElementRect(contents, &option, &button).width();
}

}  // namespace

class CaptionFitTest : public QObject {
  Q_OBJECT
  registry_test::TemporaryConfig config_;
  // The three windows in each language, built while its translation was installed.
  std::map<QString, std::unique_ptr<Windows>> windows_;
  std::vector<QWidget*> controls_;  // every label and button of the three windows

  QWidget* window(const QString& language, const QString& name) {
    Windows& w = *windows_.at(language);
    if (name == "Form1") return &w.form1;
    if (name == "Form2") return &w.form2;
    return &w.form3;
  }
  QWidget* window(const QString& name) { return window("en", name); }

 private slots:
  void initTestCase() {
    QVERIFY(config_.ok());
    for (const char* language : {"de", "en"}) {
      // English is the source: no translation is installed for it.
      QCOMPARE(install_translation(QLocale(language)), QString(language) == "de");
      windows_[language] = std::make_unique<Windows>();
      for (const char* form : {"Form1", "Form2", "Form3"}) {
        window(language, form)->show();
        QVERIFY(QTest::qWaitForWindowExposed(window(language, form)));
      }
    }
  }

  void captions_fit_their_places_data() {
    QTest::addColumn<int>("control");
    for (const char* language : {"en", "de"}) {
      for (const char* form : {"Form1", "Form2", "Form3"}) {
        QWidget* w = window(language, form);
        for (QLabel* label : w->findChildren<QLabel*>()) {
          controls_.push_back(label);
          QTest::addRow("%s %s %s", language, form, qPrintable(label->text())) << int(controls_.size() - 1);
        }
        for (QAbstractButton* button : w->findChildren<QAbstractButton*>()) {
          controls_.push_back(button);
          QTest::addRow("%s %s %s", language, form, qPrintable(button->text())) << int(controls_.size() - 1);
        }
      }
    }
  }

  void captions_fit_their_places() {
    QFETCH(int, control);
    QWidget* found = controls_.at(static_cast<std::size_t>(control));

    // The face the written one maps to is found, not only named: a missing face falls back to a
    // wider sans and the widths below would be measured in it.
    const QString face = found->fontInfo().family();
    QVERIFY2(face == "Liberation Sans" || face == "Arimo", qPrintable(face));

    if (auto* label = qobject_cast<QLabel*>(found)) {
      const int needed = text_width(*label, label->text());
      QVERIFY2(needed <= label->width(), qPrintable(QString("%1 > %2").arg(needed).arg(label->width())));
      QVERIFY2(needed <= label_room(*label),
               qPrintable(QString("%1 > %2").arg(needed).arg(label_room(*label))));
    } else {
      auto* button = qobject_cast<QAbstractButton*>(found);
      const int needed = text_width(*button, button->text().remove('&'));
      QVERIFY2(needed <= caption_room(*button),
               qPrintable(QString("%1 > %2").arg(needed).arg(caption_room(*button))));
    }
  }

  // The note of a video downloaded before fits its two lines beside Download, however long the
  // path: a third line would be cut at the note's top and bottom. The whole path is in its tool
  // tip.
  void the_already_downloaded_note_fits_its_lines_data() {
    QTest::addColumn<QString>("language");
    QTest::newRow("en") << "en";
    QTest::newRow("de") << "de";
  }
  void the_already_downloaded_note_fits_its_lines() {
    QFETCH(QString, language);
    QLocale::setDefault(QLocale(language));
    install_translation(QLocale(language));
    TForm1& form = windows_.at(language)->form1;
    const std::string path = "/home/somebody/Videos/a folder with a long name/another one below it/"
                             "Some video with a title of many words that goes on (2).mp4";
    form.show_already_downloaded("http://127.0.0.1:9/watch?v=abc", {"abc", "Some video", "video/mp4", "medium",
                                                                    10, path, 1'700'000'000});
    const QLabel& note = *form.Label7;
    const QRect needed = QFontMetrics(note.font())
                             .boundingRect(QRect(0, 0, note.width(), 1 << 16),
                                           int(note.alignment()) | Qt::TextWordWrap, note.text());
    install_translation(QLocale("en"));
    QLocale::setDefault(QLocale::c());
    QVERIFY(note.isVisible() && form.BitBtn4->isVisible());
    QVERIFY2(needed.height() <= note.height(),
             qPrintable(QString("%1 > %2: %3").arg(needed.height()).arg(note.height()).arg(note.text())));
    QVERIFY2(needed.width() <= note.width(), qPrintable(note.text()));
    QVERIFY(note.toolTip().endsWith(QString::fromStdString(path)));
    // Another address typed: the offer was for the one before, and goes with its note.
    QTest::keyClicks(form.Edit1, "x");
    QVERIFY(!note.isVisible() && !form.BitBtn4->isVisible());
  }

  // Qt appends an application display name to every title it shows; the titles stay the captions.
  void titles_are_the_captions() {
    QCOMPARE(windows_.at("en")->form1.windowTitle(), QString("Zephyra"));
    QCOMPARE(windows_.at("en")->form2.windowTitle(), QString("Settings"));
    QCOMPARE(windows_.at("en")->form3.windowTitle(), QString("Download list"));
    const QString name = QCoreApplication::applicationName();
    QCoreApplication::setApplicationName("probe");
    const QString shown = QGuiApplication::applicationDisplayName();
    QCoreApplication::setApplicationName(name);
    QCOMPARE(shown, QString("probe"));  // follows the name: no display name of its own is set
  }

  // A caption left out of tr() stays English in the German windows: every caption of them,
  // and every entry of the list's menu, reads differently from its English one (but the
  // program's name and "OK", which German shares).
  void every_caption_is_translated_data() {
    QTest::addColumn<QString>("english");
    QTest::addColumn<QString>("german");
    for (const char* form : {"Form1", "Form2", "Form3"}) {
      QTest::addRow("%s title", form) << window("en", form)->windowTitle() << window("de", form)->windowTitle();
      const auto captions = [&](const char* language) {
        QStringList texts;
        // A note with nothing to say yet (the resolution note, the dialog's refusal) has no caption.
        for (QLabel* label : window(language, form)->findChildren<QLabel*>())
          if (!label->text().isEmpty()) texts << label->text();
        for (QAbstractButton* button : window(language, form)->findChildren<QAbstractButton*>())
          texts << button->text();
        return texts;
      };
      const QStringList english = captions("en"), german = captions("de");
      QCOMPARE(german.size(), english.size());
      for (qsizetype i = 0; i < english.size(); ++i)
        QTest::addRow("%s %s", form, qPrintable(english[i])) << english[i] << german[i];
    }
    QVERIFY(install_translation(QLocale("de")));
    for (const PopupMenuEntry& entry : kPopupMenu)
      QTest::addRow("menu %s", entry.name.data())
          << QString::fromUtf8(entry.caption.data(), entry.caption.size()) << popup_caption(entry.caption);
    QTest::addRow("menu pasteaddresses1") << windows_.at("en")->form1.pasteaddresses1->text()
                                          << windows_.at("de")->form1.pasteaddresses1->text();
    for (const QueueMoveEntry& entry : kQueueMoveMenu)
      QTest::addRow("menu %s", entry.name.data())
          << QString::fromUtf8(entry.caption.data(), entry.caption.size()) << popup_caption(entry.caption);
    QTest::addRow("menu details1") << windows_.at("en")->form1.details1->text()
                                   << windows_.at("de")->form1.details1->text();
    QTest::addRow("filter1") << windows_.at("en")->form1.filter1->placeholderText()
                             << windows_.at("de")->form1.filter1->placeholderText();
    install_translation(QLocale(QLocale::English));
  }

  void every_caption_is_translated() {
    QFETCH(QString, english);
    QFETCH(QString, german);
    if (english == "Zephyra" || english == "OK") QCOMPARE(german, english);
    else QVERIFY2(german != english, qPrintable(german));
  }

  // The language comes from the environment as for the desktop's other programs.
  void user_language_follows_the_environment_data() {
    QTest::addColumn<QString>("language_list");
    QTest::addColumn<QString>("lc_all");
    QTest::addColumn<QString>("lang");
    QTest::addColumn<QString>("expected");
    QTest::newRow("LANG") << "" << "" << "de_DE.UTF-8" << "de_DE";
    QTest::newRow("LC_ALL over LANG") << "" << "de_AT.UTF-8" << "en_US.UTF-8" << "de_AT";
    QTest::newRow("LANGUAGE's first entry") << "de:en" << "en_GB.UTF-8" << "en_US.UTF-8" << "de_DE";
    QTest::newRow("modifier") << "" << "" << "de_DE@euro" << "de_DE";
    QTest::newRow("English") << "" << "" << "en_US.UTF-8" << "en_US";
  }

  void user_language_follows_the_environment() {
    QFETCH(QString, language_list);
    QFETCH(QString, lc_all);
    QFETCH(QString, lang);
    QFETCH(QString, expected);
    const char* names[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
    std::map<const char*, QByteArray> kept;
    for (const char* name : names) kept[name] = qgetenv(name);
    const auto set = [](const char* name, const QString& value) {
      if (value.isEmpty()) qunsetenv(name);
      else qputenv(name, value.toUtf8());
    };
    set("LANGUAGE", language_list);
    set("LC_ALL", lc_all);
    set("LC_MESSAGES", {});
    set("LANG", lang);
    const QLocale locale = user_language();
    for (const char* name : names) set(name, QString::fromUtf8(kept[name]));
    QCOMPARE(locale.name(), expected);
  }

  void screenshots() {
    const QByteArray folder = qgetenv("ZEPHYRA_SCREENSHOTS");
    if (folder.isEmpty()) QSKIP("ZEPHYRA_SCREENSHOTS is not set");
    for (const char* language : {"en", "de"}) {
      const QString into = QString::fromLocal8Bit(folder) + "/" + language;
      QVERIFY(QDir().mkpath(into));
      for (const char* form : {"Form1", "Form2", "Form3"}) {
        const QString file = into + "/" + form + ".png";
        QVERIFY2(window(language, form)->grab().save(file), qPrintable(file));
      }
      auto& form1 = static_cast<TForm1&>(*window(language, "Form1"));
      // The details of a row, its captions in the language.
      Windows& w = *windows_.at(language);
      if (w.state.table.download_count() == 0)
        QVERIFY(w.state.table.add_download("", "/tmp", "A video found whole", "mp4", "shot1", 3'500'000) ==
                AddResult::added);
      form1.update_list();
      form1.downloadlist->setCurrentRow(0);
      // The dialog is made at its first opening, in the language installed then.
      install_translation(QLocale(language));
      form1.details1Click();
      auto* details = form1.findChild<DetailsDialog*>();
      QVERIFY(details != nullptr);
      QVERIFY(details->grab().save(into + "/FormDetails.png"));
      details->close();
      // Maximized, or at the screen's free size where no window manager maximizes it.
      const QSize before = form1.size();
      form1.show();
      form1.showMaximized();
      if (!QTest::qWaitFor([&] { return form1.size() != before; }, 2000))
        form1.resize(QGuiApplication::primaryScreen()->availableGeometry().size());
      QTest::qWaitFor([&] { return form1.downloadlist->height() > 201; }, 2000);
      QVERIFY(form1.grab().save(into + "/Form1-maximized.png"));
      form1.showNormal();
      form1.resize(before);
      // The clipboard's offer above Download, as a copied address brings it, worded in the
      // window's language.
      install_translation(QLocale(language));
      form1.state().settings.set(Setting::watchclipboard, 1);
      QTRY_VERIFY(form1.clipboard_watch().watching());
      QGuiApplication::clipboard()->setText(QStringLiteral("http://127.0.0.1:9/watch?v=Hn7xT2pQe4") + language);
      QTRY_VERIFY(form1.clipboard_watch().button->isVisible());
      const QString offer = into + "/Form1-clipboard.png";
      QVERIFY2(form1.grab().save(offer), qPrintable(offer));
      form1.state().settings.set(Setting::watchclipboard, 0);
      QTRY_VERIFY(!form1.clipboard_watch().watching());
      install_translation(QLocale("en"));
    }
  }
};

}  // namespace zephyra

int main(int argc, char** argv) {
  zephyra::ZephyraApplication app(argc, argv);
  zephyra::CaptionFitTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "caption_fit_test.moc"
