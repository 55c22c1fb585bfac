#include "app/OrvantaApplication.h"

#include <cstdio>
#include <exception>

#include "platform/Dialogs.h"

namespace orvanta {

OrvantaApplication::OrvantaApplication(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName(QStringLiteral("Orvanta"));
    setOrganizationName(QStringLiteral("Orvanta"));
}

bool OrvantaApplication::notify(QObject* receiver, QEvent* event) {
    QString message;
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        message = QString::fromUtf8(e.what());
    } catch (...) {
        message = QString();
    }
    if (dialogs_) {
        dialogs_->ShowMessage(message);
    } else {
        std::fprintf(stderr, "orvanta: %s\n", message.toLocal8Bit().constData());
    }
    return false;
}

}  // namespace orvanta
