#include "qt/translation.h"

#include <QCoreApplication>
#include <QTranslator>

#include <memory>

namespace zephyra {

namespace {

// The one translator in use; owned here so a second call replaces the first.
std::unique_ptr<QTranslator>& installed() {
  static std::unique_ptr<QTranslator> translator;
  return translator;
}

}  // namespace

bool install_translation(const QLocale& locale) {
  if (std::unique_ptr<QTranslator>& old = installed()) {
    QCoreApplication::removeTranslator(old.get());
    old.reset();
  }
  if (locale.language() == QLocale::English || locale.language() == QLocale::C) return false;
  auto translator = std::make_unique<QTranslator>();
  // qt_add_translations embeds the .qm files under this prefix.
  if (!translator->load(locale, QStringLiteral("zephyra"), QStringLiteral("_"),
                        QStringLiteral(":/i18n")))
    return false;
  if (!QCoreApplication::installTranslator(translator.get())) return false;
  installed() = std::move(translator);
  return true;
}

QLocale user_language() {
  // LANGUAGE is a priority list ("de:en"); its first entry wins, as for gettext programs.
  const QString language = qEnvironmentVariable("LANGUAGE").section(QLatin1Char(':'), 0, 0);
  for (const QString& value : {language, qEnvironmentVariable("LC_ALL"),
                               qEnvironmentVariable("LC_MESSAGES"), qEnvironmentVariable("LANG")}) {
    if (value.isEmpty()) continue;
    // "de_DE.UTF-8@euro" -> "de_DE"
    return QLocale(value.section(QLatin1Char('.'), 0, 0).section(QLatin1Char('@'), 0, 0));
  }
  return QLocale::system();
}

}  // namespace zephyra
