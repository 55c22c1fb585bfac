// The source player on the real 40-second source video, and every way of locating it.
#include <QDir>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>

#include "PlaybackPagesFixture.h"
#include "text/TextRoutines.h"

namespace orvanta::test {
namespace {

class SourcePlayer : public PlaybackPagesFixture {
  protected:
    void SetUp() override {
        PlaybackPagesFixture::SetUp();
        ASSERT_TRUE(QDir(workspace.path()).mkpath("db"));
        ASSERT_TRUE(QDir(workspace.path()).mkpath("elsewhere"));
    }
    // The file the source graph plays, empty while none exists.
    QString Playing() const {
        return source->SourceGraph() ? source->SourceGraph()->File() : QString();
    }
};

TEST_F(SourcePlayer, PlaysFromTheScenesPositionAndRestartsThere) {
    const QString video = FixturePath("sample.source.ogv");
    ShowSource(video, "12.5");
    scene->volumeBar->setValue(50);
    scene->speedBar->setValue(16);  // the speed of the scene page does not reach the source video

    source->Load();
    ASSERT_TRUE(source->Loaded());
    ASSERT_TRUE(WaitUntil([&] { return source->Prerolled(); }));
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
    source->Pause();
    EXPECT_TRUE(source->Paused());
    Spin(200);
    const int held = SourceBar();
    Spin(400);
    EXPECT_EQ(SourceBar(), held);
    const QPointer<PlaybackGraph> paused = source->SourceGraph();
    source->Load();
    EXPECT_EQ(source->SourceGraph(), paused.data());
    ASSERT_TRUE(WaitUntil([&] { return SourceBar() >= held + 3; }));

    // A seek by the bar pauses at the chosen tenth; Play goes on from there.
    source->positionBar->setValue(301);
    EXPECT_TRUE(source->Paused());
    ASSERT_TRUE(WaitUntil([&] { return !pages->positionTimer->isActive(); }));
    EXPECT_EQ(SourceBar(), 301);
    EXPECT_EQ(source->statusBar->panelText(1), "Position: " + FormatDuration(30));
    source->Load();
    ASSERT_TRUE(WaitUntil([&] { return SourceBar() >= 304; }));

    // Play while playing restarts at the scene's position.
    source->Load();
    EXPECT_TRUE(paused.isNull());
    ASSERT_TRUE(WaitUntil([&] { return SourceBar() < 130; }));
    EXPECT_GE(SourceBar(), 125);

    // The next scene plays from its own position; "12,5" is read as 12 s.
    ShowSource(video, "12,5");
    source->Load();
    ASSERT_TRUE(WaitUntil([&] { return SourceBar() >= 120; }));
    EXPECT_LT(SourceBar(), 125);

    source->Unload();
    EXPECT_FALSE(source->Loaded());
    EXPECT_EQ(source->SourceGraph(), nullptr);
    EXPECT_TRUE(dialogs.messages.isEmpty());
}

TEST_F(SourcePlayer, LocatesTheSourceVideoBesideTheDatabaseByHandOrNotAtAll) {
    const QString beside = workspace.path() + "/db/source.ogv";
    const QString picked = workspace.path() + "/elsewhere/lost.ogv";
    ASSERT_TRUE(QFile::copy(FixturePath("sample.source.ogv"), beside));
    ASSERT_TRUE(QFile::copy(FixturePath("clip.ogv"), picked));

    // Beside the database, by the name after the last backslash or slash; no dialog, no entry.
    for (const QString recorded : {"C:\\capture\\source.ogv", "/mnt/capture/source.ogv"}) {
        ShowSource(recorded, "1");
        source->Load();
        EXPECT_EQ(Playing(), beside) << recorded.toStdString();
    }
    EXPECT_TRUE(dialogs.openProposals.isEmpty());
    EXPECT_EQ(source->Locations().Count(), 0);

    // Nowhere to be found: the user is asked; cancelling plays nothing, says nothing.
    ShowSource("D:\\gone\\lost.ogv", "0.5");
    dialogs.openAnswers.push_back(std::nullopt);
    source->Load();
    EXPECT_EQ(dialogs.openProposals.size(), 1);
    EXPECT_EQ(dialogs.openTitles, QStringList{"Where is lost.ogv?"}) << "the title names the file";
    EXPECT_FALSE(source->Loaded());
    EXPECT_EQ(source->Locations().Count(), 0);

    // The picked file plays and is remembered for every scene with the same File value.
    dialogs.openAnswers.push_back(picked);
    source->Load();
    EXPECT_EQ(Playing(), picked);
    EXPECT_EQ(source->Locations().Count(), 1);
    ShowSource("D:\\gone\\lost.ogv", "1");
    source->Load();
    EXPECT_EQ(dialogs.openProposals.size(), 2) << "no dialog for a located source";
    EXPECT_EQ(Playing(), picked);

    // A remembered file that is gone: "File not found", no dialog, the graph goes on.
    const PlaybackGraph* running = source->SourceGraph();
    ASSERT_TRUE(QFile::rename(picked, picked + ".moved"));
    source->Load();
    EXPECT_EQ(dialogs.messages, QStringList{"File not found"});
    EXPECT_EQ(dialogs.openProposals.size(), 2);
    EXPECT_EQ(source->SourceGraph(), running);

    // A typed name that does not exist: "File not found", and its entry stays.
    ShowSource("D:\\gone\\typed.ogv", "0");
    dialogs.openAnswers.push_back(workspace.path() + "/elsewhere/typed.ogv");
    source->Load();
    EXPECT_EQ(dialogs.messages, (QStringList{"File not found", "File not found"}));
    EXPECT_EQ(dialogs.openProposals.last(), picked) << "the dialog proposes the file picked last";
    EXPECT_EQ(source->Locations().Count(), 2);
    EXPECT_FALSE(source->Loaded());

    // Opening a database forgets the located files: the dialog comes again.
    source->ClearSourceLocations();
    EXPECT_EQ(source->Locations().Count(), 0);
    ShowSource("D:\\gone\\lost.ogv", "1");
    dialogs.openAnswers.push_back(std::nullopt);
    source->Load();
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
        ShowSource(path, "1");
        source->Load();
        ASSERT_TRUE(source->Loaded())
            << format.name << ": " << dialogs.messages.join('|').toStdString();
        ASSERT_TRUE(WaitUntil([&] { return source->Prerolled(); })) << format.name;
        EXPECT_EQ(source->positionBar->maximum(), 30) << format.name;
        EXPECT_TRUE(WaitUntil([&] {
            return SourceBar() >= 13 && LitShare(*source->videoPanel) > 0.4;
        })) << format.name;
    }
    EXPECT_TRUE(dialogs.messages.isEmpty());
}

TEST_F(SourcePlayer, NothingHappensWithoutAScene) {
    ShowSource("C:\\capture\\missing.ogv", "1");
    source->ShowScene(nullptr);
    source->Load();
    EXPECT_FALSE(source->Loaded());
    EXPECT_TRUE(dialogs.openProposals.isEmpty());
    EXPECT_TRUE(dialogs.messages.isEmpty());
}

}  // namespace
}  // namespace orvanta::test
