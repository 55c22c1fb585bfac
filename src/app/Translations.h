#pragma once
// The user's language: the program's own catalogue and Qt's for its standard buttons, chosen from
// the languages the desktop asks for (LANGUAGE, then the locale).
#include <QString>

class QCoreApplication;

namespace orvanta {

// Installs the catalogues of the first language the user asks for that the program has; none
// when English (the program's own language) comes first. Returns the chosen language ("de"), or
// an empty text for English.
QString InstallTranslations(QCoreApplication& app);

}  // namespace orvanta
