// The numbers of the players and the lookup of source videos, without pipelines or windows.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <limits>

#include "playback/PlaybackUnits.h"
#include "playback/SourceLocations.h"

namespace orvanta {
namespace {

TEST(PlaybackUnits, SpeedTableGivesTheSixteenRates) {
    const double rates[16] = {0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8,
                              0.9, 1,   1.5, 2,   2.5, 3,   3.5, 4};
    for (int position = 1; position <= 16; ++position)
        EXPECT_DOUBLE_EQ(SpeedRate(position), rates[position - 1]) << "position " << position;
}

TEST(PlaybackUnits, VolumeLevelsOfTheTellingRows) {
    struct Row {
        int percent;
        std::uint16_t level;
    };
    // The factor 0.0100001 (not 0.01) is what makes 25 give 16383 and 100 the full 65535.
    const Row rows[] = {{0, 0},      {1, 655},    {25, 16383}, {50, 32767},
                        {75, 49151}, {99, 64880}, {100, 65535}};
    for (const Row& row : rows) {
        EXPECT_EQ(VolumeLevel(row.percent), row.level) << "percent " << row.percent;
        EXPECT_DOUBLE_EQ(LinearVolume(row.level), row.level / 65535.0);
    }
    EXPECT_EQ(StereoLevelValue(VolumeLevel(100)), 0xFFFFFFFFu);
    EXPECT_EQ(StereoLevelValue(VolumeLevel(50)), 32767u + 32767u * 65536u);
    EXPECT_EQ(LinearVolume(VolumeLevel(100)), 1.0);
}

// Graph times are nanoseconds, GStreamer's own unit.
TEST(PlaybackUnits, BarTenthsTruncateTowardZero) {
    EXPECT_EQ(TenthsOfGraphTime(83'450'000'000), 834);  // a clip of 83.45 s
    EXPECT_EQ(TenthsOfGraphTime(119'999'999), 1);
    EXPECT_EQ(TenthsOfGraphTime(-199'999'999), -1);
    EXPECT_EQ(TenthsOfGraphTime(std::numeric_limits<std::int64_t>::max()),
              std::numeric_limits<int>::max());
    EXPECT_EQ(GraphTimeOfTenths(123), 12'300'000'000);
    EXPECT_EQ(GraphTimeOfTenths(3'000'000), std::int64_t(3'000'000) * 100'000'000);  // 64 bits
    EXPECT_EQ(GraphTimeOfTenths(std::numeric_limits<int>::max()),
              std::int64_t(std::numeric_limits<int>::max()) * 100'000'000);
}

TEST(PlaybackUnits, PositionTextsReadByTheCRules) {
    struct Row {
        const char* text;
        std::int64_t target;
    };
    const Row rows[] = {
        {"754.36", 754'360'000'000},
        {"", 0},
        {"12,5", 12'000'000'000},
        {"  \t3.5s", 3'500'000'000},
        {"-2.25", -2'250'000'000},
        {"1e2", 100'000'000'000},
        {"abc", 0},
        {"+0.0000000005", 0},
        {"0.000000002", 2},
    };
    for (const Row& row : rows)
        EXPECT_EQ(SeekTargetOfSeconds(PositionSeconds(QString::fromLatin1(row.text))), row.target)
            << row.text;
}

TEST(PlaybackUnits, SeekTargetsThatDoNotFitAreClamped) {
    EXPECT_EQ(SeekTargetOfSeconds(1e300), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(SeekTargetOfSeconds(-1e300), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(SeekTargetOfSeconds(std::nan("")), 0);
}

TEST(SourceLocations, EarliestExactMatchWinsAndClearEmpties) {
    SourceLocations locations;
    locations.Add("C:\\video\\a.ogv", "/first");
    locations.Add("C:\\video\\a.ogv", "/second");
    EXPECT_EQ(locations.Find("C:\\video\\a.ogv"), QString("/first"));
    EXPECT_EQ(locations.Find("c:\\video\\a.ogv"), std::nullopt);  // case counts
    EXPECT_EQ(locations.Count(), 2);
    locations.Clear();
    EXPECT_EQ(locations.Find("C:\\video\\a.ogv"), std::nullopt);
    EXPECT_EQ(locations.Count(), 0);
}

class LocateSourceVideoTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(QDir(dir.path()).mkdir("db"));
        ASSERT_TRUE(QDir(dir.path()).mkdir("elsewhere"));
        Touch(dir.path() + "/db/beside.ogv");
        Touch(dir.path() + "/elsewhere/recorded.ogv");
        database = dir.path() + "/db/scenes.db";
        Touch(database);
    }
    static void Touch(const QString& path) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    QTemporaryDir dir;
    QString database;
    SourceLocations locations;
};

TEST_F(LocateSourceVideoTest, SearchOrder) {
    locations.Add("D:\\gone\\picked.ogv", "/nowhere/picked.ogv");
    locations.Add(dir.path() + "/db", "/never/used");  // a folder is no file, even as recorded
    struct Row {
        QString recorded;
        std::optional<QString> expected;
    };
    const Row rows[] = {
        {dir.path() + "/elsewhere/recorded.ogv", dir.path() + "/elsewhere/recorded.ogv"},
        {"C:\\capture\\beside.ogv", dir.path() + "/db/beside.ogv"},
        {"/mnt/capture/beside.ogv", dir.path() + "/db/beside.ogv"},
        {"D:\\gone\\picked.ogv", QString("/nowhere/picked.ogv")},  // used without a test here
        {dir.path() + "/db", QString("/never/used")},
        {"C:\\capture\\unknown.ogv", std::nullopt},
        {"", std::nullopt},
    };
    for (const Row& row : rows)
        EXPECT_EQ(LocateSourceVideo(row.recorded, database, locations), row.expected)
            << row.recorded.toStdString();
}

}  // namespace
}  // namespace orvanta
