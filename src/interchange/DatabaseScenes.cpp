#include "interchange/DatabaseScenes.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <map>

#include "interchange/VideoProbe.h"
#include "store/SceneTable.h"
#include "store/SqliteConnection.h"
#include "store/SqliteStatement.h"

namespace orvanta::interchange {

std::optional<double> NumberFromText(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    if (text.empty()) return std::nullopt;
    std::string plain(text);
    if (plain.find('.') == std::string::npos && std::count(plain.begin(), plain.end(), ',') == 1)
        plain[plain.find(',')] = '.';
    if (plain.front() == '+') plain.erase(0, 1);
    double value = 0;
    const auto result = std::from_chars(plain.data(), plain.data() + plain.size(), value);
    if (result.ec != std::errc() || result.ptr != plain.data() + plain.size()) return std::nullopt;
    return value;
}

SceneRecord RecordFromFields(const PerField<std::string_view>& fields) {
    const auto text = [&](SceneField field) { return std::string(fields[field]); };
    const auto number = [&](SceneField field) { return NumberFromText(fields[field]); };
    SceneRecord scene;
    scene.id = text(SceneField::Id);
    scene.title = text(SceneField::Title);
    scene.file = text(SceneField::File);
    scene.position = number(SceneField::Position).value_or(0);
    scene.duration = number(SceneField::Duration).value_or(0);
    scene.date = text(SceneField::Date);
    scene.time = text(SceneField::Time);
    scene.latitude = number(SceneField::Latitude);
    scene.longitude = number(SceneField::Longitude);
    scene.location = text(SceneField::Location);
    scene.persons = text(SceneField::Persons);
    scene.priority = text(SceneField::Priority);
    scene.description = text(SceneField::Description);
    return scene;
}

std::vector<SceneRecord> ReadSceneRecords(const std::string& databasePath) {
    SqliteConnection db(databasePath, SQLITE_OPEN_READONLY);
    const SceneTable table = SceneTable::Read(db);
    const bool rowids = table.HasRowids();
    SqliteStatement select(db, "select " + (rowids ? table.rowidName + "," : std::string()) +
                                   FieldColumnList() + " from scenes" +
                                   (rowids ? " order by " + table.rowidName : std::string()));
    std::vector<SceneRecord> scenes;
    const int first = rowids ? 1 : 0;
    while (select.Next()) {
        PerField<std::string> reals;
        PerField<std::string_view> fields;
        for (SceneField field : kSceneFields)
            fields[field] = select.ShownText(first + FieldIndex(field), reals[field]);
        SceneRecord scene = RecordFromFields(fields);
        if (rowids) {
            const std::int64_t rowid = select.Int64(0);
            scene.clip = [databasePath, rowid, name = table.rowidName]() {
                SqliteConnection own(databasePath, SQLITE_OPEN_READONLY);
                SqliteStatement clip(own, std::string("select ") + kClipColumn.name +
                                              " from scenes where " + name + " = ?");
                clip.BindInt64(1, rowid);
                if (!clip.Next()) return std::string();
                return std::string(clip.Bytes(0));
            };
        }
        scenes.push_back(std::move(scene));
    }
    return scenes;
}

void FillFrameRates(std::vector<SceneRecord>& scenes) {
    std::map<std::string, double> rateOf;
    for (SceneRecord& scene : scenes) {
        auto found = rateOf.find(scene.file);
        if (found == rateOf.end()) {
            double rate = 0;
            struct stat info {};
            if (stat(scene.file.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
                try {
                    rate = ProbeVideo(scene.file).rate.Value();
                } catch (const VideoFileError&) {
                }
            }
            found = rateOf.emplace(scene.file, rate).first;
        }
        if (scene.sourceRate <= 0) scene.sourceRate = found->second;
        if (scene.clipRate <= 0) scene.clipRate = scene.sourceRate;
    }
}

}  // namespace orvanta::interchange
