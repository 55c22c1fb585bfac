#pragma once
// What the tests of the program's windows share: the application object, copies of the sample
// database in a private folder, plain SQL on the copies (set-up and independent read-back), and
// two fixtures: the scenes list with its description window, and the whole program as main
// composes it.
#include <QtCore/qtestsupport_core.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <memory>
#include <string>

#include "app/Composition.h"
#include "app/MainWindow.h"
#include "app/OrvantaApplication.h"
#include "map/WebEngineSetup.h"
#include "platform/ScriptedDialogs.h"
#include "scenes/SceneDescriptionWindow.h"
#include "scenes/ScenesListWindow.h"
#include "state/AppState.h"

namespace orvanta::test {

// The test program's one application object, made before any test runs.
template <typename Application>
Application* MakeApplication(const char* programName) {
    static std::string name = programName;
    static int argc = 1;
    static char* argv[] = {name.data(), nullptr};
    return new Application(argc, argv);
}
// The whole program's application object, Qt WebEngine prepared first as main does.
inline OrvantaApplication* MakeProgramApplication(const char* programName) {
    PrepareWebEngine();
    return MakeApplication<OrvantaApplication>(programName);
}

inline QString FixtureDir() { return QString::fromLocal8Bit(qgetenv("ORVANTA_FIXTURE_DIR")); }
inline QString FixtureDb() { return FixtureDir() + "/sample.db"; }
// Copies the sample database into `dir` as `name`; returns its path.
inline QString CopySampleDatabase(const QTemporaryDir& dir, const QString& name) {
    const QString path = dir.filePath(name);
    EXPECT_TRUE(QFile::copy(FixtureDb(), path));
    return path;
}

// Runs one SQL text on a database file.
inline void Exec(const QString& db, const std::string& sql) {
    sqlite3* h = nullptr;
    ASSERT_EQ(sqlite3_open(db.toUtf8().constData(), &h), SQLITE_OK);
    char* err = nullptr;
    const int rc = sqlite3_exec(h, sql.c_str(), nullptr, nullptr, &err);
    const std::string message = err ? err : "";
    sqlite3_free(err);
    sqlite3_close(h);
    ASSERT_EQ(rc, SQLITE_OK) << message;
}

// The first column of the first row of `sql`, as its bytes.
inline QByteArray Query(const QString& db, const std::string& sql) {
    sqlite3* h = nullptr;
    sqlite3_open(db.toUtf8().constData(), &h);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(h, sql.c_str(), -1, &st, nullptr);
    QByteArray out;
    if (sqlite3_step(st) == SQLITE_ROW) {
        out = QByteArray(static_cast<const char*>(sqlite3_column_blob(st, 0)),
                         sqlite3_column_bytes(st, 0));
    }
    sqlite3_finalize(st);
    sqlite3_close(h);
    return out;
}

// Waits for the undo history's step (Delete, Undo, Redo) to end: it runs on a thread of its own,
// and the list follows when it has ended. False when it has not ended within a minute.
inline bool StepEnded(const ScenesListWindow& list) {
    return QTest::qWaitFor([&list] { return !list.StepRunning(); }, 60000);
}

// The scenes list, and the scene description window where a case wants it, over a copy of the
// sample database (db, not yet opened). A case's SetUp sets state, calls MakeList or MakeWindows,
// then sets its hooks on list.
class ScenesWindowsFixture : public ::testing::Test {
  protected:
    void MakeList() {
        ASSERT_TRUE(dir.isValid());
        db = dir.filePath("scenes.db");
        ASSERT_TRUE(QFile::copy(FixtureDb(), db));
        list = std::make_unique<ScenesListWindow>(state, dialogs, grid);
    }
    void MakeWindows() {
        MakeList();
        editor = std::make_unique<SceneDescriptionWindow>(state, dialogs, *list);
    }

    QTemporaryDir dir;
    QString db;
    AppState state;
    ScriptedDialogs dialogs;
    SceneGrid grid;
    std::unique_ptr<ScenesListWindow> list;
    std::unique_ptr<SceneDescriptionWindow> editor;
};

// The whole program as main composes it, its main window shown, over a copy of the sample
// database (db, not yet opened), with a private temporary folder and settings, and a scripted
// person answering its dialogs.
class ProgramFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        qputenv("TEMP", dir.filePath("tmp").toLocal8Bit());
        QDir().mkpath(dir.filePath("tmp"));
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.filePath("config"));
        db = dir.filePath("scenes.db");
        ASSERT_TRUE(QFile::copy(FixtureDb(), db));
        Program()->SetDialogs(&dialogs);
        app = std::make_unique<Composition>(dialogs, opener,
                                            QString::fromLocal8Bit(qgetenv("ORVANTA_BIN_DIR")));
        app->mainWindow->show();
    }
    void TearDown() override {
        if (app) app->mainWindow->close();
        app.reset();
        Program()->SetDialogs(nullptr);
    }
    static OrvantaApplication* Program() {
        return static_cast<OrvantaApplication*>(QCoreApplication::instance());
    }

    QTemporaryDir dir;
    QString db;
    ScriptedDialogs dialogs;
    RecordingOpener opener;
    std::unique_ptr<Composition> app;
};

}  // namespace orvanta::test
