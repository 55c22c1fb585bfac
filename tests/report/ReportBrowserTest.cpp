// Opens a written report in a real browser engine and asks it where each clip's source leads.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <algorithm>

#include "ReportTestSupport.h"
#include "platform/ScriptedDialogs.h"
#include "report/ReportExport.h"

namespace orvanta {
namespace {

QApplication& App() {
    static int argc = 1;
    static char name[] = "report_browser_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        // WebEngine shares GL contexts with the widgets, which must be asked for before the
        // application exists; Chromium refuses its sandbox to root (as in CI containers).
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
        if (geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        return new QApplication(argc, argv);
    }();
    return *app;
}

// Runs a script in the page and waits for its result.
QVariant RunScript(QWebEnginePage& page, const QString& script) {
    QVariant result;
    QEventLoop loop;
    bool done = false;
    page.runJavaScript(script, [&](const QVariant& value) {
        result = value;
        done = true;
        loop.quit();
    });
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);  // generous: a loaded machine is slow
    if (!done) loop.exec();
    return result;
}

TEST(ReportBrowser, EveryVideoSourceOfTheReportLeadsToAWrittenClip) {
    App();
    const QString sample = qEnvironmentVariable("ORVANTA_FIXTURE_DIR") + "/sample.db";
    ASSERT_TRUE(QFileInfo::exists(sample)) << sample.toStdString();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());

    AppState state;
    state.DatabaseOpen = true;
    ScriptedDialogs dialogs;
    RecordingOpener opener;
    SceneGrid grid;
    std::unique_ptr<SceneDatabase> database = SceneDatabase::Open(sample);
    test::FillGrid(grid, *database);
    ReportExport exporter(state, dialogs, opener, grid, [&] { return database.get(); });
    const QString report = dir.filePath("my #1 'report' 50% ?\u00e9");
    dialogs.saveAnswers.push_back(report);
    exporter.Export();
    ASSERT_EQ(opener.opened, QStringList{report + ".html"});
    ASSERT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join("; ").toStdString();

    QWebEngineView view;
    view.resize(1100, 800);
    view.show();
    QEventLoop loop;
    bool loaded = false;
    QObject::connect(&view, &QWebEngineView::loadFinished, [&](bool ok) {
        loaded = ok;
        loop.quit();
    });
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    view.setUrl(QUrl::fromLocalFile(opener.opened.first()));
    loop.exec();
    ASSERT_TRUE(loaded);

    const QVariantList sources =
        RunScript(*view.page(),
                  "Array.from(document.querySelectorAll('video > source')).map(s => s.src)")
            .toList();
    ASSERT_EQ(sources.size(), grid.RowCount() - 1);
    for (int row = 1; row < grid.RowCount(); ++row) {
        const QUrl url(sources[row - 1].toString());
        EXPECT_TRUE(url.isLocalFile()) << url.toString().toStdString();
        EXPECT_EQ(url.toLocalFile(),
                  report + ".html.files/" + grid.Cell(SceneColumn::Id, row) + ".ogv");
        EXPECT_TRUE(QFileInfo(url.toLocalFile()).isFile()) << url.toLocalFile().toStdString();
    }

    // The engine reads the clips' metadata through those addresses: every clip with bytes gets
    // a duration; the sample's scene without video gives an empty file that never loads.
    const QString durations =
        "Array.from(document.querySelectorAll('video')).map(v => v.readyState >= 1 ? v.duration : "
        "0)";
    QVariantList seen;
    for (int attempt = 0; attempt < 60; ++attempt) {
        seen = RunScript(*view.page(), durations).toList();
        if (std::count_if(seen.begin(), seen.end(),
                          [](const QVariant& d) { return d.toDouble() > 0; }) == sources.size() - 1)
            break;
        QEventLoop wait;
        QTimer::singleShot(250, &wait, &QEventLoop::quit);
        wait.exec();
    }
    ASSERT_EQ(seen.size(), sources.size());
    for (int row = 1; row < grid.RowCount(); ++row) {
        const bool hasClip =
            QFileInfo(report + ".html.files/" + grid.Cell(SceneColumn::Id, row) + ".ogv").size() >
            0;
        EXPECT_EQ(seen[row - 1].toDouble() > 1.5, hasClip)
            << "row " << row << ": " << seen[row - 1].toDouble();
    }
}

}  // namespace
}  // namespace orvanta
