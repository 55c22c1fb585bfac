// What a source's tags give its rows: the place from ISO 6709 texts, the date and time.
#include <gtest/gtest.h>

#include "SourceTags.h"

namespace orvanta::secto {
namespace {

struct PlaceCase {
    const char* name;
    const char* text;
    bool valid;
    double latitude, longitude;
};

TEST(SourceTags, ReadsIso6709PointsInTheirForms) {
    const PlaceCase cases[] = {
        {"degrees", "+48.1372+011.5755/", true, 48.1372, 11.5755},
        {"with altitude", "+48.1372+011.5755+520.000/", true, 48.1372, 11.5755},
        {"south west", "-33.8688-070.6693/", true, -33.8688, -70.6693},
        {"degrees and minutes", "+4808.232+01134.530/", true, 48 + 8.232 / 60, 11 + 34.530 / 60},
        {"degrees minutes seconds", "+480814.0+0113430.0/", true, 48 + 8 / 60.0 + 14 / 3600.0,
         11 + 34 / 60.0 + 30 / 3600.0},
        {"no sign", "48.1372+011.5755/", false, 0, 0},
        {"latitude only", "+48.1372/", false, 0, 0},
        {"off the globe", "+98.1372+011.5755/", false, 0, 0},
        {"empty", "", false, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto point = ParseIso6709(c.text);
        ASSERT_EQ(point.has_value(), c.valid);
        if (!c.valid) continue;
        EXPECT_NEAR(point->latitude, c.latitude, 1e-9);
        EXPECT_NEAR(point->longitude, c.longitude, 1e-9);
    }
}

struct TimeCase {
    const char* name;
    const char* tag;
    double after;
    const char* date;  // nullptr: the tag is refused
    const char* time;
};

TEST(SourceTags, DatesAndTimesFollowTheTagAndThePosition) {
    const TimeCase cases[] = {
        {"mp4 utc", "2024-05-01T10:20:30.000000Z", 0, "2024-05-01", "10:20:30"},
        {"seconds later, fraction dropped", "2024-05-01T10:20:30Z", 75.9, "2024-05-01", "10:21:45"},
        {"over midnight and a month", "2024-04-30T23:59:30Z", 45, "2024-05-01", "00:00:15"},
        {"leap day", "2024-02-28T23:00:00Z", 3600, "2024-02-29", "00:00:00"},
        {"phone local clock kept", "2024-05-01T12:20:30+0200", 0, "2024-05-01", "12:20:30"},
        {"space separated", "2024-05-01 10:20:30", 1, "2024-05-01", "10:20:31"},
        {"zero date of a muxer that knew nothing", "1970-01-01T00:00:00.000000Z", 0, nullptr,
         nullptr},
        {"quicktime epoch", "1904-01-01T00:00:00Z", 0, nullptr, nullptr},
        {"garbage", "yesterday", 0, nullptr, nullptr},
        {"month 13", "2024-13-01T10:20:30Z", 0, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto start = ParseCreationTime(c.tag);
        ASSERT_EQ(start.has_value(), c.date != nullptr);
        if (!start) continue;
        const DateTimeTexts when = DateTimeAfter(start->clock, c.after);
        EXPECT_EQ(when.date, c.date);
        EXPECT_EQ(when.time, c.time);
    }
}

}  // namespace
}  // namespace orvanta::secto
