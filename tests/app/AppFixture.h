#pragma once
// What the tests of the whole program's windows share: the application object with Qt WebEngine
// prepared, and the whole program as main composes it. The helpers they share with the scenes
// windows' tests (sample copies, plain SQL, the wait for the session) come from ScenesFixture.h.
#include <QtCore/qtestsupport_core.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <memory>

#include "app/Composition.h"
#include "app/MainWindow.h"
#include "app/OrvantaApplication.h"
#include "map/WebEngineSetup.h"
#include "scenes/ScenesFixture.h"
#include "session/SceneSession.h"
#include "ui/ScriptedDialogs.h"

namespace orvanta::test {

// The whole program's application object, Qt WebEngine prepared first as main does.
inline OrvantaApplication* MakeProgramApplication(const char* programName) {
    PrepareWebEngine();
    return MakeApplication<OrvantaApplication>(programName);
}

// The whole program as main composes it, its main window shown, over a copy of the sample
// database (db, not yet opened), with a private temporary folder and settings, and a scripted
// person answering its dialogs (ScriptedDialogs, or a test's own kind of it).
template <typename Person>
class ProgramFixtureWith : public ::testing::Test {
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
    // The list as the list window shows it.
    ShownList Shown() const { return ShownList(*app->scenesList); }
    bool Settle() const { return Settled(*app->session); }
    // The id of the list's current row, and of the scene active in the session ("" for none).
    QString CurrentId() { return Shown().Current(ListColumn::Id); }
    QString ActiveId() const {
        return app->session->Active() ? app->session->Active()->key.id : QString();
    }

    QTemporaryDir dir;
    QString db;
    Person dialogs;
    RecordingOpener opener;
    std::unique_ptr<Composition> app;
};

using ProgramFixture = ProgramFixtureWith<ScriptedDialogs>;

}  // namespace orvanta::test
