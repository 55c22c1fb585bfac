// Opens a written report in a real browser engine and asks it where each clip's source leads.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <algorithm>
#include <functional>

#include "ReportTestSupport.h"
#include "report/ReportExport.h"
#include "ui/ScriptedDialogs.h"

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

// Each test starts from the check box as a new user finds it.
void ForgetRememberedChoices() {
    QSettings(QStringLiteral("Orvanta"), QStringLiteral("Orvanta")).remove("ReportWebCopies");
}

// Runs one export and waits for its end (generous: a loaded machine is slow).
void ExportAndWait(ReportExport& exporter, const QString& database, const test::TestScenes& grid) {
    QSignalSpy finished(&exporter, &ReportExport::exportFinished);
    exporter.Export(database, grid);
    if (exporter.Running()) {
        ASSERT_TRUE(finished.wait(180000)) << "the export did not end";
    }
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

// Runs `script` again every quarter of a second until `done` accepts its result, at most
// `attempts` times; returns the last result.
QVariant RunScriptUntil(QWebEnginePage& page, const QString& script,
                        const std::function<bool(const QVariant&)>& done, int attempts) {
    QVariant result;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        result = RunScript(page, script);
        if (done(result)) break;
        QEventLoop wait;
        QTimer::singleShot(250, &wait, &QEventLoop::quit);
        wait.exec();
    }
    return result;
}

// Shows `view` with the page `file` and waits for the engine to have loaded it; false when it
// failed or took over 30 s.
bool LoadInView(QWebEngineView& view, const QString& file) {
    view.resize(1100, 800);
    view.show();
    QEventLoop loop;
    bool loaded = false;
    QObject::connect(&view, &QWebEngineView::loadFinished, [&](bool ok) {
        loaded = ok;
        loop.quit();
    });
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    view.setUrl(QUrl::fromLocalFile(file));
    loop.exec();
    return loaded;
}

TEST(ReportBrowser, EveryVideoSourceOfTheReportLeadsToAWrittenClip) {
    App();
    ForgetRememberedChoices();
    const QString sample = qEnvironmentVariable("ORVANTA_FIXTURE_DIR") + "/sample.db";
    ASSERT_TRUE(QFileInfo::exists(sample)) << sample.toStdString();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());

    ScriptedDialogs dialogs;
    RecordingOpener opener;
    test::TestScenes grid;
    std::unique_ptr<SceneDatabase> database = SceneDatabase::Open(sample);
    test::FillGrid(grid, *database);
    ReportExport exporter(dialogs, opener, nullptr);
    const QString report = dir.filePath("my #1 'report' 50% ?\u00e9");
    dialogs.saveAnswers.push_back(report);
    dialogs.webCopiesAnswers = {false};  // the plain clips alone, each the one source of its video
    ExportAndWait(exporter, sample, grid);
    ASSERT_EQ(opener.opened, QStringList{report + ".html"});
    ASSERT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join("; ").toStdString();

    QWebEngineView view;
    ASSERT_TRUE(LoadInView(view, opener.opened.first()));

    const QVariantList sources =
        RunScript(*view.page(),
                  "Array.from(document.querySelectorAll('video > source')).map(s => s.src)")
            .toList();
    ASSERT_EQ(sources.size(), grid.Rows());
    for (int row = 1; row <= grid.Rows(); ++row) {
        const QUrl url(sources[row - 1].toString());
        EXPECT_TRUE(url.isLocalFile()) << url.toString().toStdString();
        EXPECT_EQ(url.toLocalFile(),
                  report + ".html.files/" + grid.Cell(SceneField::Id, row) + ".ogv");
        EXPECT_TRUE(QFileInfo(url.toLocalFile()).isFile()) << url.toLocalFile().toStdString();
    }

    // The engine reads the clips' metadata through those addresses: every clip with bytes gets
    // a duration; the sample's scene without video gives an empty file that never loads.
    const QString durations =
        "Array.from(document.querySelectorAll('video')).map(v => v.readyState >= 1 ? v.duration : "
        "0)";
    const QVariantList seen =
        RunScriptUntil(
            *view.page(), durations,
            [&](const QVariant& result) {
                const QVariantList d = result.toList();
                return std::count_if(d.begin(), d.end(), [](const QVariant& v) {
                           return v.toDouble() > 0;
                       }) == sources.size() - 1;
            },
            60)
            .toList();
    ASSERT_EQ(seen.size(), sources.size());
    for (int row = 1; row <= grid.Rows(); ++row) {
        const bool hasClip =
            QFileInfo(report + ".html.files/" + grid.Cell(SceneField::Id, row) + ".ogv").size() > 0;
        EXPECT_EQ(seen[row - 1].toDouble() > 1.5, hasClip)
            << "row " << row << ": " << seen[row - 1].toDouble();
    }
}

