// Orvanta: a viewer and editor for scene databases.
#include <pthread.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <QFileInfo>
#include <QSocketNotifier>
#include <csignal>

#include "app/Composition.h"
#include "app/MainWindow.h"
#include "app/OrvantaApplication.h"
#include "app/VisualStyle.h"
#include "map/WebEngineSetup.h"
#include "platform/QtDialogs.h"
#include "store/ScenesListWindow.h"

namespace {

// SIGTERM and SIGINT close the main window as its close box would, so the program ends cleanly
// (and tells its frame server to end) when a session or a terminal stops it. The signals are
// blocked before any thread starts and read from a signalfd on the GUI thread, so no library's
// own handler can take them over.
int BlockTerminateSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    return signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK);
}

void CloseOnTerminateSignals(int fd, QWidget& mainWindow) {
    if (fd < 0) return;
    auto* notifier = new QSocketNotifier(fd, QSocketNotifier::Read, &mainWindow);
    QObject::connect(notifier, &QSocketNotifier::activated, &mainWindow, [fd, &mainWindow] {
        signalfd_siginfo info;
        while (read(fd, &info, sizeof info) == sizeof info) {
        }
        mainWindow.close();
    });
}

}  // namespace

int main(int argc, char** argv) {
    const int signalFd = BlockTerminateSignals();
    orvanta::PrepareWebEngine();
    orvanta::OrvantaApplication app(argc, argv);
    orvanta::QtDialogs dialogs;
    orvanta::QtDocumentOpener opener;
    app.SetDialogs(&dialogs);
    app.setQuitOnLastWindowClosed(false);  // the main window ends the program, not the last window

    if (const QString problem = orvanta::ApplyVisualStyle(app, QStringLiteral("RUBYGRAPHITE"));
        !problem.isEmpty()) {
        dialogs.ShowMessage(problem);
    }

    try {
        orvanta::Composition windows(
            dialogs, opener, QFileInfo(QCoreApplication::applicationFilePath()).absolutePath());
        CloseOnTerminateSignals(signalFd, *windows.mainWindow);
        windows.mainWindow->show();
        // A database named on the command line opens at start; without one, the last database.
        const QStringList args = QCoreApplication::arguments();
        windows.OpenAtStart(args.size() > 1 ? args[1] : QString());
        app.exec();
    } catch (const std::exception& e) {
        dialogs.ShowMessage(QString::fromUtf8(e.what()));
    }
    return 0;
}
