// How a database reaches the session from outside the scenes list: a name on the command line
// or a file dropped on a window, whatever bytes its name is made of; and what Open Recent and a
// drop do while the report's export reads the open database.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QUrl>
#include <algorithm>

#include "AppFixture.h"
#include "app/CommandLine.h"
#include "app/RememberedState.h"
#include "platform/FileNameBytes.h"
#include "playback/ScenePage.h"
#include "report/ReportExport.h"
#include "scenes/ScenesListWindow.h"
#include "store/SceneDatabase.h"

namespace orvanta::test {
namespace {

OrvantaApplication* g_app = MakeProgramApplication("app_database_opening_tests");

// Sends a drag of `uriList` (text/uri-list, as a file manager sends it) and its drop to `target`.
void DropOn(QWidget* target, const QByteArray& uriList) {
    QMimeData data;
    data.setData(QStringLiteral("text/uri-list"), uriList);
    const QPoint at = target->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    ASSERT_TRUE(drop.isAccepted());
}

QByteArray FileUri(const QByteArray& pathBytes) {
    return "file://" + pathBytes.toPercentEncoding("/") + "\r\n";
}

using DatabaseOpening = ProgramFixture;

// Names that are not UTF-8 (Latin-1 "scènes", a stray 0xFF) open by their bytes, from the command
// line, from a drop and from File > Open Recent; a UTF-8 name converts as before.
TEST_F(DatabaseOpening, ANameThatIsNotUtf8OpensFromTheCommandLineADropAndOpenRecent) {
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    const Case cases[] = {{"latin-1", "sc\xe8nes.db"},
                          {"stray byte", "a\xff\xfe-b.db"},
                          {"utf-8", "sc\xc3\xa8nes-utf8.db"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray path = QFile::encodeName(dir.path()) + "/" + c.bytes;
        ASSERT_EQ(::link(QFile::encodeName(db).constData(), path.constData()), 0);
        EXPECT_EQ(EncodeFileName(DecodeFileName(path)), path) << "the bytes come back";

        const char* argv[] = {"orvanta", path.constData()};
        const CommandLine line = ParseCommandLine(CommandLineArguments(2, argv));
        ASSERT_EQ(line.action, CommandLine::Action::Run);
        EXPECT_EQ(EncodeFileName(line.database), path);
        app->OpenAtStart(line.database);
        ASSERT_TRUE(Settle());
        EXPECT_EQ(dialogs.messages, QStringList()) << dialogs.messages.join('|').toStdString();
        EXPECT_EQ(EncodeFileName(app->session->DatabasePath()), path);
        EXPECT_GT(Shown().Rows(), 0);

        app->scenesList->OpenFile(db);
        ASSERT_TRUE(Settle());
        ASSERT_EQ(app->session->DatabasePath(), db);
        DropOn(app->scenesList->sceneTable->viewport(), FileUri(path));
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return EncodeFileName(app->session->DatabasePath()) == path; }, 60000));
        ASSERT_TRUE(Settle());
        EXPECT_EQ(dialogs.messages, QStringList()) << dialogs.messages.join('|').toStdString();
        EXPECT_GT(Shown().Rows(), 0);

        // File > Open Recent finds it by the same bytes.
        const QStringList recent = app->remembered->Recent().Files();
        const auto entry = std::find_if(recent.begin(), recent.end(), [&](const QString& file) {
            return EncodeFileName(file) == path;
        });
        ASSERT_NE(entry, recent.end()) << "not among the recent files";
        app->scenesList->OpenFile(db);
        ASSERT_TRUE(Settle());
        emit app->mainWindow->openRecentRequested(*entry);
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return EncodeFileName(app->session->DatabasePath()) == path; }, 60000));
        ASSERT_TRUE(Settle());
        EXPECT_EQ(dialogs.messages, QStringList()) << dialogs.messages.join('|').toStdString();
        ::unlink(path.constData());
    }
}

// While the report is written from the open database, Open Recent and a drop of another
// database are refused with a message saying why; the export goes on to a whole report from the
// database it started with, which stays the session's.
TEST_F(DatabaseOpening, OpenRecentAndADropDuringAnExportAreRefusedAndLeaveItWhole) {
    const QString other = CopySampleDatabase(dir, "other.db");
    app->scenesList->OpenFile(db);
    ASSERT_TRUE(Settle());
    const int rows = Shown().Rows();
    ASSERT_GT(rows, 2);
    const QString firstId = Shown().Cell(ListColumn::Id, 1);

    const QString report = dir.filePath("during.html");
    dialogs.saveAnswers = {report};
    dialogs.webCopiesAnswers = {true};  // the web copies keep it running a while
    QSignalSpy finished(app->report.get(), &ReportExport::exportFinished);
    app->mainWindow->exportAction->trigger();
    ASSERT_TRUE(app->report->Running());
    ASSERT_TRUE(app->session->Borrowed());

    emit app->mainWindow->openRecentRequested(other);
    DropOn(app->scenePage->videoPanel, FileUri(QFile::encodeName(other)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialogs.messages.size() >= 2; }, 60000));
    EXPECT_TRUE(app->report->Running()) << "the export ended before the drop was answered";
    for (const QString& message : dialogs.messages) {
        EXPECT_TRUE(message.contains("An export is reading the open database"))
            << message.toStdString();
        EXPECT_TRUE(message.contains(other)) << message.toStdString();
    }
    EXPECT_EQ(app->session->DatabasePath(), db);

    ASSERT_TRUE(finished.wait(300000) || !finished.isEmpty());
    ASSERT_TRUE(Settle());
    EXPECT_EQ(dialogs.messages.size(), 2) << dialogs.messages.join('|').toStdString();
    EXPECT_FALSE(app->session->Borrowed());
    EXPECT_EQ(app->session->DatabasePath(), db);
    EXPECT_EQ(Shown().Rows(), rows);
    EXPECT_EQ(Shown().Cell(ListColumn::Id, 1), firstId);
    EXPECT_EQ(opener.opened, QStringList{report});

    // The report and every clip of the database it started with, with their web copies.
    QFile written(report);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QByteArray html = written.readAll();
    EXPECT_TRUE(html.trimmed().endsWith("</html>"));
    const QStringList files = QDir(report + ".files").entryList(QDir::Files);
    EXPECT_EQ(files.filter(".part"), QStringList());
    for (int row = 1; row < rows; ++row) {
        const QString id = Shown().Cell(ListColumn::Id, row);
        SCOPED_TRACE(id.toStdString());
        EXPECT_TRUE(html.contains(QUrl::toPercentEncoding(id + ".webm")) ||
                    html.contains((id + ".webm").toUtf8()));
        EXPECT_TRUE(files.contains(id + ".ogv"));
    }

    // Once it is done the same Open Recent opens.
    emit app->mainWindow->openRecentRequested(other);
    ASSERT_TRUE(Settle());
    EXPECT_EQ(app->session->DatabasePath(), other);
}

}  // namespace
}  // namespace orvanta::test
