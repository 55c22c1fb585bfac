// The cut-list reader on the lists people bring: detectors' CSV tables, this program's own CSV,
// plain lists of times, and the bad lines that must fail the whole file by their numbers.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "interchange/CsvExport.h"
#include "interchange/CutList.h"

using namespace orvanta::interchange;

namespace {

struct Case {
    const char* name;
    std::string text;
    double rate;
    std::vector<double> cuts;
};

TEST(CutListTest, ReadsTheFormsOfTimes) {
    const std::vector<Case> cases = {
        {"plain seconds, unsorted, repeated, blank and comment lines",
         "12.5\n\n# a comment\n3\n12.5\n0.04\n",
         0,
         {0.04, 3, 12.5}},
        {"plain clock times with milliseconds, CRLF",
         "00:00:02.500\r\n00:01:00.000\r\n1:02.25\r\n",
         0,
         {2.5, 60, 62.25}},
        {"plain timecodes with frames at 25 fps", "00:00:01:12\n01:00:00:00\n", 25, {1.48, 3600}},
        {"timecode frames count at 30 a second for 29.97",
         "00:00:01:00\n",
         30000.0 / 1001,
         {30 / (30000.0 / 1001)}},
        {"a detector's table: a list line before the header",
         "Timecode List:,00:00:02.000,00:00:04.000\n"
         "Scene Number,Start Frame,Start Timecode,Start Time (seconds),End Frame\n"
         "1,0,00:00:00.000,0.000,49\n2,50,00:00:02.000,2.000,99\n3,100,00:00:04.000,4.000,149\n",
         25,
         {0, 2, 4}},
        {"a frame column alone", "frame\n0\n50\n125\n", 25, {0, 2, 5}},
        {"start timecode beats a generic time column",
         "time,Start Timecode\n10:00,00:00:03.000\n",
         0,
         {3}},
        {"semicolons with a decimal comma and quoted cells",
         "\"Start time\";\"Note\"\n\"1,5\";\"a; b\"\n2,25;\"line\nbreak\"\n",
         0,
         {1.5, 2.25}},
        {"tabs", "start\tend\n4\t5\n", 0, {4}},
        {"a byte order mark", "\xEF\xBB\xBFposition\n7.5\n", 0, {7.5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CutListSettings settings;
        settings.frameRate = c.rate;
        const std::vector<double> cuts = ParseCutList(c.text, "cuts.csv", settings);
        ASSERT_EQ(cuts.size(), c.cuts.size());
        for (size_t i = 0; i < cuts.size(); ++i) EXPECT_NEAR(cuts[i], c.cuts[i], 1e-9) << i;
    }
}

TEST(CutListTest, ReadsThisProgramsOwnCsv) {
    SceneRecord a, b;
    a.id = "1", a.title = "=start, \"quoted\"\nand broken", a.position = 1.48, a.duration = 2;
    b.id = "2", b.title = "time", b.time = "23:59:00", b.position = 3.48, b.duration = 1;
    a.clipRate = b.clipRate = 25;
    const std::vector<double> cuts = ParseCutList(ScenesCsv({b, a}), "scenes.csv");
    EXPECT_EQ(cuts, (std::vector<double>{1.48, 3.48}));
}

TEST(CutListTest, NamesEveryBadLineAndTakesNothing) {
    struct Bad {
        const char* name;
        std::string text;
        double rate;
        std::vector<std::string> parts;  // each must be in the message
    };
    const std::vector<Bad> cases = {
        {"words and a negative in a plain list",
         "1.5\nabc\n2\n-3\n",
         0,
         {"cuts.txt: ", "line 2: \"abc\" is not a time", "line 4: \"-3\" is not a time"}},
        {"clock parts out of range", "00:61:00\n00:00:75\n", 0, {"line 1:", "line 2:"}},
        {"frames without a rate", "00:00:01:12\n", 0, {"line 1:", "frame rate is not known"}},
        {"a frame beyond the second", "00:00:01:25\n", 25, {"line 1:"}},
        {"drop-frame timecode", "00:00:01;12\n", 29.97, {"line 1:", "drop-frame"}},
        {"an empty start cell and a short row", "start,end\n1,2\n,3\n", 0, {"line 3: no time"}},
        {"a fraction in a frame column",
         "Start Frame\n12.5\n",
         25,
         {"line 2: \"12.5\" is not a frame number"}},
        {"an unclosed quote", "start\n\"1.5\n2\n", 0, {"line 2: a quote is not closed"}},
        {"nothing but a header", "start time\n", 0, {"no cut times"}},
    };
    for (const Bad& c : cases) {
        SCOPED_TRACE(c.name);
        CutListSettings settings;
        settings.frameRate = c.rate;
        try {
            ParseCutList(c.text, "cuts.txt", settings);
            ADD_FAILURE() << "accepted";
        } catch (const CutListError& e) {
            for (const std::string& part : c.parts)
                EXPECT_NE(std::string(e.what()).find(part), std::string::npos)
                    << part << " not in: " << e.what();
        }
    }
}

TEST(CutListTest, AFileThatCannotBeReadWholeGivesNoCuts) {
    const auto folder =
        std::filesystem::temp_directory_path() / ("cutlist-test-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string missing = (folder / "missing.csv").string();
    EXPECT_THROW(
        {
            try {
                ReadCutList(missing);
            } catch (const CutListError& e) {
                EXPECT_NE(std::string(e.what()).find(missing + ": cannot open"), std::string::npos)
                    << e.what();
                throw;
            }
        },
        CutListError);
    // A folder where a file was expected.
    EXPECT_THROW(ReadCutList(folder.string()), CutListError);
    const std::string good = (folder / "cuts.txt").string();
    std::ofstream(good) << "1\n2.5\n";
    EXPECT_EQ(ReadCutList(good), (std::vector<double>{1, 2.5}));
    std::filesystem::remove_all(folder);
}

}  // namespace
