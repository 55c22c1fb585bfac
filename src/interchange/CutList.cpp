#include "interchange/CutList.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <optional>

#include "platform/UniqueFd.h"

namespace orvanta::interchange {

namespace {

enum class Kind { Seconds, Frames };

struct Record {
    int line = 0;  // the line the record starts on, from 1
    std::vector<std::string> cells;
    std::string raw;  // the record as written, for the failure's words
    bool unclosedQuote = false;
};

std::string Trim(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Splits the text into records of cells at `delimiter`, RFC 4180's quotes honoured (a quoted
// cell may hold delimiters and line breaks). Any line end (LF, CRLF, CR) ends a record.
std::vector<Record> Records(const std::string& text, char delimiter) {
    std::vector<Record> records;
    Record current;
    std::string cell;
    int line = 1;
    bool quoted = false, started = false;
    const auto endRecord = [&] {
        current.cells.push_back(cell);
        cell.clear();
        records.push_back(std::move(current));
        current = Record{};
        started = false;
    };
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (!started) {
            current.line = line;
            started = true;
        }
        const bool lineEnd = c == '\n' || c == '\r';
        if (lineEnd) {
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            ++line;
        }
        if (quoted) {
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                cell += '"';
                current.raw += "\"\"";
                ++i;
            } else if (c == '"') {
                quoted = false;
                current.raw += c;
            } else {
                cell += lineEnd ? '\n' : c;
                current.raw += lineEnd ? ' ' : c;
            }
            continue;
        }
        if (lineEnd) {
            endRecord();
        } else if (c == delimiter) {
            current.cells.push_back(cell);
            cell.clear();
            current.raw += c;
        } else if (c == '"' && Trim(cell).empty()) {
            quoted = true;
            cell.clear();
            current.raw += c;
        } else {
            cell += c;
            current.raw += c;
        }
    }
    if (started) {
        current.unclosedQuote = quoted;
        endRecord();
    }
    return records;
}

bool Blank(const Record& record) {
    return std::all_of(record.cells.begin(), record.cells.end(),
                       [](const std::string& c) { return Trim(c).empty(); });
}

bool Comment(const Record& record) { return Trim(record.raw).starts_with("#"); }

// The delimiter of the first line that holds one (outside quotes): comma, semicolon or tab.
char Delimiter(const std::string& text) {
    for (const Record& record : Records(text, '\n')) {
        if (Blank(record) || Comment(record)) continue;
        const std::string& line = record.raw;
        const auto count = [&](char d) { return std::count(line.begin(), line.end(), d); };
        const long commas = count(','), semicolons = count(';'), tabs = count('\t');
        if (commas == 0 && semicolons == 0 && tabs == 0) return ',';
        if (tabs >= commas && tabs >= semicolons) return '\t';
        return semicolons > commas ? ';' : ',';
    }
    return ',';
}

std::string HeaderName(const std::string& cell) {
    std::string name;
    for (char c : Trim(cell)) {
        char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (lower == '_' || lower == '-') lower = ' ';
        if (lower == ' ' && (name.empty() || name.back() == ' ')) continue;
        name += lower;
    }
    while (!name.empty() && name.back() == ' ') name.pop_back();
    return name;
}

struct KnownColumn {
    const char* name;
    Kind kind;
    int rank;  // the lower wins where a header has several
};

// Start columns as detectors, editors' lists and this program's own export name them.
constexpr KnownColumn kKnownColumns[] = {
    {"position seconds", Kind::Seconds, 0},
    {"start time (seconds)", Kind::Seconds, 0},
    {"start time (s)", Kind::Seconds, 0},
    {"start time seconds", Kind::Seconds, 0},
    {"start (seconds)", Kind::Seconds, 0},
    {"start (s)", Kind::Seconds, 0},
    {"start seconds", Kind::Seconds, 0},
    {"start sec", Kind::Seconds, 0},
    {"start timecode", Kind::Seconds, 1},
    {"start time", Kind::Seconds, 1},
    {"timecode in", Kind::Seconds, 1},
    {"in timecode", Kind::Seconds, 1},
    {"start tc", Kind::Seconds, 1},
    {"source in", Kind::Seconds, 1},
    {"start frame", Kind::Frames, 2},
    {"frame in", Kind::Frames, 2},
    {"in frame", Kind::Frames, 2},
    {"first frame", Kind::Frames, 2},
    {"start", Kind::Seconds, 3},
    {"in", Kind::Seconds, 3},
    {"cut", Kind::Seconds, 3},
    {"cuts", Kind::Seconds, 3},
    {"cut time", Kind::Seconds, 3},
    {"cut point", Kind::Seconds, 3},
    {"position", Kind::Seconds, 3},
    {"seconds", Kind::Seconds, 3},
    {"time", Kind::Seconds, 4},
    {"timecode", Kind::Seconds, 4},
    {"frame", Kind::Frames, 4},
    {"frames", Kind::Frames, 4},
    {"cut frame", Kind::Frames, 4},
};

struct Column {
    size_t index = 0;
    Kind kind = Kind::Seconds;
};

std::optional<Column> StartColumn(const Record& record) {
    std::optional<Column> best;
    int bestRank = 1000;
    for (size_t i = 0; i < record.cells.size(); ++i) {
        const std::string name = HeaderName(record.cells[i]);
        for (const KnownColumn& known : kKnownColumns) {
            if (name == known.name && known.rank < bestRank) {
                best = Column{i, known.kind};
                bestRank = known.rank;
            }
        }
    }
    return best;
}

// A decimal number without sign or exponent ("12", "12.5", ".5", and "12,5" where a comma may
// be the decimal sign).
std::optional<double> Decimal(std::string text, bool decimalComma) {
    if (decimalComma) std::replace(text.begin(), text.end(), ',', '.');
    if (text.empty() || text == ".") return std::nullopt;
    if (std::count(text.begin(), text.end(), '.') > 1) return std::nullopt;
    if (!std::all_of(text.begin(), text.end(),
                     [](char c) { return (c >= '0' && c <= '9') || c == '.'; }))
        return std::nullopt;
    double value = 0;
    const auto result =
        std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
    if (result.ec != std::errc() || result.ptr != text.data() + text.size()) return std::nullopt;
    return value;
}

std::optional<long long> Whole(const std::string& text) {
    if (text.empty() || text.size() > 12) return std::nullopt;
    if (!std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    return std::stoll(text);
}

std::vector<std::string> Split(const std::string& text, char at) {
    std::vector<std::string> parts;
    size_t from = 0;
    for (size_t cut; (cut = text.find(at, from)) != std::string::npos; from = cut + 1)
        parts.push_back(text.substr(from, cut - from));
    parts.push_back(text.substr(from));
    return parts;
}

// A time in seconds, or the reason it is not one.
struct Reading {
    std::optional<double> seconds;
    std::string reason;
};

Reading ReadTime(const std::string& cell, Kind kind, bool decimalComma, double rate) {
    const std::string text = Trim(cell);
    const auto bad = [&](const std::string& why) { return Reading{std::nullopt, why}; };
    if (text.empty()) return bad("no time");
    if (text.find(';') != std::string::npos && text.find(':') != std::string::npos)
        return bad("\"" + text + "\" is a drop-frame timecode, which is not read");
    if (text.find(':') != std::string::npos) {
        const std::vector<std::string> parts = Split(text, ':');
        if (parts.size() < 2 || parts.size() > 4) return bad("\"" + text + "\" is not a time");
        std::vector<long long> whole;
        for (size_t i = 0; i + 1 < parts.size(); ++i) {
            const auto value = Whole(Trim(parts[i]));
            if (!value) return bad("\"" + text + "\" is not a time");
            whole.push_back(*value);
        }
        if (parts.size() == 4) {
            const auto frame = Whole(Trim(parts[3]));
            if (!frame) return bad("\"" + text + "\" is not a time");
            if (!(rate > 0))
                return bad("\"" + text +
                           "\" counts frames, and the frame rate is "
                           "not known");
            const long long base = std::max(1L, std::lround(rate));
            if (whole[1] >= 60 || whole[2] >= 60 || *frame >= base)
                return bad("\"" + text + "\" is not a time");
            // Non-drop frame: the label counts `base` frames a second, the video runs at `rate`.
            const long long frames = ((whole[0] * 60 + whole[1]) * 60 + whole[2]) * base + *frame;
            return Reading{frames / rate, {}};
        }
        const auto seconds = Decimal(Trim(parts.back()), false);
        if (!seconds || *seconds >= 60) return bad("\"" + text + "\" is not a time");
        if (parts.size() == 3 && whole[1] >= 60) return bad("\"" + text + "\" is not a time");
        const long long minutes = parts.size() == 3 ? whole[0] * 60 + whole[1] : whole[0];
        return Reading{double(minutes) * 60 + *seconds, {}};
    }
    if (kind == Kind::Frames) {
        const auto frame = Whole(text);
        if (!frame) return bad("\"" + text + "\" is not a frame number");
        if (!(rate > 0)) return bad("frame " + text + " needs the frame rate, which is not known");
        return Reading{*frame / rate, {}};
    }
    const auto seconds = Decimal(text, decimalComma);
    if (!seconds) return bad("\"" + text + "\" is not a time");
    return Reading{*seconds, {}};
}

}  // namespace

std::vector<double> ParseCutList(const std::string& input, const std::string& name,
                                 const CutListSettings& settings) {
    std::string text = input;
    if (text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);
    const char delimiter = Delimiter(text);
    const std::vector<Record> records = Records(text, delimiter);

    // The header is the first of the leading lines that names a start column.
    std::optional<Column> column;
    size_t first = 0;
    int looked = 0;
    for (size_t i = 0; i < records.size() && looked < 8; ++i) {
        if (Blank(records[i]) || Comment(records[i])) continue;
        ++looked;
        if ((column = StartColumn(records[i]))) {
            first = i + 1;
            break;
        }
    }

    std::vector<double> cuts;
    std::vector<std::string> bad;
    int badCount = 0;
    const auto fail = [&](int line, const std::string& reason) {
        if (++badCount <= 20) bad.push_back("line " + std::to_string(line) + ": " + reason);
    };
    for (size_t i = first; i < records.size(); ++i) {
        const Record& record = records[i];
        if (Blank(record) || Comment(record)) continue;
        if (record.unclosedQuote) {
            fail(record.line, "a quote is not closed");
            continue;
        }
        Reading reading;
        if (column) {
            if (column->index >= record.cells.size()) {
                fail(record.line, "no value in the start column");
                continue;
            }
            reading = ReadTime(record.cells[column->index], column->kind, delimiter != ',',
                               settings.frameRate);
        } else {
            // A plain list: the whole line is the time.
            reading = ReadTime(record.raw, Kind::Seconds, false, settings.frameRate);
        }
        if (!reading.seconds) {
            fail(record.line, reading.reason);
            continue;
        }
        cuts.push_back(*reading.seconds);
    }
    if (badCount > 0) {
        std::string message = name + ": ";
        for (size_t i = 0; i < bad.size(); ++i) message += (i ? "; " : "") + bad[i];
        if (badCount > 20) message += "; and " + std::to_string(badCount - 20) + " more";
        throw CutListError(message);
    }
    if (cuts.empty()) throw CutListError(name + ": no cut times in it");
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
    return cuts;
}

std::vector<double> ReadCutList(const std::string& path, const CutListSettings& settings) {
    const auto failure = [&](const char* step) {
        return CutListError(path + ": " + step + ": " + std::strerror(errno));
    };
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd) throw failure("cannot open");
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) throw failure("cannot read");
    if (!S_ISREG(info.st_mode)) throw CutListError(path + ": not a regular file");
    std::string text;
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) throw failure("cannot read");
        if (got == 0) break;
        text.append(buffer, static_cast<size_t>(got));
    }
    return ParseCutList(text, path, settings);
}

}  // namespace orvanta::interchange
