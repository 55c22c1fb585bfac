#pragma once
// Where Qt calls into the program (a slot, an event handler), a failure thrown there ends that
// handler only (the application's notify): the user gets its short message, the log its text.
#include <QString>

namespace orvanta {

// Shown for a failure that carries no text of its own, so the user never sees an empty box.
QString UnknownFailureMessage();

}  // namespace orvanta
