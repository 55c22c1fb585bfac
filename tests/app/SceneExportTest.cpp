// File > Export scenes as... through the whole program's windows on a copy of the sample database,
// with a scripted person at the dialogs: the rows chosen with Ctrl+clicks, the rows the find text
// keeps, or all, in the list's order; every user text coming out as text (Python's csv reads the
// table back); a Cancel of a video export leaving no file; and the MLT project rendered by melt.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QXmlStreamReader>
#include <atomic>
#include <functional>

#include "AppFixture.h"
#include "interchange/SceneExport.h"

using namespace orvanta;
using namespace orvanta::test;

namespace {

OrvantaApplication* g_app = MakeProgramApplication("app_scene_export_tests");

// A title every format must keep as data: a formula's sign, quotes, a comma, a line break and
// XML's markup characters.
const QString kHostile = "=HYPERLINK(\"x\",1), <b>&amp;</b>\n'second' line";

struct ProgramRun {
    int exitCode = -1;
    QString output;
};

ProgramRun RunProgram(const QString& program, const QStringList& arguments, int seconds = 300) {
    QProcess child;
    child.setProcessChannelMode(QProcess::SeparateChannels);
    child.start(program, arguments);
    ProgramRun run;
    if (!child.waitForStarted(60000) || !child.waitForFinished(seconds * 1000)) {
        child.kill();
        child.waitForFinished(30000);
        run.output = program + " did not run to its end: " + child.errorString();
        return run;
    }
    run.output = QString::fromUtf8(child.readAllStandardOutput()) +
                 QString::fromUtf8(child.readAllStandardError());
    run.exitCode = child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
    return run;
}

// The table as Python's csv module reads it, the header row first.
QList<QStringList> ReadCsv(const QString& path) {
    const ProgramRun run =
        RunProgram("python3", {"-c",
                               "import csv, json, sys\n"
                               "with open(sys.argv[1], newline='', encoding='utf-8') as f:\n"
                               "    json.dump(list(csv.reader(f)), sys.stdout)\n",
                               path});
    EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
    QList<QStringList> rows;
    for (const QJsonValue& row : QJsonDocument::fromJson(run.output.toUtf8()).array()) {
        QStringList cells;
        for (const QJsonValue& cell : row.toArray()) cells << cell.toString();
        rows << cells;
    }
    return rows;
}

// A column of the table by its header's name, without the header.
QStringList CsvColumn(const QList<QStringList>& rows, const QString& name) {
    QStringList values;
    if (rows.isEmpty()) return values;
    const qsizetype at = rows[0].indexOf(name);
    EXPECT_GE(at, 0) << name.toStdString();
    for (const QStringList& row : rows.mid(1)) values << row.value(at);
    return values;
}

// The person answers from the script; the progress says Cancel after `cancelAfterSteps` steps
// (when >= 0), wherever the work then is.
class CancellingDialogs : public ScriptedDialogs {
  public:
    std::atomic<int> cancelAfterSteps = -1;
    std::atomic<int> steps = 0;
    std::unique_ptr<Progress> StartProgress(const QString& label, int total,
                                            QWidget* owner) override {
        ScriptedDialogs::StartProgress(label, total, owner);
        return std::make_unique<Counted>(*this);
    }

  private:
    struct Counted : Progress {
        explicit Counted(CancellingDialogs& d) : d_(d) {}
        bool Step(int, int) override {
            const int step = ++d_.steps;
            return d_.cancelAfterSteps < 0 || step <= d_.cancelAfterSteps;
        }
        CancellingDialogs& d_;
    };
};

class SceneExportTest : public ProgramFixtureWith<CancellingDialogs> {
  protected:
    void Open() {
        ASSERT_TRUE(app->scenesList->OpenFile(db));
        ASSERT_TRUE(Settled(*app->session));
    }
    // A Ctrl+click on the shown row `n` (from 1), as a person adds a row to the chosen ones.
    void CtrlClick(int n) {
        QTableView* table = app->scenesList->sceneTable;
        const QRect cell = table->visualRect(table->model()->index(n - 1, 1));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::ControlModifier, cell.center());
        ASSERT_TRUE(Settled(*app->session));
    }
    // File > Export scenes as..., the person answering `name` with the file type `filter`; true
    // once the export has ended and shown its message. `during` runs while it is under way.
    bool Export(const QString& name, const QString& filter,
                const std::function<void()>& during = {}) {
        QSignalSpy finished(app->sceneExport.get(), &SceneExport::exportFinished);
        dialogs.typedSaveAnswers.push_back(Dialogs::TypedFileName{name, filter});
        app->mainWindow->exportScenesAction->trigger();
        // The export ends on this thread, so it is still under way here.
        leaseHeld = app->session->Borrowed();
        if (during) during();
        return QTest::qWaitFor([&] { return finished.count() == 1; }, 600000);
    }

