#pragma once
// What the tests of the scenes windows share, and the program's window tests with them: the
// application object, copies of the sample database in a private folder, a wait for the scene
// session to settle, and the scenes list with its description window over a real session. Plain
// SQL on the copies (set-up and independent read-back) comes from the shared scene-database
// fixture.
#include <QtCore/qtestsupport_core.h>
#include <gtest/gtest.h>

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>
#include <string>
#include <vector>

#include "SceneDatabaseFixture.h"
#include "scenes/SceneDescriptionWindow.h"
#include "scenes/ScenesListWindow.h"
#include "scenes/ShownList.h"
#include "session/SceneSession.h"
#include "ui/ScriptedDialogs.h"

namespace orvanta::test {

// The test program's one application object, made before any test runs.
template <typename Application>
Application* MakeApplication(const char* programName) {
    static std::string name = programName;
    static int argc = 1;
    static char* argv[] = {name.data(), nullptr};
    return new Application(argc, argv);
}

inline QString FixtureDir() { return QString::fromLocal8Bit(qgetenv("ORVANTA_FIXTURE_DIR")); }
inline QString FixtureDb() { return FixtureDir() + "/sample.db"; }
// Copies the sample database into `dir` as `name`; returns its path.
inline QString CopySampleDatabase(const QTemporaryDir& dir, const QString& name) {
    const QString path = dir.filePath(name);
    EXPECT_TRUE(QFile::copy(FixtureDb(), path));
    return path;
}

// Waits until the session has nothing queued or running on its database thread and no write step
// runs: whatever was asked of it (an opening, an activation with its clip, a Save, a Delete, an
// undo) has ended and its signals have been answered, the activations they led to included. False
// when that has not happened within a minute.
inline bool Settled(const SceneSession& session) {
    return QTest::qWaitFor([&session] { return session.Idle() && !session.StepRunning(); }, 60000);
}

// The key of the first scene of `id` in the session's list (empty when there is none).
inline SceneKey KeyOfId(const SceneSession& session, const QString& id) {
    const std::optional<size_t> row = session.List()->FindText(SceneField::Id, id);
    return row ? session.List()->Key(*row) : SceneKey();
}

// The scenes list, and the scene description window where a case wants it, over a scene session
// whose places are in a private folder (the clip 7.ogv, the undo history's files "7_undo-*"), on a
// copy of the sample database (db, not yet opened). A case's SetUp calls MakeList or MakeWindows;
// a case that wants other places or another file sets places or db first.
//
// What the session tells the windows' followers is recorded in `calls`, in order:
// "Activation:<id>" when a scene is being activated, "Play:<id>" when its clip is out (the pages
// load it then), "Clear" when no scene is active. A fact the followers rely on that does not hold
// at that moment is written into the entry, so that the comparison shows it: the description
// filled from the scene's row at its activation; the clip file written and the list's current
// row on the scene when it is played.
class ScenesWindowsFixture : public ::testing::Test {
  protected:
    void MakeList() { Make(false); }
    void MakeWindows() { Make(true); }
    // Drops the windows and the session (a step at hand ends first).
    void DropWindows() {
        editor.reset();
        list.reset();
        session.reset();
    }

    // The list as the list window shows it.
    ShownList Shown() const { return ShownList(*list); }
    bool Settle() const { return Settled(*session); }
    // The ids of the scenes played (their clips out), in order.
    QStringList Played() const {
        QStringList ids;
        for (const std::string& c : calls)
            if (c.rfind("Play:", 0) == 0) ids << QString::fromStdString(c.substr(5));
        return ids;
    }

    QTemporaryDir dir;
    QString db;
    SceneSession::Places places;
    ScriptedDialogs dialogs;
    std::unique_ptr<SceneSession> session;
    std::unique_ptr<ScenesListWindow> list;
    std::unique_ptr<SceneDescriptionWindow> editor;
    std::vector<std::string> calls;
    qint64 clipAtPlay = -1;  // the clip file's size when its scene was played last

  private:
    void Make(bool withEditor) {
        ASSERT_TRUE(dir.isValid());
        if (db.isEmpty()) {
            db = dir.filePath("scenes.db");
            ASSERT_TRUE(QFile::copy(FixtureDb(), db));
        }
        if (places.clipFile.isEmpty())
            places = SceneSession::Places{dir.filePath("7.ogv"), dir.path(), "7_"};
        session = std::make_unique<SceneSession>(places);
        // The unsaved edits are asked about by the session, as in the program.
        session->SetDialogs(&dialogs);
        // As the composition root does: a failure inside the session reaches the user once.
        QObject::connect(session.get(), &SceneSession::failed, session.get(),
                         [this](const QString& message) { dialogs.ShowMessage(message); });
        list = std::make_unique<ScenesListWindow>(*session, dialogs);
        if (withEditor) editor = std::make_unique<SceneDescriptionWindow>(*session, dialogs);
        // After the windows: their own answers to each signal have been given when these run.
        SceneSession* s = session.get();
        QObject::connect(s, &SceneSession::sceneActivation, s, [this](const SceneKey& key) {
            std::string entry = "Activation:" + key.id.toStdString();
            if (editor && editor->ActiveId() != key.id)
                entry += " (description shows " + editor->ActiveId().toStdString() + ")";
            calls.push_back(entry);
        });
        QObject::connect(s, &SceneSession::sceneActivated, s, [this](const ActiveScene& scene) {
            clipAtPlay = QFile(scene.clipFile).exists() ? QFile(scene.clipFile).size() : -1;
            std::string entry = "Play:" + scene.key.id.toStdString();
            if (clipAtPlay < 0) entry += " (no clip file)";
            const QString current = Shown().Current(ListColumn::Id);
            if (current != scene.key.id)
                entry += " (current row shows " + current.toStdString() + ")";
            calls.push_back(entry);
        });
        QObject::connect(s, &SceneSession::sceneCleared, s, [this] { calls.push_back("Clear"); });
    }
};

}  // namespace orvanta::test
