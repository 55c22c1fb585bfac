// What the fields of numbers, dates and times take: a text fits where Save stores it as what the
// field holds (a number in range, a date and a time as the scene maker writes them).
#include <gtest/gtest.h>

#include "session/FieldCheck.h"

using namespace orvanta;

namespace {

TEST(FieldCheck, TextsFitTheirFieldOnlyAsSaveWouldStoreThem) {
    struct Case {
        const char* name;
        SceneField field;
        const char* text;
        bool fits;
    };
    const Case cases[] = {
        {"an empty field is no value", SceneField::Latitude, "", true},
        {"latitude with a point", SceneField::Latitude, "48.13720", true},
        {"latitude with a comma", SceneField::Latitude, "-15,8355", true},
        {"latitude at its edge", SceneField::Latitude, "-90", true},
        {"latitude beyond the pole", SceneField::Latitude, "90.5", false},
        {"latitude as letters", SceneField::Latitude, "abc", false},
        {"latitude with a blank (stored as text)", SceneField::Latitude, " 48.1", false},
        {"latitude with two points", SceneField::Latitude, "1.2.3", false},
        {"longitude at its edge", SceneField::Longitude, "180,0", true},
        {"longitude beyond", SceneField::Longitude, "-180.01", false},
        {"position in seconds", SceneField::Position, "12,5", true},
        {"a negative duration", SceneField::Duration, "-1", false},
        {"a duration with a unit", SceneField::Duration, "4 s", false},
        {"a whole priority", SceneField::Priority, "3", true},
        {"a priority with a fraction", SceneField::Priority, "2.5", false},
        {"a date as the maker writes it", SceneField::Date, "2024-02-29", true},
        {"a day that does not exist", SceneField::Date, "2023-02-29", false},
        {"a date in another form", SceneField::Date, "29.02.2024", false},
        {"a time", SceneField::Time, "14:05:00", true},
        {"a time without seconds", SceneField::Time, "14:05", true},
        {"an hour that does not exist", SceneField::Time, "24:00:00", false},
        {"a time with a unit", SceneField::Time, "14h05", false},
        {"any title", SceneField::Title, "48.1 & abc", true},
        {"any location", SceneField::Location, "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FieldCheck::Fits(c.field, QString::fromUtf8(c.text)), c.fits);
        EXPECT_EQ(FieldCheck::Takes(c.field).isEmpty(),
                  c.field == SceneField::Title || c.field == SceneField::Location)
            << "a field with a rule says what it takes";
    }
}

TEST(FieldCheck, NumbersAreReadWithAPointOrAComma) {
    EXPECT_EQ(FieldCheck::Number(SceneField::Latitude, "-15,8355"), -15.8355);
    EXPECT_EQ(FieldCheck::Number(SceneField::Longitude, "11.5"), 11.5);
    EXPECT_EQ(FieldCheck::Number(SceneField::Priority, "3"), 3.0);
    EXPECT_EQ(FieldCheck::Number(SceneField::Latitude, "abc"), std::nullopt);
    EXPECT_EQ(FieldCheck::Number(SceneField::Latitude, ""), std::nullopt);
}

TEST(FieldCheck, MisfitsAreTheEditsThatDoNotFit) {
    const std::vector<FieldEdit> edits = {{SceneField::Latitude, "abc"},
                                          {SceneField::Title, "abc"},
                                          {SceneField::Date, "2024-03-09"},
                                          {SceneField::Time, "noon"}};
    const std::vector<FieldEdit> misfits = FieldCheck::Misfits(edits);
    ASSERT_EQ(misfits.size(), 2u);
    EXPECT_EQ(misfits[0].field, SceneField::Latitude);
    EXPECT_EQ(misfits[1].field, SceneField::Time);
    EXPECT_EQ(FieldCheck::Name(SceneField::Latitude), "Latitude");
}

}  // namespace
