// Orvanta: a viewer and editor for scene databases.
#include <pthread.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <QFileInfo>
#include <QSocketNotifier>
#include <csignal>
#include <cstdio>

#include "app/CommandLine.h"
#include "app/Composition.h"
#include "app/MainWindow.h"
#include "app/OrvantaApplication.h"
#include "app/StartUp.h"
#include "app/VisualStyle.h"
#include "map/WebEngineSetup.h"
#include "scenes/ScenesListWindow.h"
#include "ui/QtDialogs.h"
#include "version/Version.h"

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

// Closing the main window quits every event loop, also that of a modal box open at the time
// (a nested loop returns at once after a quit); `ended` keeps the main loop from starting when
// the signal came while a box was open before it.
void CloseOnTerminateSignals(int fd, orvanta::MainWindow& mainWindow, bool& ended) {
    if (fd < 0) return;
    auto* notifier = new QSocketNotifier(fd, QSocketNotifier::Read, &mainWindow);
    QObject::connect(notifier, &QSocketNotifier::activated, &mainWindow, [fd, &mainWindow, &ended] {
        signalfd_siginfo info;
        while (read(fd, &info, sizeof info) == sizeof info) {
        }
        ended = true;
        mainWindow.CloseWithoutAsking();
        QCoreApplication::exit(0);
    });
}

// Answers --help and --version, refuses a bad command line; false when the program should end.
bool ReadCommandLine(int argc, char** argv, QString& database, int& status) {
    const orvanta::CommandLine line =
        orvanta::ParseCommandLine(orvanta::CommandLineArguments(argc, argv));
    using Action = orvanta::CommandLine::Action;
    status = 0;
    switch (line.action) {
        case Action::ShowHelp:
            std::fputs(qPrintable(orvanta::CommandLineHelp()), stdout);
            return false;
        case Action::ShowVersion:
            std::printf("orvanta %s\n", ORVANTA_VERSION);
            return false;
        case Action::Refuse:
            std::fprintf(stderr, "orvanta: %s\n%s", qPrintable(line.problem),
                         qPrintable(orvanta::CommandLineHelp()));
            status = 2;
            return false;
        case Action::Run:
            break;
    }
    database = line.database;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    QString database;
    if (int status = 0; !ReadCommandLine(argc, argv, database, status)) return status;
    const int signalFd = BlockTerminateSignals();
    orvanta::PrepareWebEngine();
    orvanta::OrvantaApplication app(argc, argv);
    orvanta::QtDialogs dialogs;
    orvanta::QtDocumentOpener opener;
    app.SetDialogs(&dialogs);
    app.setQuitOnLastWindowClosed(false);  // the main window ends the program, not the last window

    if (const QString problem = orvanta::ApplyChosenStyle(app); !problem.isEmpty()) {
        dialogs.ShowMessage(problem);
    }

    // A failure to start is told and ends the program with status 1, not 0.
    return orvanta::RunProgramReportingFailure(dialogs, [&] {
        orvanta::Composition windows(
            dialogs, opener, QFileInfo(QCoreApplication::applicationFilePath()).absolutePath());
        bool ended = false;
        CloseOnTerminateSignals(signalFd, *windows.mainWindow, ended);
        windows.mainWindow->show();
        // A database named on the command line opens at start; without one, the last database.
        windows.OpenAtStart(database);
        if (!ended) app.exec();
        return 0;
    });
}
