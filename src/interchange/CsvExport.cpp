#include "interchange/CsvExport.h"

#include "interchange/Timecode.h"
#include "platform/AtomicFile.h"

namespace orvanta::interchange {

namespace {

bool FormulaSign(char c) { return c == '=' || c == '+' || c == '-' || c == '@'; }

// Whether the text starts with apostrophes (any number, none included) and then a formula sign.
bool LooksLikeFormula(const std::string& text) {
    const auto first = text.find_first_not_of('\'');
    return first != std::string::npos && FormulaSign(text[first]);
}

std::string Optional(const std::optional<double>& value) {
    return value ? NumberText(*value) : std::string();
}

}  // namespace

const std::vector<std::string>& CsvColumns() {
    static const std::vector<std::string> columns{"id",
                                                  "title",
                                                  "file",
                                                  "position_seconds",
                                                  "duration_seconds",
                                                  "start_timecode",
                                                  "end_timecode",
                                                  "start_frame",
                                                  "end_frame",
                                                  "date",
                                                  "time",
                                                  "latitude",
                                                  "longitude",
                                                  "location",
                                                  "persons",
                                                  "priority",
                                                  "description"};
    return columns;
}

std::string GuardFormula(const std::string& text) {
    return LooksLikeFormula(text) ? "'" + text : text;
}

std::string UnguardFormula(const std::string& text) {
    return !text.empty() && text[0] == '\'' && LooksLikeFormula(text) ? text.substr(1) : text;
}

std::string CsvField(const std::string& text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + '"';
}

std::string ScenesCsv(const std::vector<SceneRecord>& scenes) {
    std::string out;
    const auto row = [&out](const std::vector<std::string>& fields) {
        for (size_t i = 0; i < fields.size(); ++i) {
            if (i) out += ',';
            out += CsvField(fields[i]);
        }
        out += "\r\n";
    };
    row(CsvColumns());
    for (const SceneRecord& s : scenes) {
        const double end = s.position + s.duration;
        const bool framed = s.clipRate > 0;
        const auto text = [](const std::string& t) { return GuardFormula(t); };
        row({text(s.id), text(s.title), text(s.file), NumberText(s.position),
             NumberText(s.duration), ClockText(s.position), ClockText(end),
             framed ? std::to_string(FrameAt(s.position, s.clipRate)) : std::string(),
             framed ? std::to_string(FrameAt(end, s.clipRate)) : std::string(), text(s.date),
             text(s.time), Optional(s.latitude), Optional(s.longitude), text(s.location),
             text(s.persons), text(s.priority), text(s.description)});
    }
    return out;
}

void WriteScenesCsv(const std::string& path, const std::vector<SceneRecord>& scenes) {
    WriteFileAtomically(path, ScenesCsv(scenes), AtomicFile::Durability::Durable);
}

}  // namespace orvanta::interchange
