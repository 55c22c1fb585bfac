#pragma once
// Where Qt calls into the program (a slot, an event handler, a hook a handler runs), a failure
// thrown by one step ends that step only: the user gets its short message through Dialogs, the
// log gets its text, and the handler goes on with its next step.
#include <QLoggingCategory>
#include <QString>
#include <functional>

namespace orvanta {

class Dialogs;

// Shown for a failure that carries no text of its own, so the user never sees an empty box.
QString UnknownFailureMessage();

// Runs `step` (named by `what` in the log). False when it threw: the failure's text was shown
// and logged to `category`.
bool RunReportingFailure(Dialogs& dialogs, const QLoggingCategory& category, const char* what,
                         const std::function<void()>& step);

}  // namespace orvanta
