// A database the program can only read says so as soon as it is open: the titles, the description
// that takes no typing, Save, Delete and Undo off with the reason, instead of SQLite's "attempt to
// write a readonly database" at a Save. The file is made read-only for real (see ReadOnlyFile).
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <QFile>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include "AppFixture.h"
#include "app/MainWindow.h"
#include "scenes/SceneDescriptionWindow.h"
#include "scenes/ScenesListWindow.h"

namespace orvanta::test {
namespace {

OrvantaApplication* g_app = MakeProgramApplication("app_readonly_tests");

// Makes a file one that SQLite can only read. For a user its mode does (0444); root ignores file
// modes, so for root the file is made immutable (chattr +i: ext4, xfs, btrfs), which refuses the
// read-write open as a read-only mount would. Undone when it goes.
class ReadOnlyFile {
  public:
    explicit ReadOnlyFile(QString path) : path_(std::move(path)) {
        if (::geteuid() != 0)
            QFile::setPermissions(path_, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
        else
            immutable_ = QProcess::execute("chattr", {"+i", path_}) == 0;
    }
    ~ReadOnlyFile() {
        if (immutable_) QProcess::execute("chattr", {"-i", path_});
        QFile::setPermissions(path_, QFile::ReadOwner | QFile::WriteOwner);
    }
    // Whether a write through a connection of its own is refused.
    bool WritesRefused() const {
        sqlite3* db = nullptr;
        int rc = sqlite3_open_v2(QFile::encodeName(path_).constData(), &db, SQLITE_OPEN_READWRITE,
                                 nullptr);
        if (rc == SQLITE_OK)
            rc = sqlite3_exec(db, "pragma user_version = 7", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        return rc == SQLITE_READONLY;
    }

  private:
    QString path_;
    bool immutable_ = false;
};

using ReadOnlyDatabase = ProgramFixture;

TEST_F(ReadOnlyDatabase, SaysSoAtOnceAndOffersNoWrite) {
    const QString writable = dir.filePath("writable.db");
    ASSERT_TRUE(QFile::copy(db, writable));
    ReadOnlyFile readOnly(db);
    if (!readOnly.WritesRefused())
        GTEST_SKIP() << "this file system cannot make a file read-only for root (no chattr +i)";

    struct Case {
        const char* name;
        QString path;
        bool readOnly;
    };
    // Open a writable database after the read-only one: everything is offered again.
    for (const Case& c : {Case{"read-only", db, true}, Case{"writable", writable, false}}) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(app->scenesList->OpenFile(c.path));
        ASSERT_TRUE(Settle());
        EXPECT_EQ(dialogs.messages, QStringList()) << dialogs.messages.join('|').toStdString();
        ASSERT_EQ(app->session->DatabasePath(), c.path);
        EXPECT_EQ(app->session->ReadOnly(), c.readOnly);
        EXPECT_EQ(app->mainWindow->windowTitle(),
                  "Orvanta - " + c.path + (c.readOnly ? " (read-only)" : ""));
        EXPECT_EQ(app->scenesList->windowTitle(),
                  c.readOnly ? "Scenes list (read-only)" : "Scenes list");

        SceneDescriptionWindow* editor = app->description.get();
        const QString reason = c.readOnly ? c.path +
                                                " is read-only: nothing can be saved, "
                                                "deleted or undone in it."
                                          : QString();
        ASSERT_FALSE(editor->ActiveId().isEmpty()) << "the first scene is shown";
        for (QPushButton* button : {editor->saveButton, editor->deleteButton}) {
            EXPECT_EQ(button->isEnabled(), !c.readOnly) << button->text().toStdString();
            EXPECT_EQ(button->toolTip(), reason);
        }
        EXPECT_EQ(editor->valueEditor->editTriggers() == QAbstractItemView::NoEditTriggers,
                  c.readOnly);
        EXPECT_EQ(editor->descriptionEdit->isReadOnly(), c.readOnly);
        EXPECT_EQ(editor->valueEditor->toolTip(), reason);
        // A place chosen on the map is an edit too.
        EXPECT_EQ(editor->PlaceAt("48.1", "11.5"), !c.readOnly);
        EXPECT_EQ(editor->HasUnsavedEdits(), !c.readOnly);
        if (!c.readOnly) {
            editor->SaveChanges();
            ASSERT_TRUE(Settle());
            EXPECT_EQ(dialogs.messages, QStringList());
        }
        // Undo is offered only where it could write.
        EXPECT_EQ(app->mainWindow->undoAction->isEnabled(), !c.readOnly);
        if (c.readOnly) {
            EXPECT_EQ(app->mainWindow->undoAction->toolTip(), reason);
        }

        if (c.readOnly) {
            // Whoever calls the session anyway is told why, not SQLite's words.
            const SceneKey key = editor->ActiveKey();
            EXPECT_EQ(app->session->Save(key, {{SceneField::Title, "typed"}}), 0u);
            EXPECT_FALSE(app->session->Delete(key));
            ASSERT_TRUE(Settle());
            EXPECT_EQ(dialogs.messages, QStringList({reason, reason}));
            dialogs.messages.clear();
        }
    }
}

}  // namespace
}  // namespace orvanta::test
