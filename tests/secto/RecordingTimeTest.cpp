// The recording's local time: offsets read from tags, the zone of a GPS position from the places
// with their zones, and that zone's rules on the day from the system's tz database.
#include <gtest/gtest.h>

#include <cmath>

#include "RecordingTime.h"
#include "SceneCuts.h"

namespace orvanta::secto {
namespace {

struct OffsetCase {
    const char* tag;
    std::optional<int> offsetSeconds;
};

TEST(RecordingTime, ReadsATagsOwnOffset) {
    const OffsetCase cases[] = {
        {"2019-12-20T17:08:32-0300", -3 * 3600},
        {"2019-12-20T17:08:32-03:00", -3 * 3600},
        {"2024-05-01T12:20:30.000+0530", 5 * 3600 + 30 * 60},
        {"2024-05-01T12:20:30 +0200", 2 * 3600},
        {"2024-05-01T10:20:30.000000Z", std::nullopt},
        {"2024-05-01 10:20:30", std::nullopt},
        {"2024-05-01T10:20:30+2500", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tag);
        const auto tagged = ParseCreationTime(c.tag);
        ASSERT_TRUE(tagged.has_value());
        EXPECT_EQ(tagged->offsetSeconds, c.offsetSeconds);
    }
}

struct ZoneCase {
    const char* name;
    GeoPoint point;
    const char* zone;
};

TEST(RecordingTime, FindsTheZoneOfAPlace) {
    const PlaceZones places(PlaceZonesFile());
    ASSERT_TRUE(places.Loaded()) << PlaceZonesFile();
    const ZoneCase cases[] = {
        {"Brasilia's satellite towns", {-15.8355, -48.0153}, "America/Sao_Paulo"},
        {"Munich", {48.1372, 11.5755}, "Europe/Berlin"},
        {"Manaus, an hour west of Brasilia", {-3.119, -60.0217}, "America/Manaus"},
        {"Tokyo", {35.6895, 139.6917}, "Asia/Tokyo"},
        {"Honolulu", {21.3069, -157.8583}, "Pacific/Honolulu"},
        {"the middle of the Atlantic", {0.0, -30.0}, "Etc/GMT+2"},
        {"the Indian Ocean", {-30.0, 80.0}, "Etc/GMT-5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(places.ZoneAt(c.point).value_or("none"), c.zone);
    }
    EXPECT_FALSE(PlaceZones("/nonexistent/places.txt").ZoneAt({48.1372, 11.5755}).has_value());
}

struct LocalCase {
    const char* name;
    const char* tag;
    std::optional<GeoPoint> place;
    double after;
    const char* date;
    const char* time;
    RecordingClock::From from;
};

TEST(RecordingTime, TellsTheLocalTimeWithTheRulesOfTheDay) {
    const PlaceZones places(PlaceZonesFile());
    const GeoPoint brasilia{-15.8355, -48.0153}, berlin{52.52, 13.405};
    const LocalCase cases[] = {
        {"Brasilia without summer time", "2019-12-20T20:08:34Z", brasilia, 0, "2019-12-20",
         "17:08:34", RecordingClock::From::Place},
        {"Brasilia's last summer", "2018-12-20T20:08:34Z", brasilia, 0, "2018-12-20", "18:08:34",
         RecordingClock::From::Place},
        {"an evening scene after midnight", "2019-12-21T02:59:00Z", brasilia, 90, "2019-12-21",
         "00:00:30", RecordingClock::From::Place},
        {"across the spring change", "2024-03-31T00:59:50Z", berlin, 20, "2024-03-31", "03:00:10",
         RecordingClock::From::Place},
        {"the tag's offset wins over the place", "2019-12-20T17:08:32-0300", berlin, 1,
         "2019-12-20", "17:08:33", RecordingClock::From::Tag},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto tagged = ParseCreationTime(c.tag);
        ASSERT_TRUE(tagged.has_value());
        const RecordingClock clock = ChooseRecordingClock(*tagged, c.place, &places);
        EXPECT_EQ(clock.from, c.from);
        const DateTimeTexts when = LocalDateTime(clock, c.after);
        EXPECT_EQ(when.date, c.date);
        EXPECT_EQ(when.time, c.time);
    }
    // No place: the machine's zone, whatever it is.
    const RecordingClock machine =
        ChooseRecordingClock(*ParseCreationTime("2019-12-20T20:08:34Z"), std::nullopt, &places);
    EXPECT_EQ(machine.from, RecordingClock::From::Machine);
    EXPECT_FALSE(machine.zone.empty());
}

struct RateCase {
    const char* name;
    std::vector<double> times;
    std::vector<FrameRate> declared;
    FrameRate rate;
};

// Frame times at `fps` with a jitter of a millisecond and `gaps` slots missing after some frames.
std::vector<double> Stamps(double fps, int frames, std::vector<std::pair<int, int>> gaps) {
    std::vector<double> times;
    int slot = 0;
    for (int n = 0; n < frames; ++n) {
        times.push_back((slot + 0.025 * std::sin(1.7 * n)) / fps);
        ++slot;
        for (const auto& [after, missing] : gaps)
            if (after == n) slot += missing;
    }
    return times;
}

TEST(NominalRate, TheRateFramesComeAtNotTheirAverage) {
    const RateCase cases[] = {
        {"phone at 25 with gaps, stream rate on the 90 kHz clock",
         Stamps(25, 200, {{20, 3}, {90, 5}, {150, 1}}),
         {{90000, 1}, {4050000, 179963}},
         {25, 1}},
        {"declared rate kept", Stamps(25, 100, {{40, 2}}), {{25, 1}, {500, 21}}, {25, 1}},
        {"NTSC with no declared rate", Stamps(30000.0 / 1001, 120, {{30, 4}}), {}, {30000, 1001}},
        {"a phone slowing to 15 now and then",
         [] {
             std::vector<double> t = Stamps(30, 90, {});
             for (int n = 1; n <= 20; ++n) t.push_back(t.back() + 1.0 / 15);
             return t;
         }(),
         {{30, 1}},
         {30, 1}},
        // Not a usual rate: its own, to the jitter's precision.
        {"an unusual rate", Stamps(17.5, 60, {}), {}, {0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const FrameRate rate = NominalRate(c.times, c.declared);
        if (c.rate.num == 0) {
            EXPECT_NEAR(static_cast<double>(rate.num) / rate.den, 17.5, 0.02);
            continue;
        }
        EXPECT_EQ(rate.num, c.rate.num);
        EXPECT_EQ(rate.den, c.rate.den);
    }
}

}  // namespace
}  // namespace orvanta::secto
