/*
 * Composes a small HTML page of translated hints, with the save folder filled in.
 */
#include "Unit1/news_unavailable_page.h"

#include <QCoreApplication>

namespace zephyra {
namespace {

// Its name is the phrases' translation context; renaming it would part them from their existing
// translations.
struct NewsPane {
  Q_DECLARE_TR_FUNCTIONS(zephyra::NewsPane)
};

// Both arguments are replaced in one pass, so a folder name containing "%1" stays as it is. They
// go in as HTML, so plain text must be escaped by the caller, as the save folder is.
QString paragraph(const QString& title, const QString& text) {
  return QStringLiteral("<p><b>%1</b> %2</p>").arg(title, text);
}

}  // namespace

QString news_unavailable_page(const QString& save_folder) {
  return QStringLiteral("<html><body><h3>%1</h3>").arg(NewsPane::tr("The news can't be loaded."))
      + paragraph(NewsPane::tr("Download:"), NewsPane::tr("type an address or a keyword above and press Enter."))
      + paragraph(NewsPane::tr("Keys in the list:"),
                  NewsPane::tr("Enter opens the file, Ctrl+Enter shows it in the file manager, Shift+Enter "
                               "opens its page, Del removes rows, Ctrl+Del their files too, Shift+F10 opens "
                               "the menu."))
      + paragraph(NewsPane::tr("Files go to:"), save_folder.toHtmlEscaped())
      + paragraph(NewsPane::tr("Several addresses:"),
                  NewsPane::tr("press Ctrl+V in the list, drop links on the window, or run "
                               "<tt>zephyra ADDRESS</tt> to hand them to this window."))
      + QStringLiteral("</body></html>");
}

}  // namespace zephyra
