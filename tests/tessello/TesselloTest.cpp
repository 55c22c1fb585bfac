// The real tessello on real clips: the pages it writes are decoded and measured.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <algorithm>
#include <string>
#include <vector>

#include "tessello/TableTestMedia.h"

namespace orvanta {
namespace {

using namespace orvanta::testing;

constexpr int kRampFrames = 100;
constexpr int kLongRampFrames = 300;  // 12 s: the nine thumbnails of one page lie 1.3 s apart

struct Span {
    int start, length;
};

// Runs of pixels that are not the border colour along one row or one column.
std::vector<Span> CellRuns(const QImage& page, bool alongRow, int at, QColor border) {
    std::vector<Span> runs;
    const int length = alongRow ? page.width() : page.height();
    for (int i = 0; i < length; ++i) {
        const QRgb pixel = alongRow ? page.pixel(i, at) : page.pixel(at, i);
        if (IsNearColour(pixel, border)) continue;
        if (!runs.empty() && runs.back().start + runs.back().length == i) {
            ++runs.back().length;
        } else {
            runs.push_back({i, 1});
        }
    }
    return runs;
}

class TesselloTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        media_ = new QTemporaryDir;
        ASSERT_TRUE(MakeRampClip(RampClip(), kRampFrames));
        ASSERT_TRUE(MakeRampClip(media_->filePath("ramp-one-keyframe.ogv"), kRampFrames, 250));
        ASSERT_TRUE(MakeRampClip(media_->filePath("ramp-long.ogv"), kLongRampFrames));
    }
    static void TearDownTestSuite() {
        delete media_;
        media_ = nullptr;
    }
    static QString RampClip() { return media_->filePath("ramp.ogv"); }

    QStringList FilesIn(const QString& folder) const {
        return QDir(folder).entryList(QDir::Files | QDir::Hidden);
    }

    static QTemporaryDir* media_;
    QTemporaryDir out_;
};
QTemporaryDir* TesselloTest::media_ = nullptr;

struct LayoutCase {
    int cols, rows, pages, width, border;
    const char* colour;
};

class TesselloLayoutTest : public TesselloTest, public ::testing::WithParamInterface<LayoutCase> {};

// Names, count, width, and the grid: equal cells of the clip's 4:3 shape with exactly the border
// colour between and around them.
TEST_P(TesselloLayoutTest, WritesEveryPageAsAGridWithBorders) {
    const LayoutCase c = GetParam();
    ASSERT_TRUE(QDir(out_.path()).mkdir("work_area"));
    const QString base = out_.filePath("work_area/57_.jpg");
    const TesselloRun run =
        RunTessello({QString("cols=%1").arg(c.cols), QString("rows=%1").arg(c.rows),
                     QString("pages=%1").arg(c.pages), QString("width=%1").arg(c.width),
                     QString("border=%1").arg(c.border), QString("border_color=") + c.colour,
                     RampClip(), base});
    ASSERT_EQ(run.exitCode, 0) << run.errorText.toStdString();

    QStringList expected;
    for (int page = 1; page <= c.pages; ++page) expected << QString("57_%1.jpg").arg(page);
    QStringList written = FilesIn(out_.filePath("work_area"));
    written.sort();
    expected.sort();
    EXPECT_EQ(written, expected);  // nothing else: no temporaries, no renamed folder

    const QColor border(QString("#") + c.colour);
    for (int page = 1; page <= c.pages; ++page) {
        SCOPED_TRACE(page);
        const QImage image(out_.filePath(QString("work_area/57_%1.jpg").arg(page)));
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.width(), c.width);

        const std::vector<Span> columns = CellRuns(image, true, c.border + 2, border);
        ASSERT_EQ(columns.size(), static_cast<size_t>(c.cols));
        const int cellWidth = columns[0].length;
        const int left = columns.front().start;
        const int right = c.width - (columns.back().start + columns.back().length);
        EXPECT_GE(left, c.border);
        EXPECT_GE(right, c.border);
        EXPECT_LE(left + right - 2 * c.border, c.cols);  // only what does not divide evenly
        for (size_t i = 1; i < columns.size(); ++i) {
            EXPECT_EQ(columns[i].length, cellWidth);
            EXPECT_EQ(columns[i].start - (columns[i - 1].start + columns[i - 1].length), c.border);
        }

        const std::vector<Span> rows = CellRuns(image, false, left + cellWidth / 2, border);
        ASSERT_EQ(rows.size(), static_cast<size_t>(c.rows));
        const int cellHeight = rows[0].length;
        EXPECT_NEAR(cellHeight, cellWidth * 3.0 / 4.0, 1.0);
        EXPECT_EQ(rows.front().start, c.border);
        EXPECT_EQ(image.height() - (rows.back().start + rows.back().length), c.border);
        for (size_t i = 1; i < rows.size(); ++i) {
            EXPECT_EQ(rows[i].length, cellHeight);
            EXPECT_EQ(rows[i].start - (rows[i - 1].start + rows[i - 1].length), c.border);
        }
        // The left border from top to bottom (its last pixels beside the cells may ring a little).
        for (int y = 0; y < image.height(); y += 7)
            for (int x = 0; x < c.border - 2; ++x)
                ASSERT_TRUE(IsNearColour(image.pixel(x, y), border)) << x << "," << y;
    }
}

