#include "platform/UiBoundary.h"

#include <QCoreApplication>
#include <exception>

#include "platform/Dialogs.h"

namespace orvanta {

QString UnknownFailureMessage() {
    return QCoreApplication::translate(
        "orvanta::UiBoundary", "An unexpected failure stopped the last command. Orvanta goes on.");
}

bool RunReportingFailure(Dialogs& dialogs, const QLoggingCategory& category, const char* what,
                         const std::function<void()>& step) {
    QString message;
    try {
        step();
        return true;
    } catch (const std::exception& e) {
        message = QString::fromUtf8(e.what());
        qCWarning(category) << what << "failed:" << e.what();
    } catch (...) {
        qCWarning(category) << what << "failed with an exception that carries no text";
    }
    dialogs.ShowMessage(message.isEmpty() ? UnknownFailureMessage() : message);
    return false;
}

}  // namespace orvanta