    bool leaseHeld = false;
};

// Three rows chosen with Ctrl+clicks in a list sorted by title: exactly those three, in the list's
// order, every column as the list holds it, the hostile title as text.
TEST_F(SceneExportTest, TheChosenRowsGoOutInTheListsOrder) {
    Exec(db, "update scenes set title = '" + QString(kHostile).replace("'", "''").toStdString() +
                 "' where id = 5");
    Open();
    app->scenesList->SortByColumn(ListColumn::Title);
    ASSERT_TRUE(Settled(*app->session));
    // The hostile title sorts first; the sixth row, then Ctrl+clicks on the first and fourth.
    app->scenesList->GoToShownRow(5);
    ASSERT_TRUE(Settled(*app->session));
    CtrlClick(1);
    CtrlClick(4);
    QStringList ids, titles, persons;
    for (int n : {1, 4, 6}) {
        ids << Shown().Cell(ListColumn::Id, n);
        titles << Shown().Cell(ListColumn::Title, n);
        persons << Shown().Cell(ListColumn::Persons, n);
    }
    ASSERT_TRUE(titles.contains(kHostile)) << titles.join('|').toStdString();
    ASSERT_NE(ids.join(','), "1,4,6") << "the title order differs from the ids'";

    const QString name = dir.filePath("chosen");  // the type chosen adds its extension
    ASSERT_TRUE(Export(name, "CSV (*.csv)"));
    ASSERT_EQ(dialogs.typedSaveTitles, QStringList{"Export 3 chosen scenes as"});
    ASSERT_EQ(dialogs.saveHints.size(), 1);
    EXPECT_EQ(dialogs.saveHints[0].filter.count(";;"), 4) << "five file types offered";
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_TRUE(dialogs.messages[0].startsWith("3 of 3 scenes were written to "))
        << dialogs.messages[0].toStdString();
    const QList<QStringList> rows = ReadCsv(name + ".csv");
    EXPECT_EQ(CsvColumn(rows, "id"), ids);
    QStringList expectedTitles = titles;
    // A spreadsheet would take the leading "=" for a formula: it is marked as text as typed.
    expectedTitles.replaceInStrings(QRegularExpression("^="), "'=");
    EXPECT_EQ(CsvColumn(rows, "title"), expectedTitles);
    EXPECT_EQ(CsvColumn(rows, "persons"), persons);
    EXPECT_FALSE(app->session->Borrowed()) << "the lease ends with the export";

    // Ctrl+A in the list chooses every row; the name's own extension picks the format.
    app->scenesList->sceneTable->setFocus();
    QTest::keyClick(app->scenesList->sceneTable, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(app->scenesList->SelectedKeys().size(), size_t(Shown().Rows()));
    ASSERT_TRUE(Export(dir.filePath("all.csv"), "EDL (*.edl)"));
    EXPECT_EQ(dialogs.typedSaveTitles.last(),
              QString("Export %1 chosen scenes as").arg(Shown().Rows()));
    EXPECT_EQ(CsvColumn(ReadCsv(dir.filePath("all.csv")), "id"), Shown().Column(ListColumn::Id));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("all.csv.edl")));
}

// A find text and one row (the active one): the rows found, in the list's order; a find text that
// finds nothing exports nothing.
TEST_F(SceneExportTest, WithoutAChoiceTheFoundRowsGoOut) {
    Open();
    app->scenesList->SortByColumn(ListColumn::Duration);
    ASSERT_TRUE(Settled(*app->session));
    app->scenesList->filterEdit->setText("anna");
    ASSERT_TRUE(Settled(*app->session));
    const int found = Shown().Rows();
    ASSERT_GT(found, 1);
    ASSERT_LT(found, static_cast<int>(app->session->List()->Size())) << "the find text keeps some";
    ASSERT_LE(app->scenesList->SelectedKeys().size(), 1u);
    ASSERT_TRUE(Export(dir.filePath("found.csv"), "CSV (*.csv)"));
    EXPECT_EQ(dialogs.typedSaveTitles.last(), QString("Export %1 found scenes as").arg(found));
    EXPECT_EQ(CsvColumn(ReadCsv(dir.filePath("found.csv")), "id"), Shown().Column(ListColumn::Id));

    app->scenesList->filterEdit->setText("no scene has this text");
    ASSERT_TRUE(Settled(*app->session));
    const qsizetype asked = dialogs.typedSaveTitles.size();
    app->mainWindow->exportScenesAction->trigger();
    EXPECT_EQ(dialogs.typedSaveTitles.size(), asked) << "no dialog for nothing to export";
    EXPECT_EQ(dialogs.messages.last(),
              "The find text finds no scenes; there is nothing to export.");
}

