#include "Unit2/Unit2.h"

#include <QPalette>
#include <QVBoxLayout>

#include "Unit2/form_settings_controls.h"
#include "manager/settings_store.h"
#include "qt/form_place.h"
#include "qt/form_style.h"

namespace zephyra {

TForm2::TForm2(Settings& settings, QLineEdit& save_to, QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint), settings_(settings) {
  setObjectName(QStringLiteral("Form2"));
  setWindowTitle(QStringLiteral("Settings"));
  // Only the main window's close ends the program, even while this dialog is open.
  setAttribute(Qt::WA_QuitOnClose, false);
  setFont(form_font(11));
  fill_background(this, QPalette::Highlight);
  setFixedSize(465, 225);
  move(213, 145);

  RadioGroup1 = place(white_text(new QGroupBox(QStringLiteral("Quality to save"), this)),
                      "RadioGroup1", {16, 16, 185, 121}, form_font(13));
  fill_background(RadioGroup1, QPalette::Highlight);
  radio_items = new QButtonGroup(this);
  auto* items = new QVBoxLayout(RadioGroup1);
  const char* const captions[] = {"large", "medium", "small"};
  for (int i = 0; i < 3; ++i) {
    auto* item = new QRadioButton(QString::fromLatin1(captions[i]), RadioGroup1);
    radio_items->addButton(item, i);
    items->addWidget(item);
  }

  BitBtn1 = place(new QPushButton(QStringLiteral("OK"), this), "BitBtn1", {32, 184, 160, 33},
                  form_font(13, true));
  CheckBox1 = place(new QCheckBox(QStringLiteral("Make info file for each file"), this),
                    "CheckBox1", {224, 24, 161, 17});
  CheckBox2 = place(new QCheckBox(QStringLiteral("Execute file after download"), this),
                    "CheckBox2", {224, 48, 161, 17});
  CheckBox3 = place(new QCheckBox(QStringLiteral("Rename files to original title"), this),
                    "CheckBox3", {224, 72, 169, 17});
  CheckBox4 = place(new QCheckBox(QStringLiteral("Download list of files"), this), "CheckBox4",
                    {224, 96, 169, 17});
  Edit1 = place(new QLineEdit(QStringLiteral("5"), this), "Edit1", {432, 120, 25, 21});
  Edit2 = place(new QLineEdit(QStringLiteral("10"), this), "Edit2", {432, 144, 25, 21});
  Label1 = place(new QLabel(QStringLiteral("Maximum number of active downloads"), this), "Label1",
                 {224, 128});
  Label2 = place(new QLabel(QStringLiteral("Maximum number of downloads from page"), this),
                 "Label2", {224, 152});
  BitBtn2 = place(new QPushButton(QStringLiteral("Cancel"), this), "BitBtn2",
                  {272, 184, 160, 33}, form_font(13, true));

  // The radio items come first, as the group's place in the tab order.
  set_tab_order({radio_items->button(0), radio_items->button(1), radio_items->button(2), BitBtn1,
                 CheckBox1, CheckBox2, CheckBox3, CheckBox4, Edit1, Edit2, BitBtn2});

  controls_ = std::make_unique<FormSettingsControls>(*this, save_to);
  connect(BitBtn1, &QPushButton::clicked, this, &TForm2::BitBtn1Click);
  connect(BitBtn2, &QPushButton::clicked, this, &TForm2::BitBtn2Click);
}

SettingsControls& TForm2::controls() { return *controls_; }

void TForm2::BitBtn1Click() {
  save_settings(*controls_);
  // A load that stops at an unreadable value keeps the dialog open.
  if (load_settings(settings_, *controls_)) hide();
}

void TForm2::BitBtn2Click() { hide(); }

}  // namespace zephyra
