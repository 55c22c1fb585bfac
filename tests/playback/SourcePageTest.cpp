// The source player on the real 40-second source video, and every way of locating it.
#include <QDir>
#include <QLineEdit>
#include <QProcess>

#include "PlaybackPagesFixture.h"
#include "text/TextRoutines.h"

namespace orvanta::test {
namespace {

SceneGrid::Row SceneRow(const QString& file, const QString& position) {
    SceneGrid::Row row;
    row[SceneColumn::File] = file;
    row[SceneColumn::Position] = position;
    return row;
}

class SourcePlayer : public PlaybackPagesFixture {
  protected:
    void SetUp() override {
        PlaybackPagesFixture::SetUp();
        ASSERT_TRUE(QDir(workspace.path()).mkpath("db"));
        ASSERT_TRUE(QDir(workspace.path()).mkpath("elsewhere"));
        state.DatabasePath = workspace.path() + "/db/scenes.db";
    }
    // The file the source graph plays, empty while none exists.
    QString Playing() const {
        return source->SourceGraph() ? source->SourceGraph()->File() : QString();
    }
};

TEST_F(SourcePlayer, PlaysFromTheScenesPositionAndRestartsThere) {
    const QString video = FixturePath("sample.source.ogv");
    grid.SetDataRows({SceneRow(video, "12.5"), SceneRow(video, "12,5")});
    scene->volumeBar->setValue(50);
    scene->speedBar->setValue(16);  // the speed of the scene page does not reach the source video

    source->PlaySource();
    ASSERT_TRUE(state.SourceGraphReady);
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join('|').toStdString();
    EXPECT_TRUE(dialogs.openProposals.isEmpty());
    EXPECT_EQ(source->Locations().Count(), 0);
    EXPECT_EQ(Playing(), video);
    EXPECT_EQ(source->positionBar->maximum(), 400);
    EXPECT_EQ(source->statusBar->panelText(0), "Duration: " + FormatDuration(40));
    EXPECT_NEAR(source->SourceGraph()->Volume(), 32767 / 65535.0, 1e-6);
    EXPECT_DOUBLE_EQ(source->SourceGraph()->Rate(), 1.0);

    ASSERT_TRUE(WaitUntil([&] { return SourceBar() >= 128; }));
    EXPECT_LT(SourceBar(), 145) << "starts at the scene's position, not at 0";
    EXPECT_EQ(source->statusBar->panelText(1), "Position: " + FormatDuration(SourceBar() / 10));
    EXPECT_TRUE(WaitUntil([&] { return LitShare(*source->videoPanel) > 0.4; }));

    // Pause holds, Play resumes where paused.
    source->PauseSource();
    EXPECT_TRUE(state.SourcePaused);
    Spin(200);
    const int held = SourceBar();
    Spin(400);
    EXPECT_EQ(SourceBar(), held);
    const PlaybackGraph* paused = source->SourceGraph();
    source->PlaySource();
    EXPECT_EQ(source->SourceGraph(), paused);
    ASSERT_TRUE(WaitUntil([&] { return SourceBar() >= held + 3; }));

    // A seek by the bar pauses at the chosen tenth; Play goes on from there.
    source->positionBar->setValue(301);
    EXPECT_TRUE(state.SourcePaused);
    ASSERT_TRUE(WaitUntil([&] { return !pages->positionTimer->isActive(); }));
    EXPECT_EQ(SourceBar(), 301);
    EXPECT_EQ(source->statusBar->panelText(1), "Position: " + FormatDuration(30));
    source->PlaySource();
    ASSERT_TRUE(WaitUntil([&] { return SourceBar() >= 304; }));

    // Play while playing restarts at the scene's position; "12,5" is read as 12 s.
    grid.SetCurrentRow(2);
    source->PlaySource();
    EXPECT_NE(source->SourceGraph(), paused);
    ASSERT_TRUE(WaitUntil([&] { return SourceBar() < 130; }));
    EXPECT_GE(SourceBar(), 120);
    EXPECT_LT(SourceBar(), 125);

    source->StopSource();
    EXPECT_FALSE(state.SourceGraphReady);
    EXPECT_EQ(source->SourceGraph(), nullptr);
    EXPECT_TRUE(dialogs.messages.isEmpty());
}

TEST_F(SourcePlayer, LocatesTheSourceVideoBesideTheDatabaseByHandOrNotAtAll) {
    const QString beside = workspace.path() + "/db/source.ogv";
    const QString picked = workspace.path() + "/elsewhere/lost.ogv";
    ASSERT_TRUE(QFile::copy(FixturePath("sample.source.ogv"), beside));
    ASSERT_TRUE(QFile::copy(FixturePath("clip.ogv"), picked));
    grid.SetDataRows({SceneRow("C:\\capture\\source.ogv", "1"),
                      SceneRow("/mnt/capture/source.ogv", "1"),
                      SceneRow("D:\\gone\\lost.ogv", "0.5"), SceneRow("D:\\gone\\lost.ogv", "1"),
                      SceneRow("D:\\gone\\typed.ogv", "0")});

    // Beside the database, by the name after the last backslash or slash; no dialog, no entry.
    for (int row : {1, 2}) {
        grid.SetCurrentRow(row);
        source->PlaySource();
        EXPECT_EQ(Playing(), beside) << "row " << row;
    }
    EXPECT_TRUE(dialogs.openProposals.isEmpty());
    EXPECT_EQ(source->Locations().Count(), 0);

    // Nowhere to be found: the user is asked; cancelling changes nothing, says nothing.
    const PlaybackGraph* running = source->SourceGraph();
    grid.SetCurrentRow(3);
    dialogs.openAnswers.push_back(std::nullopt);
    source->PlaySource();
    EXPECT_EQ(dialogs.openProposals.size(), 1);
    EXPECT_EQ(dialogs.openTitles, QStringList{"Where is lost.ogv?"}) << "the title names the file";
    EXPECT_EQ(source->SourceGraph(), running);
    EXPECT_EQ(source->Locations().Count(), 0);

    // The picked file plays and is remembered for every scene with the same File value.
    dialogs.openAnswers.push_back(picked);
    source->PlaySource();
    EXPECT_EQ(Playing(), picked);
    EXPECT_EQ(source->Locations().Count(), 1);
    grid.SetCurrentRow(4);
    source->PlaySource();
    EXPECT_EQ(dialogs.openProposals.size(), 2) << "no dialog for a located source";
    EXPECT_EQ(Playing(), picked);

    // A remembered file that is gone: "File not found", no dialog, the graph goes on.
    running = source->SourceGraph();
    ASSERT_TRUE(QFile::rename(picked, picked + ".moved"));
    source->PlaySource();
    EXPECT_EQ(dialogs.messages, QStringList{"File not found"});
    EXPECT_EQ(dialogs.openProposals.size(), 2);
    EXPECT_EQ(source->SourceGraph(), running);

    // A typed name that does not exist: "File not found", and its entry stays.
    grid.SetCurrentRow(5);
    dialogs.openAnswers.push_back(workspace.path() + "/elsewhere/typed.ogv");
    source->PlaySource();
    EXPECT_EQ(dialogs.messages, (QStringList{"File not found", "File not found"}));
    EXPECT_EQ(dialogs.openProposals.last(), picked) << "the dialog proposes the file picked last";
    EXPECT_EQ(source->Locations().Count(), 2);
    EXPECT_EQ(source->SourceGraph(), running);

    // Opening a database forgets the located files: the dialog comes again.
    source->ClearSourceLocations();
    EXPECT_EQ(source->Locations().Count(), 0);
    grid.SetCurrentRow(4);
    dialogs.openAnswers.push_back(std::nullopt);
    source->PlaySource();
    EXPECT_EQ(dialogs.openProposals.size(), 4);
    EXPECT_TRUE(dialogs.openAnswers.empty());
}

TEST_F(SourcePlayer, PlaysTheCommonFormatsOfSourceVideos) {
    struct Format {
        const char* name;
        QStringList codecs;
    };
    const Format formats[] = {
        {"source.mp4",
         {"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac"}},
        {"source.mkv",
         {"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "libvorbis"}},
        {"source.webm", {"-c:v", "libvpx", "-deadline", "realtime", "-c:a", "libvorbis"}},
    };
    for (const Format& format : formats) {
        const QString path = workspace.path() + "/elsewhere/" + format.name;
        QStringList arguments{"-y",
                              "-loglevel",
                              "error",
                              "-f",
                              "lavfi",
                              "-i",
                              "testsrc2=size=160x120:rate=25",
                              "-f",
                              "lavfi",
                              "-i",
                              "sine=frequency=330",
                              "-t",
                              "3"};
        ASSERT_EQ(QProcess::execute("ffmpeg", arguments + format.codecs + QStringList{path}), 0)
            << format.name;
        grid.SetDataRows({SceneRow(path, "1")});
        source->PlaySource();
        ASSERT_TRUE(state.SourceGraphReady)
            << format.name << ": " << dialogs.messages.join('|').toStdString();
        EXPECT_EQ(source->positionBar->maximum(), 30) << format.name;
        EXPECT_TRUE(WaitUntil([&] {
            return SourceBar() >= 13 && LitShare(*source->videoPanel) > 0.4;
        })) << format.name;
    }
    EXPECT_TRUE(dialogs.messages.isEmpty());
}

TEST_F(SourcePlayer, NothingHappensBeforeADatabaseIsOpen) {
    grid.SetDataRows({SceneRow("C:\\capture\\missing.ogv", "1")});
    state.DatabaseOpen = false;
    source->PlaySource();
    EXPECT_FALSE(state.SourceGraphReady);
    EXPECT_TRUE(dialogs.openProposals.isEmpty());
    EXPECT_TRUE(dialogs.messages.isEmpty());
}

}  // namespace
}  // namespace orvanta::test
