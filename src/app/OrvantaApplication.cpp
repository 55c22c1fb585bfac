#include "app/OrvantaApplication.h"

#include <QIcon>
#include <cstdio>
#include <exception>

#include "app/Translations.h"
#include "platform/Logging.h"
#include "ui/Dialogs.h"
#include "ui/UiBoundary.h"
#include "version/Version.h"

namespace orvanta {

OrvantaApplication::OrvantaApplication(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName(QStringLiteral("Orvanta"));
    setOrganizationName(QStringLiteral("Orvanta"));
    setApplicationVersion(QStringLiteral(ORVANTA_VERSION));
    // Desktops match the windows to orvanta.desktop by this name (the Wayland app id).
    setDesktopFileName(QStringLiteral("orvanta"));
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/orvanta-%1.png").arg(size), QSize(size, size));
    setWindowIcon(icon);
    InstallTranslations(*this);
}

bool OrvantaApplication::notify(QObject* receiver, QEvent* event) {
    QString message;
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        message = QString::fromUtf8(e.what());
    } catch (...) {
    }
    // The last resort: every handler is meant to report its own failures, so one that reaches
    // here is logged with where it came from.
    qCCritical(lcApp).nospace() << "uncaught failure in a handler of "
                                << (receiver ? receiver->metaObject()->className() : "nothing")
                                << " (event " << (event ? int(event->type()) : 0)
                                << "): " << (message.isEmpty() ? "no text" : message);
    if (message.isEmpty()) message = UnknownFailureMessage();
    if (dialogs_) {
        dialogs_->ShowMessage(message);
    } else {
        std::fprintf(stderr, "orvanta: %s\n", message.toLocal8Bit().constData());
    }
    return false;
}

}  // namespace orvanta
