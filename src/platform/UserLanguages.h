#pragma once
// The languages the user asks for (LANGUAGE, then the locale), in the user's order, up to the
// first English one: English is the program's own language, so a wish listed after it is never
// taken (Qt's own loaders would skip an English wish and take the next, "en:de" giving German).
#include <QList>
#include <QLocale>

namespace orvanta {

QList<QLocale> LanguagesBeforeEnglish();

}  // namespace orvanta
