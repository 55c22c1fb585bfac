// The scene table page with the real tessello, on Qt's offscreen platform.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include "LogCapture.h"
#include "platform/ProcessStart.h"
#include "session/ActiveScene.h"
#include "state/AppState.h"
#include "tables/JpegPicture.h"
#include "tables/PageFileNames.h"
#include "tables/TableImage.h"
#include "tables/TableMakerProcess.h"
#include "tables/TablePageLoader.h"
#include "tables/TablesPage.h"
#include "tessello/TableTestMedia.h"
#include "ui/StatusPanels.h"

namespace orvanta {
namespace {

using namespace orvanta::testing;

QApplication& App() {
    static int argc = 1;
    static char name[] = "tables_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

struct NameCase {
    const char* base;
    int page;
    const char* expected;
};

class PageFileNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(PageFileNameTest, PutsThePageNumberAfterTheFileNamesUnderscore) {
    EXPECT_EQ(PageFileName(GetParam().base, GetParam().page), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Names, PageFileNameTest,
    ::testing::Values(NameCase{"/w/123_.jpg", 1, "/w/123_1.jpg"},
                      NameCase{"/w/123_.jpg", 10, "/w/123_10.jpg"},
                      NameCase{"/tmp/my_work/7_.jpg", 2, "/tmp/my_work/7_2.jpg"},
                      NameCase{"/tmp/my_work/a_b_.jpg", 3, "/tmp/my_work/a_b_3.jpg"},
                      NameCase{"7_.jpg", 4, "7_4.jpg"}, NameCase{"/tmp/my_work/7.jpg", 1, ""}));

bool WriteJpeg(const QString& path, QSize size, QColor colour) {
    QImage picture(size, QImage::Format_RGB888);
    picture.fill(colour);
    return picture.save(path, "JPG");
}

class TablesPageTest : public ::testing::Test {
  protected:
    void SetUp() override {
        App();
        ASSERT_TRUE(QDir(dir_.path()).mkdir("work_space"));
        state_.ExeDir = EnvPath("ORVANTA_BIN_DIR");
        state_.TableImageBase = dir_.filePath("work_space/7_.jpg");
        page_ = std::make_unique<TablesPage>(state_);
        page_->resize(777, 493);
        page_->show();
        ShowClip(FixturePath("clip.ogv"));
    }

    // The activation of a scene with this clip.
    void ShowClip(const QString& clip) {
        scene_.clipFile = clip;
        page_->ShowScene(&scene_);
    }

    QString Page(int k) const { return dir_.filePath(QString("work_space/7_%1.jpg").arg(k)); }

    // Runs the event loop until `condition` holds; false after 30 s without it.
    template <typename Condition>
    bool PumpUntil(Condition condition) {
        QElapsedTimer timer;
        timer.start();
        QTimer wake;  // the wait for events ends at least this often
        wake.start(10);
        while (!condition()) {
            if (timer.elapsed() > 30000) return false;
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        return true;
    }

    // Page 1 is on screen, and its whole picture has replaced a reduced first decode.
    bool WaitForWholePage() {
        return PumpUntil(
            [&] { return page_->Loaded() && !page_->tableImage->showsReducedPicture(); });
    }

    // The page's picture, decoded on the loader's thread, is whole and equals `expected`.
    bool WaitForPicture(const QImage& expected) {
        return PumpUntil([&] {
            return !page_->tableImage->showsReducedPicture() &&
                   page_->tableImage->picture() == expected;
        });
    }

    // The file lands while events go on being handled, as the page itself would see it.
    bool WaitForFile(const QString& path) {
        return QTest::qWaitFor([&] { return QFile::exists(path); }, 60000);
    }

    void Choose(int columns, int rows, int pages) {
        page_->columnsBox->setCurrentText(QString::number(columns));
        page_->rowsBox->setCurrentText(QString::number(rows));
        page_->pagesBox->setCurrentText(QString::number(pages));
    }

    QTemporaryDir dir_;
    AppState state_;
    ActiveScene scene_{{std::nullopt, "7"}, {}, true, {}, {}, {}};
    std::unique_ptr<TablesPage> page_;
};

TEST_F(TablesPageTest, StartsWithDefaultChoices) {
    EXPECT_EQ(page_->pageBar->minimum(), 1);
    EXPECT_EQ(page_->pageBar->maximum(), 1);
    EXPECT_EQ(page_->pageBar->value(), 1);
    EXPECT_EQ(page_->scaleBox->currentText(), "Fit");
    EXPECT_EQ(page_->scaleBox->count(), 7);
    EXPECT_EQ(page_->columnsBox->currentText(), "3");
    EXPECT_EQ(page_->columnsBox->count(), 4);
    EXPECT_EQ(page_->rowsBox->currentText(), "3");
    EXPECT_EQ(page_->rowsBox->count(), 10);
    EXPECT_EQ(page_->pagesBox->currentText(), "1");
    EXPECT_EQ(page_->pagesBox->count(), 10);
}

// The make command with the real tessello: the arguments, the track bar, page 1 shown at "Fit",
// and paging to page 2 and back, with Next on the last page and Previous on page 1 doing nothing.
TEST_F(TablesPageTest, MakesTheTableAndPagesThroughIt) {
    Choose(4, 10, 2);
    EXPECT_EQ(page_->MakeCommandArguments(),
              QStringList({"cols=4", "rows=10", "pages=2", "width=1920", "border=4",
                           "border_color=ffffff", scene_.clipFile, state_.TableImageBase}));
    page_->scaleBox->setCurrentIndex(
        5);  // "150%", chosen before: the make command goes back to "Fit"
    ASSERT_TRUE(WriteJpeg(Page(1), {64, 48}, Qt::red));  // an earlier table's page 1 is never shown

    std::vector<int> made;
    QObject::connect(page_.get(), &TablesPage::pageMade, [&](int k) { made.push_back(k); });
    page_->Load();

    EXPECT_EQ(page_->pageBar->minimum(), 1);
    EXPECT_EQ(page_->pageBar->maximum(), 2);
    EXPECT_EQ(page_->pageBar->value(), 1);
    EXPECT_EQ(page_->scaleBox->currentIndex(), 0);
    EXPECT_TRUE(page_->Making());
    // Page 1 is shown as soon as the maker says it is there (reduced first: it is fitted).
    ASSERT_TRUE(PumpUntil([&] { return page_->Loaded(); }));
    ASSERT_FALSE(made.empty());
    EXPECT_EQ(made.front(), 1);
    EXPECT_EQ(page_->tableImage->pageSize().width(), 1920);
    ASSERT_TRUE(WaitForWholePage());
    // Page 2 may land while page 1 is decoded on the loader's thread; page 1 came first.
    EXPECT_EQ(page_->tableImage->picture().width(), 1920);
    EXPECT_EQ(page_->tableImage->picture(), LoadJpegPicture(Page(1)));
    QApplication::processEvents();
    EXPECT_EQ(page_->tableImage->size(), page_->scrollArea->viewport()->size());  // fitted

    ASSERT_TRUE(PumpUntil([&] { return !page_->Making(); }));
    EXPECT_EQ(made, (std::vector<int>{1, 2}));
    EXPECT_EQ(page_->statusBar->panelText(0), "Page 2 of 2 made");
    page_->ShowNextPage();  // Next
    EXPECT_EQ(page_->pageBar->value(), 2);
    const QImage second = LoadJpegPicture(Page(2));
    // Turning the page decodes nothing on the GUI thread: the picture comes from the loader.
    EXPECT_NE(page_->tableImage->picture(), second);
    EXPECT_TRUE(WaitForPicture(second));
    EXPECT_NE(second, LoadJpegPicture(Page(1)));

    // At the last page Next does nothing: a changed page 2 file is not loaded again.
    ASSERT_TRUE(WriteJpeg(Page(2), {64, 48}, Qt::blue));
    page_->ShowNextPage();
    EXPECT_EQ(page_->pageBar->value(), 2);
    EXPECT_EQ(page_->tableImage->picture(), second);

    page_->ShowPreviousPage();  // Previous
    EXPECT_EQ(page_->pageBar->value(), 1);
    const QImage first = LoadJpegPicture(Page(1));
    EXPECT_TRUE(WaitForPicture(first));
    EXPECT_EQ(first.width(), 1920);
    ASSERT_TRUE(WriteJpeg(Page(1), {64, 48}, Qt::green));
    page_->ShowPreviousPage();  // at page 1 Previous does nothing
    EXPECT_EQ(page_->pageBar->value(), 1);
    EXPECT_EQ(page_->tableImage->picture(), first);

    page_->ShowLastPage();  // Last shows the (changed) page 2
    EXPECT_EQ(page_->pageBar->value(), 2);
    EXPECT_TRUE(WaitForPicture(LoadJpegPicture(Page(2))));
    EXPECT_EQ(page_->tableImage->picture().width(), 64);
    page_->ShowFirstPage();  // First
    EXPECT_EQ(page_->pageBar->value(), 1);
    EXPECT_TRUE(WaitForPicture(LoadJpegPicture(Page(1))));
    EXPECT_EQ(page_->tableImage->picture().width(), 64);
}

// Going to page 2 before the maker has written it, while a page 2 of an earlier table still lies
// in the workspace, shows that older page. Here no maker starts at all (none in ExeDir).
TEST_F(TablesPageTest, ShowsAnOlderPageTwoWhenTheNewOneIsNotThere) {
    QTemporaryDir emptyExeDir;
    state_.ExeDir = emptyExeDir.path();
    ASSERT_TRUE(WriteJpeg(Page(1), {64, 48}, Qt::red));
    ASSERT_TRUE(WriteJpeg(Page(2), {320, 200}, Qt::yellow));
    Choose(3, 3, 2);

    page_->Load();
    EXPECT_FALSE(QFile::exists(Page(1)));  // deleted by the make command
    EXPECT_TRUE(page_->tableImage->picture().isNull());
    EXPECT_FALSE(page_->Loaded());
    // A maker that cannot start is told in the status bar, in the system's words.
    ASSERT_TRUE(PumpUntil([&] { return !page_->Making(); }));
    EXPECT_FALSE(page_->statusBar->panelText(0).isEmpty());
    EXPECT_FALSE(page_->statusBar->panelText(0).startsWith("Making"));

    page_->ShowNextPage();
    EXPECT_TRUE(WaitForPicture(LoadJpegPicture(Page(2))));
    EXPECT_EQ(page_->tableImage->picture().size(), QSize(320, 200));
    EXPECT_TRUE(page_->Loaded());
}

// The next scene activation clears the table; a scene without a clip says so without a maker.
TEST_F(TablesPageTest, ClearingForgetsTheTableAndASceneWithoutAClipSaysSo) {
    ASSERT_TRUE(WriteJpeg(Page(1), {320, 200}, Qt::yellow));
    page_->ShowTablePage();
    ASSERT_TRUE(WaitForPicture(LoadJpegPicture(Page(1))));
    EXPECT_TRUE(page_->Loaded());
    page_->ShowScene(nullptr);
    EXPECT_TRUE(page_->tableImage->picture().isNull());
    EXPECT_FALSE(page_->Loaded());

    QFile empty(dir_.filePath("empty.ogv"));
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.close();
    scene_.hasClip = false;
    ShowClip(empty.fileName());
    page_->Load();
    EXPECT_EQ(page_->statusBar->panelText(0), "This scene has no clip");
    EXPECT_TRUE(page_->tableImage->picture().isNull());
    EXPECT_TRUE(QFile::exists(Page(1))) << "no maker ran, so no page was deleted";
    page_->ShowScene(nullptr);
    EXPECT_EQ(page_->statusBar->panelText(0), "");
}

// A page that is damaged (cut short) is not shown: the page is not loaded by it, and a picture
// shown before stays.
TEST_F(TablesPageTest, KeepsThePreviousPictureWhenAPageIsDamaged) {
    ASSERT_TRUE(WriteJpeg(Page(1), {640, 480}, Qt::green));
    QFile file(Page(1));
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.resize(file.size() / 2));
    file.close();
    EXPECT_THROW(LoadJpegPicture(Page(1)), JpegLoadError);
    const auto showDamagedPage = [&](void (TablesPage::*show)()) {
        LogCapture log;
        (page_.get()->*show)();
        EXPECT_EQ(page_->pageBar->value(), 1);
        // The loader has tried the page and said why it cannot be shown.
        EXPECT_TRUE(PumpUntil([&] { return log.Has("orvanta.tables", "cannot be shown"); }))
            << log.Text();
    };
    showDamagedPage(&TablesPage::ShowTablePage);
    EXPECT_TRUE(page_->tableImage->picture().isNull());
    EXPECT_FALSE(page_->Loaded());

    ASSERT_TRUE(WriteJpeg(Page(2), {320, 200}, Qt::yellow));
    page_->pagesBox->setCurrentText("2");
    page_->pageBar->setMaximum(2);
    page_->pageBar->setValue(2);
    ASSERT_TRUE(WaitForPicture(LoadJpegPicture(Page(2))));
    showDamagedPage(&TablesPage::ShowFirstPage);
    EXPECT_EQ(page_->tableImage->picture().size(), QSize(320, 200));
}

// Whether a tessello that was given `argument` still runs.
bool TesselloRunsWith(const QString& argument) {
    for (const QString& pid : QDir("/proc").entryList(QDir::Dirs)) {
        QFile cmdline("/proc/" + pid + "/cmdline");
        if (!cmdline.open(QIODevice::ReadOnly)) continue;
        const QList<QByteArray> args = cmdline.readAll().split('\0');
        if (!args.isEmpty() && args[0].endsWith("/tessello") &&
            args.contains(argument.toLocal8Bit()))
            return true;
    }
    return false;
}

// A new table stops the maker of the previous one, which would otherwise go on writing the old
// clip's pages, and Stop ends the maker at work. The old maker here waits for ever on a pipe that
// nobody writes into.
TEST_F(TablesPageTest, ANewTableOrStopEndsTheMakerAtWork) {
    const QString pipe = dir_.filePath("stuck.ogv");
    ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const auto release = [&] {  // let a maker still there go: it reads an empty clip and ends
        if (!TesselloRunsWith(pipe)) return;
        const int fd = ::open(QFile::encodeName(pipe).constData(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) ::close(fd);
    };
    ShowClip(pipe);
    page_->Load();
    EXPECT_FALSE(page_->Loaded());
    ASSERT_TRUE(PumpUntil([&] { return TesselloRunsWith(pipe); }));

    ShowClip(FixturePath("clip.ogv"));
    page_->Load();
    EXPECT_TRUE(PumpUntil([&] { return !TesselloRunsWith(pipe); }));
    release();
    // The new maker starts once the old one has gone, and its page 1 is shown.
    ASSERT_TRUE(WaitForWholePage());
    EXPECT_EQ(page_->tableImage->picture(), LoadJpegPicture(Page(1)));
    ASSERT_TRUE(PumpUntil([&] { return !page_->Making(); }));

    ShowClip(pipe);
    page_->Load();
    ASSERT_TRUE(PumpUntil([&] { return TesselloRunsWith(pipe); }));
    page_->Unload();
    EXPECT_TRUE(PumpUntil([&] { return !TesselloRunsWith(pipe); }));
    release();
    EXPECT_FALSE(page_->Making());
}

// The maker's own words when it fails; a new choice of columns, rows or pages makes the table of
// the current scene anew, and before any table a choice makes nothing.
TEST_F(TablesPageTest, ShowsTheMakersErrorAndRemakesForANewChoice) {
    page_->columnsBox->setCurrentIndex(1);
    emit page_->columnsBox->activated(1);
    EXPECT_FALSE(page_->Making()) << "no table of this scene yet";

    const QString junk = dir_.filePath("junk.ogv");
    {
        QFile file(junk);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("this is no video at all");
    }
    ShowClip(junk);
    page_->Load();
    ASSERT_TRUE(PumpUntil([&] { return !page_->Making(); }));
    EXPECT_TRUE(page_->statusBar->panelText(0).startsWith("tessello: "))
        << page_->statusBar->panelText(0).toStdString();
    EXPECT_FALSE(page_->Loaded());

    ShowClip(FixturePath("clip.ogv"));
    Choose(3, 3, 1);
    page_->Load();
    ASSERT_TRUE(WaitForWholePage());
    ASSERT_TRUE(PumpUntil([&] { return !page_->Making(); }));
    const QImage threeByThree = page_->tableImage->picture();

    page_->rowsBox->setCurrentIndex(4);  // 5 rows, by the user
    emit page_->rowsBox->activated(4);
    EXPECT_TRUE(page_->Making());
    ASSERT_TRUE(WaitForWholePage());
    ASSERT_TRUE(PumpUntil([&] { return !page_->Making(); }));
    EXPECT_EQ(page_->tableImage->picture(), LoadJpegPicture(Page(1)));
    EXPECT_GT(page_->tableImage->picture().height(), threeByThree.height());
    EXPECT_EQ(page_->statusBar->panelText(0), "Page 1 of 1 made");
}

struct ScaleCase {
    const char* text;
    int width, height;  // of a 1920 x 1444 page
};

class TablesPageScaleTest : public TablesPageTest,
                            public ::testing::WithParamInterface<ScaleCase> {};

// Each scale gives the image its size, with the scroll ranges equal to it and both positions at 0.
TEST_P(TablesPageScaleTest, SizesTheImageAndTheScrollRanges) {
    ASSERT_TRUE(WriteJpeg(Page(1), {1920, 1444}, Qt::gray));
    page_->ShowTablePage();
    ASSERT_TRUE(WaitForPicture(LoadJpegPicture(Page(1))));
    ASSERT_EQ(page_->tableImage->picture().size(), QSize(1920, 1444));

    page_->scaleBox->setCurrentIndex(6);  // scrolled somewhere at "200%" first
    page_->ApplyScale();
    page_->scrollArea->horizontalScrollBar()->setValue(300);
    page_->scrollArea->verticalScrollBar()->setValue(300);

    page_->scaleBox->setCurrentText(GetParam().text);
    page_->ApplyScale();
    const ScaleCase c = GetParam();
    EXPECT_EQ(page_->tableImage->size(), QSize(c.width, c.height));
    EXPECT_EQ(page_->tableImage->pos(), QPoint(0, 0));
    const QScrollBar* horizontal = page_->scrollArea->horizontalScrollBar();
    const QScrollBar* vertical = page_->scrollArea->verticalScrollBar();
    const QSize viewport = page_->scrollArea->viewport()->size();
    EXPECT_EQ(horizontal->value(), 0);
    EXPECT_EQ(vertical->value(), 0);
    // A scroll bar's range covers the whole image: what is out of view plus the view itself.
    EXPECT_EQ(horizontal->maximum(), std::max(0, c.width - viewport.width()));
    EXPECT_EQ(vertical->maximum(), std::max(0, c.height - viewport.height()));
    if (c.width > viewport.width()) {
        EXPECT_EQ(horizontal->maximum() + horizontal->pageStep(), c.width);
    }
}

INSTANTIATE_TEST_SUITE_P(Scales, TablesPageScaleTest,
                         ::testing::Values(ScaleCase{"25%", 480, 361}, ScaleCase{"33%", 640, 481},
                                           ScaleCase{"50%", 960, 722},
                                           ScaleCase{"100%", 1920, 1444},
                                           ScaleCase{"150%", 2880, 2166},
                                           ScaleCase{"200%", 3840, 2888}),
                         [](const auto& info) { return std::to_string(info.param.width); });

TEST_F(TablesPageTest, FitFillsTheScrollBoxWithoutScrollBars) {
    ASSERT_TRUE(WriteJpeg(Page(1), {1920, 1444}, Qt::gray));
    page_->ShowTablePage();
    ASSERT_TRUE(WaitForPicture(LoadJpegPicture(Page(1))));
    page_->scaleBox->setCurrentText("150%");
    page_->ApplyScale();
    ASSERT_GT(page_->scrollArea->horizontalScrollBar()->maximum(), 0);

    page_->scaleBox->setCurrentText("Fit");
    page_->ApplyScale();
    QApplication::processEvents();
    EXPECT_EQ(page_->tableImage->size(), page_->scrollArea->viewport()->size());
    EXPECT_EQ(page_->scrollArea->horizontalScrollBar()->maximum(), 0);
    EXPECT_EQ(page_->scrollArea->verticalScrollBar()->maximum(), 0);
}

}  // namespace
}  // namespace orvanta

namespace orvanta {
namespace {

// A page-like picture: coloured cells on white whose places and colours tell a shifted or
// squeezed drawing from the right one.
QImage PatternPage(QSize size) {
    QImage picture(size, QImage::Format_RGB888);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    for (int row = 0; row < 10; ++row)
        for (int column = 0; column < 4; ++column)
            painter.fillRect(4 + column * size.width() / 4, 4 + row * size.height() / 10,
                             size.width() / 4 - 8, size.height() / 10 - 8,
                             QColor::fromHsv((row * 4 + column) * 9, 200, 40 + row * 20));
    return picture;
}

// Mean difference a colour channel between two pictures of the same size.
double MeanDifference(const QImage& a, const QImage& b) {
    const QImage x = a.convertToFormat(QImage::Format_RGB888);
    const QImage y = b.convertToFormat(QImage::Format_RGB888);
    double sum = 0;
    for (int row = 0; row < x.height(); ++row)
        for (int i = 0; i < x.width() * 3; ++i)
            sum += std::abs(x.constScanLine(row)[i] - y.constScanLine(row)[i]);
    return sum / (x.width() * 3.0 * x.height());
}

struct PreviewCase {
    QSize page, box;
    int eighths;  // the smallest N/8 of the page that covers the page fitted into the box
};

class JpegPreviewTest : public ::testing::TestWithParam<PreviewCase> {};

// The reduced decode is libjpeg's N/8 of the page, the smallest that still covers the fitted page,
// and the same picture as the whole one scaled down.
TEST_P(JpegPreviewTest, DecodesTheSmallestScaleThatCoversTheFittedPage) {
    const PreviewCase c = GetParam();
    QTemporaryDir dir;
    const QString file = dir.filePath("p_1.jpg");
    ASSERT_TRUE(PatternPage(c.page).save(file, "JPG", 90));

    EXPECT_EQ(PreviewEighths(c.page, c.box), c.eighths);
    const JpegPreview preview = LoadJpegPreview(file, c.box);
    EXPECT_EQ(preview.pageSize, c.page);
    const QSize reduced((c.page.width() * c.eighths + 7) / 8,
                        (c.page.height() * c.eighths + 7) / 8);
    ASSERT_EQ(preview.picture.size(), reduced);
    if (c.eighths < 8) {  // a page shown larger than it is gets no more than all of it
        const QSize fitted = c.page.scaled(c.box, Qt::KeepAspectRatio);
        EXPECT_GE(reduced.width(), fitted.width());
        EXPECT_GE(reduced.height(), fitted.height());
    }
    // Another filter than Qt's, but the same cells in the same places: a shifted or squeezed
    // picture differs by tens of levels.
    const QImage whole = LoadJpegPicture(file);
    EXPECT_LT(MeanDifference(preview.picture, whole.scaled(reduced, Qt::IgnoreAspectRatio,
                                                           Qt::SmoothTransformation)),
              8.0);
}

INSTANTIATE_TEST_SUITE_P(Sizes, JpegPreviewTest,
                         ::testing::Values(PreviewCase{{1920, 2714}, {771, 487}, 2},
                                           PreviewCase{{1920, 1100}, {771, 487}, 4},
                                           PreviewCase{{1920, 1100}, {960, 550}, 4},
                                           PreviewCase{{1920, 1100}, {961, 2000}, 5},
                                           PreviewCase{{1920, 1100}, {40, 40}, 1},
                                           PreviewCase{{640, 480}, {1000, 1000}, 8}),
                         [](const auto& info) {
                             return std::to_string(info.param.page.height()) + "in" +
                                    std::to_string(info.param.box.width()) + "x" +
                                    std::to_string(info.param.box.height());
                         });

// Fitted into a box, a page comes first reduced, drawn where the whole page goes, then whole; the
// whole picture replaces the reduced one without changing what is drawn. A damaged page gives
// only the error, and without a box the page comes whole at once.
TEST(TablePageLoader, AReducedFirstDecodeIsReplacedByTheWholePage) {
    App();
    QTemporaryDir dir;
    const QString file = dir.filePath("p_1.jpg");
    ASSERT_TRUE(PatternPage({1920, 2714}).save(file, "JPG", 90));
    const QImage whole = LoadJpegPicture(file);

    TablePageLoader loader;
    std::vector<std::pair<QImage, QSize>> previews;
    std::vector<std::pair<QImage, QString>> loads;
    QObject::connect(&loader, &TablePageLoader::previewed,
                     [&](int, const QImage& picture, QSize page) {
                         EXPECT_TRUE(loads.empty()) << "the reduced picture comes first";
                         previews.emplace_back(picture, page);
                     });
    QObject::connect(&loader, &TablePageLoader::loaded,
                     [&](int, const QImage& picture, const QString& error) {
                         loads.emplace_back(picture, error);
                     });
    const QSize box(600, 500);
    loader.Load(file, 1, box);
    ASSERT_EQ(previews.size(), 1u);
    ASSERT_EQ(loads.size(), 1u);
    EXPECT_EQ(previews[0].second, QSize(1920, 2714));
    EXPECT_LT(previews[0].first.width(), 1920);
    EXPECT_EQ(loads[0].first, whole);
    EXPECT_TRUE(loads[0].second.isEmpty());

    // Drawn from the reduced picture, the page is where and as large as drawn from the whole one.
    TableImage shownWhole, shownReduced;
    for (TableImage* image : {&shownWhole, &shownReduced}) image->resize(box);
    shownWhole.setPicture(whole);
    shownReduced.setPicture(previews[0].first, previews[0].second);
    EXPECT_EQ(shownReduced.pageSize(), QSize(1920, 2714));
    EXPECT_TRUE(shownReduced.showsReducedPicture());
    const QImage fromWhole = shownWhole.grab().toImage();
    const QImage fromReduced = shownReduced.grab().toImage();
    EXPECT_LT(MeanDifference(fromReduced, fromWhole), 4.0);
    shownReduced.setWholePicture(loads[0].first);
    EXPECT_FALSE(shownReduced.showsReducedPicture());
    EXPECT_EQ(shownReduced.picture(), whole);
    EXPECT_EQ(shownReduced.grab().toImage(), fromReduced);

    previews.clear();
    loads.clear();
    loader.Load(file, 2);
    EXPECT_TRUE(previews.empty());
    ASSERT_EQ(loads.size(), 1u);
    EXPECT_EQ(loads[0].first, whole);

    QFile cut(file);
    ASSERT_TRUE(cut.open(QIODevice::ReadWrite));
    ASSERT_TRUE(cut.resize(cut.size() / 2));
    cut.close();
    loads.clear();
    loader.Load(file, 3, box);
    EXPECT_TRUE(previews.empty());
    ASSERT_EQ(loads.size(), 1u);
    EXPECT_TRUE(loads[0].first.isNull());
    EXPECT_FALSE(loads[0].second.isEmpty());
}

TEST(TableMakerProcess, TheMakersStandardErrorGoesToTheTablesLog) {
    App();
    const LogCapture log;
    TableMakerProcess maker;
    // A clip that is not there: the real maker refuses it and says why on its standard error.
    QTemporaryDir dir;
    QString why;
    QObject::connect(&maker, &TableMakerProcess::failed,
                     [&why](const QString& text) { why = text; });
    maker.Start(QString::fromLocal8Bit(qgetenv("ORVANTA_BIN_DIR")) + "/tessello",
                {"cols=2", "rows=2", "pages=1", "width=320", "border=1", "border_color=FFFFFF",
                 dir.filePath("missing.ogv"), dir.filePath("7_.jpg")});
    ASSERT_TRUE(QTest::qWaitFor([&] { return log.Has("orvanta.tables", "tessello: "); }, 30000));
    EXPECT_TRUE(log.Has("orvanta.tables", "missing.ogv")) << log.Text();
    // The same words are the failure the page shows.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !why.isEmpty(); }, 30000));
    EXPECT_TRUE(why.startsWith("tessello: ")) << why.toStdString();
}

// The program blocks SIGTERM and SIGINT for itself (it reads them from a signalfd). A maker it
// starts must not inherit that: sent SIGTERM at work (a table long to make), it ends on it,
// removing the pages it wrote and saying so, where one that inherited the block would go on.
TEST(TableMakerProcess, AMakerAtWorkEndsOnSigtermThoughTheProgramBlocksIt) {
    App();
    sigset_t blocked, previous;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGTERM);
    sigaddset(&blocked, SIGINT);
    ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &blocked, &previous), 0);
    QTemporaryDir dir;
    {
        TableMakerProcess maker;
        int pages = 0;
        bool done = false;
        QString why;
        QObject::connect(&maker, &TableMakerProcess::pageWritten, [&pages](int) { ++pages; });
        QObject::connect(&maker, &TableMakerProcess::finished, [&done] { done = true; });
        QObject::connect(&maker, &TableMakerProcess::failed,
                         [&why](const QString& text) { why = text; });
        maker.Start(
            QString::fromLocal8Bit(qgetenv("ORVANTA_BIN_DIR")) + "/tessello",
            {"cols=10", "rows=10", "pages=200", "width=3000", "border=1", "border_color=FFFFFF",
             FixturePath("sample.source.ogv"), dir.filePath("7_.jpg")});
        EXPECT_TRUE(QTest::qWaitFor([&] { return pages > 0 || !why.isEmpty(); }, 60000));
        EXPECT_TRUE(why.isEmpty()) << why.toStdString();
        EXPECT_FALSE(done) << "the table was complete before the signal";
        if (pages > 0 && !done) {
            EXPECT_TRUE(SignalProcess(static_cast<pid_t>(maker.RunningPid()), SIGTERM));
            EXPECT_TRUE(QTest::qWaitFor([&] { return !why.isEmpty() || done; }, 60000));
            EXPECT_EQ(why, "tessello: stopped; the pages written are removed");
            EXPECT_TRUE(QDir(dir.path()).entryList({"*.jpg"}, QDir::Files).isEmpty())
                << QDir(dir.path()).entryList().join(' ').toStdString();
        }
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

}  // namespace
}  // namespace orvanta