// With web-playable copies the engine (Chromium's, which no longer plays Ogg Theora) picks the
// WebM source of every clip, can play it, reads its metadata, and shows every poster.
TEST(ReportBrowser, WebCopiesPlayInTheEngineAndPostersLoad) {
    App();
    ForgetRememberedChoices();
    const QString sample = qEnvironmentVariable("ORVANTA_FIXTURE_DIR") + "/sample.db";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ScriptedDialogs dialogs;
    RecordingOpener opener;
    test::TestScenes grid;
    std::unique_ptr<SceneDatabase> database = SceneDatabase::Open(sample);
    test::FillGrid(grid, *database);
    ReportExport exporter(dialogs, opener, nullptr);
    const QString report = dir.filePath("web report");
    dialogs.saveAnswers = {report, std::nullopt};
    dialogs.webCopiesAnswers = {true};
    ExportAndWait(exporter, sample, grid);
    ASSERT_EQ(opener.opened, QStringList{report + ".html"});
    ASSERT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join("; ").toStdString();
    // Ticked for a new user, and remembered for the next export.
    ExportAndWait(exporter, sample, grid);
    EXPECT_EQ(dialogs.webCopiesProposals, (QList<bool>{true, true}));

    QWebEngineView view;
    ASSERT_TRUE(LoadInView(view, opener.opened.first()));

    // The sample's scene without video has no copy to play; every other one does.
    const QFileInfoList clips = QDir(report + ".html.files").entryInfoList({"*.ogv"});
    const int withClips = static_cast<int>(
        std::count_if(clips.begin(), clips.end(), [](const QFileInfo& f) { return f.size() > 0; }));
    ASSERT_GT(withClips, 0);
    const QString state_ =
        "JSON.stringify(Array.from(document.querySelectorAll('video')).map(v => {"
        "  const chosen = Array.from(v.querySelectorAll('source')).find(s => s.src == "
        "v.currentSrc);"
        "  return {src: v.currentSrc, canPlay: chosen ? v.canPlayType(chosen.type) : '',"
        "          duration: v.readyState >= 1 ? v.duration : 0, poster: v.poster}; }))";
    // Every video with a clip loads the metadata of a source the engine says it can play.
    const auto expectPlaying = [&](const char* extension) {
        const auto parse = [](const QVariant& result) {
            return QJsonDocument::fromJson(result.toString().toUtf8()).array();
        };
        const QJsonArray videos = parse(RunScriptUntil(
            *view.page(), state_,
            [&](const QVariant& result) {
                const QJsonArray seen = parse(result);
                return std::count_if(seen.begin(), seen.end(), [&](const QJsonValue& v) {
                           return v.toObject()["duration"].toDouble() > 0 &&
                                  v.toObject()["src"].toString().endsWith(extension);
                       }) == withClips;
            },
            240));
        ASSERT_EQ(videos.size(), grid.Rows());
        int playing = 0;
        for (const QJsonValue& value : videos) {
            const QJsonObject video = value.toObject();
            if (video["duration"].toDouble() <= 0) continue;
            ++playing;
            EXPECT_TRUE(video["src"].toString().endsWith(extension))
                << video["src"].toString().toStdString();
            EXPECT_FALSE(video["canPlay"].toString().isEmpty());
            EXPECT_GT(video["duration"].toDouble(), 1.5);
        }
        EXPECT_EQ(playing, withClips);
    };
    // This engine's Chromium still plays Ogg Theora and takes the first source.
    expectPlaying(".ogv");
    // Today's Chromium skips the Ogg source: without it every video must play its WebM copy.
    RunScript(*view.page(),
              "document.querySelectorAll('video').forEach(v => {"
              "  v.querySelector('source[type^=\"video/ogg\"]').remove(); v.load(); }); true");
    expectPlaying(".webm");

    // Each poster of a clip loads as a picture.
    const QString posters =
        "Promise.all(Array.from(document.querySelectorAll('video')).map(v => new Promise(done => {"
        "  const picture = new Image();"
        "  picture.onload = () => done(picture.naturalWidth);"
        "  picture.onerror = () => done(0);"
        "  picture.src = v.poster; })))";
    const QString askPosters =
        "window.posterWidths = null; " + posters + ".then(w => { window.posterWidths = w; }); true";
    RunScript(*view.page(), askPosters);
    const QVariantList widths =
        RunScriptUntil(
            *view.page(), "window.posterWidths",
            [](const QVariant& result) { return !result.toList().isEmpty(); }, 120)
            .toList();
    ASSERT_EQ(widths.size(), grid.Rows());
    EXPECT_EQ(std::count_if(widths.begin(), widths.end(),
                            [](const QVariant& w) { return w.toInt() > 0; }),
              withClips);
}

}  // namespace
}  // namespace orvanta
