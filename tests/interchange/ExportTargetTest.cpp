// The rule that turns the export dialog's name and file type into a format and a place: the
// name's own extension wins, else the type's is added; the video formats write into a folder.
#include <gtest/gtest.h>

#include "interchange/ExportTarget.h"

using namespace orvanta;

TEST(ExportTarget, TheNameOrTheChosenTypePicksTheFormatAndThePlace) {
    const QStringList filters = ExportFilters();
    ASSERT_EQ(filters.size(), 5);
    const QString csv = filters[0], edl = filters[1], mlt = filters[2], mp4 = filters[3],
                  webm = filters[4];
    const struct {
        const char* name;
        QString filter;
        ExportFormat format;
        const char* path;
    } cases[] = {
        {"/d/scenes", csv, ExportFormat::Csv, "/d/scenes.csv"},
        {"/d/scenes", edl, ExportFormat::Edl, "/d/scenes.edl"},
        {"/d/scenes", mlt, ExportFormat::Mlt, "/d/scenes.mlt"},
        {"/d/cut.EDL", csv, ExportFormat::Edl, "/d/cut.EDL"},  // typed wins, in any case
        {"/d/list.csv", mp4, ExportFormat::Csv, "/d/list.csv"},
        {"/d/notes.txt", mlt, ExportFormat::Mlt, "/d/notes.txt.mlt"},
        {"/d/holiday", mp4, ExportFormat::Mp4, "/d/holiday"},  // the folder
        {"/d/holiday.mp4", csv, ExportFormat::Mp4, "/d/holiday"},
        {"/d/web.webm", webm, ExportFormat::Webm, "/d/web"},
        {"/d/v1.2", webm, ExportFormat::Webm, "/d/v1.2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " / " + c.filter.toStdString());
        const ExportTarget target = TargetOf(QString::fromUtf8(c.name), c.filter);
        EXPECT_EQ(target.format, c.format);
        EXPECT_EQ(target.path.toStdString(), c.path);
    }
}
