// The one location text: a nearby town's name from the GeoNames list the scene maker reads for
// its time zones, else the coordinates, the same from the scene maker and from the program.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <cmath>

#include "text/NearbyTowns.h"
#include "text/SceneLocation.h"

using namespace orvanta;

namespace {

// A GeoNames row: id, name, ascii name, other names, latitude, longitude, class, code, country.
std::string Row(const char* name, const char* latitude, const char* longitude,
                const char* country) {
    return std::string("1\t") + name + "\tx\t\t" + latitude + "\t" + longitude + "\tP\tPPL\t" +
           country + "\t\t\t\t\t\t15000\t\t500\tEurope/Berlin\t2020-01-01\n";
}

std::string WriteFile(const QTemporaryDir& dir, const std::string& text) {
    const QString path = dir.filePath("towns.txt");
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text.data(), static_cast<qint64>(text.size()));
    return path.toStdString();
}

}  // namespace

TEST(NearbyTowns, TheNearestTownWithinAFewKilometresNamesThePoint) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Two towns 1.1 km apart on one meridian, and rows a careless file may hold.
    const TownList towns(WriteFile(
        dir, Row("Nordheim", "50.01", "8.0", "DE") + Row("Südheim", "50.0", "8.0", "DE") +
                 Row("Broken", "abc", "8.0", "DE") + Row("Off the globe", "95", "8.0", "DE") +
                 "short\tline\n" + Row("Stateless", "-10.0", "20.0", "")));
    ASSERT_TRUE(towns.Loaded());
    struct Case {
        const char* name;
        double latitude, longitude;
        std::optional<std::string> expected;
    } cases[] = {
        {"on a town", 50.0, 8.0, "Südheim, DE"},
        {"nearer the northern one", 50.007, 8.0, "Nordheim, DE"},
        {"4 km east", 50.0, 8.056, "Südheim, DE"},
        {"7 km south, too far", 49.937, 8.0, std::nullopt},
        {"no country", -10.0, 20.01, "Stateless"},
        {"the rejected rows name nothing", 95, 8.0, std::nullopt},
        {"no number", NAN, 8.0, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(towns.NameNear(c.latitude, c.longitude), c.expected);
    }
}

TEST(NearbyTowns, TheLocationTextIsTheTownElseTheCoordinatesInOneForm) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const TownList towns(WriteFile(dir, Row("Brasília", "-15.77972", "-47.92972", "BR")));
    const TownList missing("/nonexistent/towns.txt");
    EXPECT_FALSE(missing.Loaded());
    struct Case {
        const char* name;
        double latitude, longitude;
        const TownList* towns;
        const char* expected;
    } cases[] = {
        {"a town's name, as UTF-8", -15.7801, -47.9292, &towns, "Brasília, BR"},
        {"away from towns", 48.1372, 11.5755, &towns, "48.13720, 11.57550"},
        {"no list", -15.7801, -47.9292, nullptr, "-15.78010, -47.92920"},
        {"an unreadable list", -15.7801, -47.9292, &missing, "-15.78010, -47.92920"},
        {"rounded to a metre", 1.234567, -0.000004, nullptr, "1.23457, 0.00000"},
        {"the ends of the globe", -90, 180, nullptr, "-90.00000, 180.00000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LocationText(c.latitude, c.longitude, c.towns), c.expected);
    }
}

// The list that the build names (libtimezonemap-data's GeoNames towns), as secto and the
// program read it.
TEST(NearbyTowns, TheInstalledListNamesTownsAndLeavesTheSeaInNumbers) {
    ASSERT_TRUE(QFile::exists(QString::fromStdString(TownListFile())))
        << TownListFile() << " (./scripts/install-deps installs libtimezonemap-data)";
    StartReadingTownList();
    ASSERT_TRUE(SharedTownList().Loaded());
    EXPECT_EQ(SceneLocationText(-15.7801, -47.9292), QString::fromUtf8("Brasília, BR"));
    EXPECT_EQ(SceneLocationText(48.1372, 11.5755), "Munich, DE");
    EXPECT_EQ(SceneLocationText(0, -30), "0.00000, -30.00000") << "the middle of the Atlantic";
}

TEST(SceneLocation, OnlyTheProgramsOwnTextsAreReplacedWhenTheSceneMoves) {
    const QString brasilia = QString::fromUtf8("Brasília, BR");
    struct Case {
        const char* name;
        QString location;
        double latitude, longitude;  // the scene's point before the move
        bool made;
    } cases[] = {
        {"empty", "", NAN, NAN, true},
        {"blank", "  ", NAN, NAN, true},
        {"the coordinates", "48.13720, 11.57550", NAN, NAN, true},
        {"coordinates without a space", "-48.1,11.5", NAN, NAN, true},
        {"the town named for the old point", brasilia, -15.7801, -47.9292, true},
        {"a town, but not the old point's", brasilia, 48.1372, 11.5755, false},
        {"a town, no old point", brasilia, NAN, NAN, false},
        {"a person's words", "Grandma's garden", -15.7801, -47.9292, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsMadeLocationText(c.location, c.latitude, c.longitude), c.made);
    }
}
