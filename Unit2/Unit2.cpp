#include "Unit2/Unit2.h"

#include <QIntValidator>
#include <QPalette>
#include <QVBoxLayout>

#include "manager/settings_store.h"
#include "manager/speed_limit_entry.h"
#include "qt/focus_ring.h"
#include "qt/form_place.h"
#include "qt/form_style.h"
#include "qt/ui_post.h"

namespace zephyra {

namespace {

constexpr Setting kBoxFlags[] = {Setting::infoforeachfile, Setting::execafterdl, Setting::renametoor,
                                 Setting::dllistB};

}  // namespace

TForm2::TForm2(SettingsModel& settings, QWidget* parent)
    : QDialog(parent, Qt::MSWindowsFixedSizeDialogHint), settings_(settings) {
  setObjectName(QStringLiteral("Form2"));
  setWindowTitle(tr("Settings"));
  // Only the main window's close ends the program, even while this dialog is open.
  setAttribute(Qt::WA_QuitOnClose, false);
  setFont(form_font(11));
  fill_background(this, QPalette::Highlight);
  setFixedSize(465, 225);
  place_window(*this, {213, 145, 465, 225}, Corner::frame);

  RadioGroup1 = place(white_text(new QGroupBox(tr("Quality to save"), this)),
                      "RadioGroup1", {16, 16, 185, 121}, form_font(13));
  fill_background(RadioGroup1, QPalette::Highlight);
  radio_items = new QButtonGroup(this);
  auto* items = new QVBoxLayout(RadioGroup1);
  const char* const captions[] = {QT_TR_NOOP("large"), QT_TR_NOOP("medium"), QT_TR_NOOP("small")};
  for (int i = 0; i < 3; ++i) {
    auto* item = new QRadioButton(tr(captions[i]), RadioGroup1);
    radio_items->addButton(item, i);
    items->addWidget(item);
  }

  BitBtn1 = place(new QPushButton(tr("OK"), this), "BitBtn1", {32, 184, 160, 33},
                  form_font(13, true));
  CheckBox1 = place(new QCheckBox(tr("Make info file for each file"), this),
                    "CheckBox1", {224, 24, 161, 17});
  CheckBox2 = place(new QCheckBox(tr("Execute file after download"), this),
                    "CheckBox2", {224, 48, 161, 17});
  CheckBox3 = place(new QCheckBox(tr("Rename files to original title"), this),
                    "CheckBox3", {224, 72, 169, 17});
  CheckBox4 = place(new QCheckBox(tr("Download list of files"), this), "CheckBox4",
                    {224, 96, 169, 17});
  Edit1 = place(new QLineEdit(QStringLiteral("5"), this), "Edit1", {432, 120, 25, 21});
  Edit2 = place(new QLineEdit(QStringLiteral("10"), this), "Edit2", {432, 144, 25, 21});
  Label1 = place(new QLabel(tr("Maximum number of active downloads"), this), "Label1",
                 {224, 128});
  Label2 = place(new QLabel(tr("Maximum number of downloads from page"), this),
                 "Label2", {224, 152});
  BitBtn2 = place(new QPushButton(tr("Cancel"), this), "BitBtn2",
                  {272, 184, 160, 33}, form_font(13, true));
  // Whole numbers only: letters never reach the entries, and a number out of range is named
  // below them when OK is pressed.
  Edit1->setValidator(new QIntValidator(kMaxdlsRange.lowest, kMaxdlsRange.highest, Edit1));
  Edit2->setValidator(new QIntValidator(kMaxdls1pageRange.lowest, kMaxdls1pageRange.highest, Edit2));
  // Under the quality's group, in the free space above Label3's line; the entry keeps its
  // number while the switch in the main window's menu is off.
  Label4 = place(new QLabel(tr("Speed limit (KB/s):"), this), "Label4", {16, 144});
  Edit3 = place(new QLineEdit(QStringLiteral("0"), this), "Edit3", {141, 141, 60, 21});
  Edit3->setValidator(new QIntValidator(0, kSpeedLimitMostKb, Edit3));
  Label4->setBuddy(Edit3);
  // In the gap between the entries and the buttons.
  Label3 = place(white_text(new QLabel(this)), "Label3", {16, 166, 441, 17}, form_font(11, true));
  Label3->hide();

  BitBtn1->setDefault(true);
  // The number fields are named by the captions beside them.
  Label1->setBuddy(Edit1);
  Label2->setBuddy(Edit2);
  new FocusRing({radio_items->button(0), radio_items->button(1), radio_items->button(2), BitBtn1,
                 CheckBox1, CheckBox2, CheckBox3, CheckBox4, Edit1, Edit2, BitBtn2, Edit3},
                this);

  // The radio items come first, as the group's place in the tab order; the written order stays
  // whole, the speed limit after it.
  set_tab_order({radio_items->button(0), radio_items->button(1), radio_items->button(2), BitBtn1,
                 CheckBox1, CheckBox2, CheckBox3, CheckBox4, Edit1, Edit2, BitBtn2, Edit3});

  // The boxes are the flags' editors: a tick changes the program at once, OK stores it.
  QCheckBox* const boxes[] = {CheckBox1, CheckBox2, CheckBox3, CheckBox4};
  for (std::size_t i = 0; i < std::size(boxes); ++i)
    connect(boxes[i], &QCheckBox::toggled, this,
            [this, flag = kBoxFlags[i]](bool on) { settings_.set(flag, on ? 1 : 0); });
  watch_ = settings_.observe(
      [this](Setting changed) {
        if (changed == Setting::qualitytosave) on_ui_thread([this] { show_quality(); });
        if (changed == Setting::speedlimit) on_ui_thread([this] { show_speed_limit(); });
        for (Setting flag : kBoxFlags)
          if (changed == flag) on_ui_thread([this] { show_flags(nullptr); });
      },
      [this](const SettingsLoad& load) {
        on_ui_thread([this, load] {
          if (load.applied(Setting::qualitytosave)) show_quality();
          show_flags(&load);
          // The entries are refreshed only by a load that reached its end.
          if (load.complete) show_limits();
          if (load.applied(Setting::speedlimit)) show_speed_limit();
        });
      });
  connect(BitBtn1, &QPushButton::clicked, this, &TForm2::BitBtn1Click);
  connect(BitBtn2, &QPushButton::clicked, this, &TForm2::BitBtn2Click);
}

TForm2::~TForm2() { settings_.flush(); }

void TForm2::on_ui_thread(std::function<void()> show) {
  run_on_ui(QPointer<TForm2>(this), [show = std::move(show)](TForm2&) { show(); });
}

void TForm2::show_quality() {
  const int index = quality_radio_index(settings_.qualitytosave());
  if (QAbstractButton* item = radio_items->button(index)) {
    item->setChecked(true);
    return;
  }
  QAbstractButton* checked = radio_items->checkedButton();
  if (checked == nullptr) return;
  // An exclusive group refuses to uncheck its last checked button.
  radio_items->setExclusive(false);
  checked->setChecked(false);
  radio_items->setExclusive(true);
}

void TForm2::show_flags(const SettingsLoad* load) {
  QCheckBox* const boxes[] = {CheckBox1, CheckBox2, CheckBox3, CheckBox4};
  for (std::size_t i = 0; i < std::size(boxes); ++i)
    if (!load || load->applied(kBoxFlags[i])) boxes[i]->setChecked(settings_.flag(kBoxFlags[i]));
}

void TForm2::show_limits() {
  Edit1->setText(QString::number(settings_.number(Setting::maxdls)));
  Edit2->setText(QString::number(settings_.number(Setting::maxdls1page)));
}

void TForm2::show_speed_limit() { Edit3->setText(QString::number(settings_.number(Setting::speedlimit))); }

void TForm2::refuse_limit(int number) {
  QLineEdit* entry = number == 1 ? Edit1 : Edit2;
  const QLabel* caption = number == 1 ? Label1 : Label2;
  const LimitRange range = number == 1 ? kMaxdlsRange : kMaxdls1pageRange;
  Label3->setText(tr("%1: a whole number from %2 to %3")
                      .arg(caption->text())
                      .arg(range.lowest)
                      .arg(range.highest));
  Label3->show();
  entry->setFocus();
  entry->selectAll();
}

void TForm2::BitBtn1Click() {
  const DialogEntries entries{radio_items->checkedId(), Edit1->text().toStdString(),
                              Edit2->text().toStdString()};
  // Nothing is stored while a limit is out of range: the dialog stays open and says which.
  if (const std::optional<int> refused = limit_entry_problem(entries)) {
    refuse_limit(*refused);
    return;
  }
  const std::optional<int32_t> speed = speed_limit_entry(Edit3->text().toStdString());
  if (!speed) {
    Label3->setText(tr("%1 a whole number from 0 to %2").arg(Label4->text()).arg(kSpeedLimitMostKb));
    Label3->show();
    Edit3->setFocus();
    Edit3->selectAll();
    return;
  }
  Label3->hide();
  // Written before the others, so the load that ends the OK reads it back.
  settings_.set(Setting::speedlimit, *speed);
  settings_.store({Setting::speedlimit});
  save_settings(settings_, entries, [this](bool, const SettingsLoad& load) {
    // A load that stops at an unreadable value keeps the dialog open.
    if (load.complete) on_ui_thread([this] { hide(); });
  });
}

void TForm2::BitBtn2Click() { hide(); }

void TForm2::reject() { BitBtn2Click(); }

}  // namespace zephyra
