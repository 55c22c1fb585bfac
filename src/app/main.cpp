// Orvanta: a viewer and editor for scene databases.
#include "app/Composition.h"
#include "app/OrvantaApplication.h"
#include "app/TForm1.h"
#include "app/VisualStyle.h"
#include "map/WebEngineSetup.h"
#include "platform/QtDialogs.h"
#include "store/TForm2.h"

#include <QFileInfo>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {

int g_signalPipe[2] = {-1, -1};

void OnTerminate(int) {
    const char byte = 1;
    [[maybe_unused]] ssize_t n = write(g_signalPipe[1], &byte, 1);
}

// SIGTERM and SIGINT close the main window as its close box would, so the program ends cleanly
// (and tells its frame server to end) when a session or a terminal stops it.
void CloseOnTerminateSignals(QWidget& mainWindow) {
    if (pipe(g_signalPipe) != 0) return;
    auto* notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, &mainWindow);
    QObject::connect(notifier, &QSocketNotifier::activated, &mainWindow, [&mainWindow] {
        char byte;
        [[maybe_unused]] ssize_t n = read(g_signalPipe[0], &byte, 1);
        mainWindow.close();
    });
    std::signal(SIGTERM, OnTerminate);
    std::signal(SIGINT, OnTerminate);
}

}  // namespace

int main(int argc, char** argv) {
    orvanta::PrepareWebEngine();
    orvanta::OrvantaApplication app(argc, argv);
    orvanta::QtDialogs dialogs;
    orvanta::QtDocumentOpener opener;
    app.SetDialogs(&dialogs);
    app.setQuitOnLastWindowClosed(false);  // the main window ends the program, not the last window

    if (const QString problem = orvanta::ApplyVisualStyle(app, QStringLiteral("RUBYGRAPHITE")); !problem.isEmpty()) {
        dialogs.ShowMessage(problem);
    }

    try {
        orvanta::Composition windows(dialogs, opener, QFileInfo(QCoreApplication::applicationFilePath()).absolutePath());
        CloseOnTerminateSignals(*windows.Form1);
        windows.Form1->show();
        // Beyond the original program: a database named on the command line opens at start.
        const QStringList args = QCoreApplication::arguments();
        if (args.size() > 1) windows.Form2->OpenFile(QFileInfo(args[1]).absoluteFilePath());
        app.exec();
    } catch (const std::exception& e) {
        dialogs.ShowMessage(QString::fromUtf8(e.what()));
    }
    return 0;
}
