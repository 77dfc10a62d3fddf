// The windows' language. English is the source text; a shipped translation (German so far) is
// embedded in the program and chosen from the user's locale at start.
#pragma once

#include <QLocale>
#include <QString>

namespace zephyra {

// Installs the translation for `locale` on the application, replacing one installed before.
// Returns false, and leaves the windows English, when no translation is shipped for it.
// Call it before the windows are created: captions are translated as they are built.
bool install_translation(const QLocale& locale);

// The user's locale for the windows: LANGUAGE (its first entry), LC_ALL, LC_MESSAGES or LANG,
// as the desktop's other programs read them; QLocale::system() when none is set.
QLocale user_language();

}  // namespace zephyra