// Cancel in the middle of the first scene's video: no file is left, not even a temporary one,
// and the folder the export made is gone again.
TEST_F(SceneExportTest, CancelOfAVideoExportLeavesNoFile) {
    Open();
    app->scenesList->GoToShownRow(0);
    ASSERT_TRUE(Settled(*app->session));
    CtrlClick(3);
    // Two steps before the frames (the start, the records read), then ten frames.
    dialogs.cancelAfterSteps = 12;
    const QString name = dir.filePath("videos.mp4");
    // Another database waits until the export has read its clips.
    const QString other = CopySampleDatabase(dir, "other.db");
    bool opened = true;
    ASSERT_TRUE(Export(name, "MP4 video files (*.mp4)",
                       [&] { opened = app->scenesList->OpenFile(other); }));
    EXPECT_TRUE(leaseHeld);
    EXPECT_FALSE(opened);
    ASSERT_EQ(dialogs.messages.size(), 2);
    EXPECT_EQ(dialogs.messages.takeFirst(), "An export is reading the open database; \"" + other +
                                                "\" can be opened when it "
                                                "is done.");
    EXPECT_GT(dialogs.steps.load(), 12) << "the frames were under way";
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_EQ(dialogs.messages[0], "The export was cancelled; nothing was written.")
        << dialogs.messages[0].toStdString();
    EXPECT_FALSE(QFileInfo::exists(name));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("videos")))
        << QDir(dir.filePath("videos"))
               .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
               .join('|')
               .toStdString();
    EXPECT_FALSE(app->session->Borrowed());
    EXPECT_TRUE(app->scenesList->OpenFile(other)) << "free again once the export has ended";
    ASSERT_TRUE(Settled(*app->session));
}

// The project of the whole sample database, the hostile title in it, as melt renders it: every
// scene that has a video, its caption the title as written.
TEST_F(SceneExportTest, TheMltProjectOfTheSampleDatabaseRendersWithMelt) {
    Exec(db, "update scenes set title = '" + QString(kHostile).replace("'", "''").toStdString() +
                 "' where id = 1");
    Open();
    const int scenes = static_cast<int>(app->session->List()->Size());
    const QString project = dir.filePath("scenes.mlt");
    ASSERT_TRUE(Export(dir.filePath("scenes"), "MLT project (*.mlt)"));
    EXPECT_TRUE(leaseHeld);
    EXPECT_EQ(dialogs.typedSaveTitles.last(), QString("Export all %1 scenes as").arg(scenes));
    ASSERT_EQ(dialogs.messages.size(), 1);
    ASSERT_TRUE(dialogs.messages[0].contains(" scenes were written to " + project))
        << dialogs.messages[0].toStdString();

    QFile file(project);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&file);
    QStringList captions;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == u"entry") {
            while (!(xml.isEndElement() && xml.name() == u"entry") && !xml.atEnd()) {
                xml.readNext();
                if (xml.isStartElement() && xml.name() == u"property" &&
                    xml.attributes().value("name") == u"shotcut:caption")
                    captions << xml.readElementText();
            }
        }
    }
    ASSERT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    EXPECT_TRUE(captions.contains(kHostile)) << captions.join('|').toStdString();

    const QString render = dir.filePath("render.mkv");
    const ProgramRun melt = RunProgram("melt",
                                       {project, "-consumer", "avformat:" + render, "vcodec=ffv1",
                                        "acodec=pcm_s16le", "real_time=0"},
                                       600);
    ASSERT_EQ(melt.exitCode, 0) << melt.output.toStdString();
    const ProgramRun probe =
        RunProgram("ffprobe", {"-v", "error", "-count_frames", "-select_streams", "v:0",
                               "-show_entries", "stream=nb_read_frames", "-of", "csv=p=0", render});
    ASSERT_EQ(probe.exitCode, 0) << probe.output.toStdString();
    // The scenes' frames at 25 a second (one scene may be left out for want of a clip), within a
    // frame a scene.
    double seconds = 0;
    for (size_t row = 0; row < app->session->List()->Size(); ++row)
        seconds += app->session->List()->Text(SceneField::Duration, row).toDouble();
    const long long frames = probe.output.trimmed().toLongLong();
    EXPECT_GT(frames, 0);
    EXPECT_LE(frames, static_cast<long long>(seconds * 25) + scenes) << probe.output.toStdString();
}

}  // namespace
