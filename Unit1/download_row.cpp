#include "Unit1/download_row.h"

#include "Unit1/download_list_delegate.h"

namespace zephyra {

QVariant DownloadRow::data(int role) const {
  if (role != Qt::AccessibleTextRole && role != Qt::AccessibleDescriptionRole)
    return QListWidgetItem::data(role);
  // The delegate draws the row from the table; it says the same in words.
  QListWidget* list = listWidget();
  const auto* delegate = list ? qobject_cast<const DownloadListDelegate*>(list->itemDelegate()) : nullptr;
  if (delegate == nullptr) return QListWidgetItem::data(role);
  const int row = list->row(this);
  return role == Qt::AccessibleTextRole ? delegate->accessible_text(row) : delegate->tooltip(row);
}

}  // namespace zephyra