INSTANTIATE_TEST_SUITE_P(Tables, TesselloLayoutTest,
                         ::testing::Values(LayoutCase{4, 10, 2, 1920, 4, "ffffff"},
                                           LayoutCase{3, 3, 1, 800, 10, "ff0000"},
                                           LayoutCase{1, 1, 1, 1920, 4, "ffffff"}));

struct OrderCase {
    const char* clip;
    int frames, pages;
};

// The thumbnails are frames spread evenly over the whole clip, in time order across the pages:
// the ramp clip's frame n is grey level 16 + n * 170 / (frames - 1) (studio range).
// With keyframes every 12 frames each thumbnail is sought; with one keyframe only, decoding
// runs on from the start; thumbnails more than a second apart are shared out one at a time
// between the readers instead of in runs.
class TesselloOrderTest : public TesselloTest, public ::testing::WithParamInterface<OrderCase> {};

TEST_P(TesselloOrderTest, ThumbnailsFollowTheClipInTimeOrder) {
    const OrderCase c = GetParam();
    const QString base = out_.filePath("r_.jpg");
    const TesselloRun run =
        RunTessello({"cols=3", "rows=3", QString("pages=%1").arg(c.pages), "width=960", "border=4",
                     "border_color=ffffff", media_->filePath(c.clip), base});
    ASSERT_EQ(run.exitCode, 0) << run.errorText.toStdString();

    std::vector<double> greys;
    for (int page = 1; page <= c.pages; ++page) {
        const QImage image(out_.filePath(QString("r_%1.jpg").arg(page)));
        ASSERT_FALSE(image.isNull());
        const std::vector<Span> columns = CellRuns(image, true, 6, Qt::white);
        const std::vector<Span> rows = CellRuns(image, false, columns[0].start + 10, Qt::white);
        ASSERT_EQ(columns.size(), 3u);
        ASSERT_EQ(rows.size(), 3u);
        for (const Span& row : rows)
            for (const Span& column : columns)  // the middle of the cell, away from the time label
                greys.push_back(MeanGrey(
                    image, QRect(column.start + column.length / 4, row.start + row.length / 4,
                                 column.length / 2, row.length / 2)));
    }
    const std::size_t count = 9u * c.pages;
    ASSERT_EQ(greys.size(), count);
    for (size_t i = 0; i < greys.size(); ++i) {
        const double frame = (i + 0.5) * c.frames / count;
        const double expectedGrey = frame * 170.0 / (c.frames - 1) * 255.0 / 219.0;
        EXPECT_NEAR(greys[i], expectedGrey, 6.0) << "thumbnail " << i;
        if (i > 0) {
            EXPECT_GT(greys[i], greys[i - 1]) << "thumbnail " << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Keyframes, TesselloOrderTest,
                         ::testing::Values(OrderCase{"ramp.ogv", kRampFrames, 2},
                                           OrderCase{"ramp-one-keyframe.ogv", kRampFrames, 2},
                                           OrderCase{"ramp-long.ogv", kLongRampFrames, 1}),
                         [](const auto& info) {
                             std::string name = info.param.clip;
                             name = name.substr(0, name.find('.'));
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

// Each thumbnail carries its time: white marks on a dark box in its lower right corner, different
// from one thumbnail to the next, and nothing of it in the middle of the picture.
TEST_F(TesselloTest, EachThumbnailCarriesItsTime) {
    const QString base = out_.filePath("t_.jpg");
    const TesselloRun run = RunTessello({"cols=2", "rows=1", "pages=1", "width=1000", "border=4",
                                         "border_color=ffffff", RampClip(), base});
    ASSERT_EQ(run.exitCode, 0) << run.errorText.toStdString();
    const QImage image(out_.filePath("t_1.jpg"));
    ASSERT_FALSE(image.isNull());
    const std::vector<Span> columns = CellRuns(image, true, 6, Qt::white);
    const std::vector<Span> rows = CellRuns(image, false, columns[0].start + 10, Qt::white);
    ASSERT_EQ(columns.size(), 2u);
    ASSERT_EQ(rows.size(), 1u);

    std::vector<QImage> corners;
    for (const Span& column : columns) {
        const QRect cell(column.start, rows[0].start, column.length, rows[0].length);
        const double cellGrey =
            MeanGrey(image, cell.adjusted(cell.width() / 4, cell.height() / 4, -cell.width() / 4,
                                          -cell.height() / 4));
        const QRect corner(cell.right() - cell.width() / 3, cell.bottom() - cell.height() / 4,
                           cell.width() / 3, cell.height() / 4);
        int white = 0, dark = 0;
        for (int y = corner.top(); y <= corner.bottom(); ++y)
            for (int x = corner.left(); x <= corner.right(); ++x) {
                const int grey = qGray(image.pixel(x, y));
                white += grey > 235;
                dark += grey < cellGrey - 40;
            }
        EXPECT_GT(white, 40);
        EXPECT_GT(dark, 200);
        corners.push_back(image.copy(corner));
        const QRect middle(cell.center() - QPoint(20, 20), QSize(40, 40));
        for (int y = middle.top(); y <= middle.bottom(); ++y)
            for (int x = middle.left(); x <= middle.right(); ++x)
                ASSERT_LT(qGray(image.pixel(x, y)), 235);
    }
    int differing = 0;
    for (int y = 0; y < corners[0].height(); ++y)
        for (int x = 0; x < corners[0].width(); ++x)
            differing +=
                std::abs(qGray(corners[0].pixel(x, y)) - qGray(corners[1].pixel(x, y))) > 100;
    EXPECT_GT(differing, 10);
}

struct BadCase {
    const char* name;
    QStringList arguments;  // "VIDEO", "BAD_VIDEO", "TEXT", "BASE" stand for paths made by the test
};

class TesselloRefusalTest : public TesselloTest, public ::testing::WithParamInterface<BadCase> {};

// Bad arguments and unreadable clips: a message on standard error, a failure status, no files.
TEST_P(TesselloRefusalTest, RefusesWithAMessageAndWritesNothing) {
    const QString truncated = out_.filePath("cut.ogv");
    {
        QFile whole(FixturePath("clip.ogv"));
        ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
        QFile cut(truncated);
        ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
        cut.write(whole.read(8000));  // the stream headers are cut short
    }
    const QString text = out_.filePath("notes.ogv");
    {
        QFile notes(text);
        ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
        notes.write("these are not the pictures you are looking for\n");
    }
    ASSERT_TRUE(QDir(out_.path()).mkdir("pages_out"));
    const QString folder = out_.filePath("pages_out");

    QStringList arguments;
    for (QString a : GetParam().arguments) {
        a.replace("BAD_VIDEO", truncated)
            .replace("TEXT", text)
            .replace("VIDEO", FixturePath("clip.ogv"));
        a.replace("BASE", folder + "/5_.jpg").replace("FOLDER", folder);
        arguments << a;
    }
    const TesselloRun run = RunTessello(arguments);
    EXPECT_NE(run.exitCode, 0);
    EXPECT_TRUE(run.errorText.startsWith("tessello: ")) << run.errorText.toStdString();
    EXPECT_TRUE(FilesIn(folder).isEmpty()) << FilesIn(folder).join(", ").toStdString();
}

const QStringList kGood = {"cols=3",     "rows=3",   "pages=1",
                           "width=1920", "border=4", "border_color=ffffff"};

INSTANTIATE_TEST_SUITE_P(
    Refusals, TesselloRefusalTest,
    ::testing::Values(
        BadCase{"NoArguments", {}}, BadCase{"ZeroColumns", QStringList{"cols=0", "VIDEO", "BASE"}},
        BadCase{"ColumnsNotANumber", QStringList{"cols=three", "VIDEO", "BASE"}},
        BadCase{"NegativeRows", QStringList{"rows=-2", "VIDEO", "BASE"}},
        BadCase{"ColourOfFiveDigits", QStringList{"border_color=fffff", "VIDEO", "BASE"}},
        BadCase{"ColourNotHex", QStringList{"border_color=gggggg", "VIDEO", "BASE"}},
        BadCase{"OptionTwice", QStringList{"cols=3", "cols=4", "VIDEO", "BASE"}},
        BadCase{"NoBase", kGood + QStringList{"VIDEO"}},
        BadCase{"ThreePaths", kGood + QStringList{"VIDEO", "BASE", "FOLDER/x_.jpg"}},
        BadCase{"NoUnderscoreInFileName", kGood + QStringList{"VIDEO", "FOLDER/5.jpg"}},
        BadCase{"FolderMissing", kGood + QStringList{"VIDEO", "FOLDER/gone/5_.jpg"}},
        BadCase{"BordersLeaveNoRoom",
                QStringList{"cols=4", "width=100", "border=30", "VIDEO", "BASE"}},
        BadCase{"MissingClip", kGood + QStringList{"FOLDER/absent.ogv", "BASE"}},
        BadCase{"NotAClip", kGood + QStringList{"TEXT", "BASE"}},
        BadCase{"TruncatedClip", kGood + QStringList{"BAD_VIDEO", "BASE"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace orvanta
