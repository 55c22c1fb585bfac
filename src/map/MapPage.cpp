#include "map/MapPage.h"

#include <QCoreApplication>
#include <QFile>
#include <QUrl>
#include <array>
#include <charconv>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "map/MapNumbers.h"
#include "text/TextRoutines.h"

// The resources are compiled into a static library; nothing else would pull them into the program.
static void InitMapResources() {
    static std::once_flag once;
    std::call_once(once, [] { Q_INIT_RESOURCE(MapPage); });
}

namespace orvanta {

namespace {

QByteArray ResourceBytes(const QString& name) {
    InitMapResources();
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly))
        throw std::logic_error("map page resource missing: " + name.toStdString());
    return file.readAll();
}

enum class Slot { None, Latitude, Longitude, Zoom, Info, Markers, MapType, ServiceKey };

struct Placeholder {
    QLatin1StringView word;
    Slot slot;
};
constexpr std::array<Placeholder, 6> kPlaceholders = {{
    {QLatin1StringView("[LATITUDE]"), Slot::Latitude},
    {QLatin1StringView("[LONGITUDE]"), Slot::Longitude},
    {QLatin1StringView("[ZOOM]"), Slot::Zoom},
    {QLatin1StringView("[INFO]"), Slot::Info},
    {QLatin1StringView("[MARKERS]"), Slot::Markers},
    {QLatin1StringView("[MAP_TYPE]"), Slot::MapType},
}};

// The key goes right after this in the script address that loads the map service.
constexpr QLatin1StringView kKeyParameter("/maps/api/js?key=");

// A template cut once into literal text and the places to fill, so that a page is made in one
// pass and nothing put in for one placeholder is ever searched for another.
struct Piece {
    std::string literal;     // UTF-8
    Slot slot = Slot::None;  // filled after the literal
};
using Pieces = std::vector<Piece>;

Pieces CutTemplate(const QString& text) {
    Pieces pieces;
    const qsizetype keyAt = text.indexOf(kKeyParameter);
    const qsizetype keyEnd = keyAt < 0 ? -1 : keyAt + kKeyParameter.size();
    qsizetype from = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        Slot slot = Slot::None;
        qsizetype length = 0;
        if (i == keyEnd) {
            slot = Slot::ServiceKey;
        } else if (i < text.size() && text[i] == QLatin1Char('[')) {
            for (const auto& p : kPlaceholders) {
                if (QStringView(text).mid(i).startsWith(p.word)) {
                    slot = p.slot;
                    length = p.word.size();
                    break;
                }
            }
        }
        if (slot == Slot::None) continue;
        pieces.push_back({text.mid(from, i - from).toStdString(), slot});
        from = i + length;
        if (length > 0) i = from - 1;
    }
    pieces.push_back({text.mid(from).toStdString(), Slot::None});
    return pieces;
}

const Pieces& MapTemplatePieces() {
    static const Pieces pieces = CutTemplate(MapTemplateText());
    return pieces;
}

const Pieces& KeylessTemplatePieces() {
    static const Pieces pieces = CutTemplate(KeylessTemplateText());
    return pieces;
}

void AppendText(std::string& page, QStringView text) {
    const QByteArray utf8 = text.toUtf8();
    page.append(utf8.constData(), static_cast<size_t>(utf8.size()));
}

void AppendLatin1(std::string& page, QLatin1StringView text) {
    page.append(text.data(), static_cast<size_t>(text.size()));
}

// A text as an apostrophe-delimited script string. Most titles are plain ASCII with nothing to
// escape; they are copied straight in, the rest go through EscapeQuotes and the UTF-8 encoder.
void AppendQuoted(std::string& page, const QString& text) {
    page += '\'';
    bool plain = true;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u >= 0x80 || u == '\\' || u == '\r' || u == '\n' || u == '\'' || u == '"' || u == '<') {
            plain = false;
            break;
        }
    }
    if (plain) {
        const size_t at = page.size();
        page.resize(at + static_cast<size_t>(text.size()));
        char* out = page.data() + at;
        for (const QChar c : text) *out++ = static_cast<char>(c.unicode());
    } else {
        AppendText(page, EscapeQuotes(text));
    }
    page += '\'';
}

// The same from a cell's UTF-8 bytes: a plain ASCII title is copied without making its text.
void AppendQuoted(std::string& page, std::string_view utf8) {
    for (const char c : utf8) {
        if (static_cast<unsigned char>(c) >= 0x80 || c == '\\' || c == '\r' || c == '\n' ||
            c == '\'' || c == '"' || c == '<') {
            AppendQuoted(page, QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())));
            return;
        }
    }
    page += '\'';
    page.append(utf8);
    page += '\'';
}

void AppendInteger(std::string& page, int n) {
    char text[16];
    const auto result = std::to_chars(text, text + sizeof text, n);
    page.append(text, static_cast<size_t>(result.ptr - text));
}

QString ScriptValue(const QString& text) { return EscapeQuotes(EscapeHtml(text)); }

// Percent-encoding leaves only unreserved characters and %XX, which need nothing more to stand
// in the query of a quoted src attribute.
QString UrlQueryValue(const QString& text) {
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

}  // namespace

QString MapTypeWord(MapType type) {
    switch (type) {
        case MapType::Roadmap:
            return QStringLiteral("ROADMAP");
        case MapType::Satellite:
            return QStringLiteral("SATELLITE");
        case MapType::Hybrid:
            return QStringLiteral("HYBRID");
        case MapType::Terrain:
            return QStringLiteral("TERRAIN");
    }
    return QStringLiteral("ROADMAP");
}

QString MapTemplateText() {
    static const QString text =
        QString::fromUtf8(ResourceBytes(QStringLiteral(":/map/MapTemplate.html")));
    return text;
}

QString KeylessTemplateText() {
    static const QString text =
        QString::fromUtf8(ResourceBytes(QStringLiteral(":/map/LeafletTemplate.html")));
    return text;
}

QByteArray EmptyPageBytes() {
    static const QByteArray bytes = ResourceBytes(QStringLiteral(":/map/EmptyPage.html"));
    return bytes;
}

QString InfoTable(const SceneList& list, size_t row) {
    auto cell = [&](SceneField field) { return ScriptValue(list.Text(field, row)); };
    // The captions in the user's language go through the same escaping as the cells.
    const auto caption = [](const char* text) {
        return ScriptValue(QCoreApplication::translate("orvanta::MapPage", text));
    };
    QString info = QStringLiteral("<table border=0><tr><td><b>") +
                   caption(QT_TRANSLATE_NOOP("orvanta::MapPage", "Title")) +
                   QStringLiteral("</b><td><td>");
    info += cell(SceneField::Title);
    info += QStringLiteral("</td></tr><tr><td><b>") +
            caption(QT_TRANSLATE_NOOP("orvanta::MapPage", "Date, time")) +
            QStringLiteral("</b><td><td> ");
    info += ScriptValue(list.Text(SceneField::Date, row) + QLatin1Char(' ') +
                        list.Text(SceneField::Time, row));
    info += QStringLiteral("</td></tr><tr><td><b>") +
            caption(QT_TRANSLATE_NOOP("orvanta::MapPage", "Scene type")) +
            QStringLiteral("</b><td><td> ");
    info += cell(SceneField::Scene);
    info += QStringLiteral("</td></tr><tr><td><b>") +
            caption(QT_TRANSLATE_NOOP("orvanta::MapPage", "Location")) +
            QStringLiteral("</b><td><td> ");
    info += cell(SceneField::Location);
    info += QStringLiteral("</td></tr><tr><td><b>") +
            caption(QT_TRANSLATE_NOOP("orvanta::MapPage", "Persons")) +
            QStringLiteral("</b><td><td> ");
    info += cell(SceneField::Persons);
    info += QStringLiteral("</td></tr></table>");
    return info;
}

QString UnlocatedNote(const SceneList& list, size_t row) {
    return ScriptValue(
        QCoreApplication::translate("orvanta::MapPage",
                                    "Scene %1 has no location: right-click the map and "
                                    "choose Set location to place it.")
            .arg(list.Text(SceneField::Id, row)));
}

namespace {

std::optional<size_t> FirstLocatedRow(const SceneList& list) {
    for (size_t row = 0; row < list.Size(); ++row) {
        if (IsLocated(ReadNumber(list.Bytes(SceneField::Latitude, row)),
                      ReadNumber(list.Bytes(SceneField::Longitude, row))))
            return row;
    }
    return std::nullopt;
}

// One statement a located scene, each ending in a single LF; Google markers are numbered 1, 2, ...
// without gaps, Leaflet markers go through the page's marker() function into the cluster group.
void AppendMarkers(std::string& page, const SceneList& list, bool keyless) {
    int k = 0;
    for (size_t row = 0; row < list.Size(); ++row) {
        const double latitude = ReadNumber(list.Bytes(SceneField::Latitude, row));
        const double longitude = ReadNumber(list.Bytes(SceneField::Longitude, row));
        if (!IsLocated(latitude, longitude)) continue;
        const std::string_view title = list.Bytes(SceneField::Title, row);
        if (keyless) {
            page += "marker(";
            AppendLatin1(page, ShortestText(latitude).View());
            page += ',';
            AppendLatin1(page, ShortestText(longitude).View());
            page += ',';
            AppendQuoted(page, title);
            page += ");\n";
        } else {
            page += "var marker";
            AppendInteger(page, ++k);
            page += " = new google.maps.Marker({ position: {lat: ";
            AppendLatin1(page, ShortestText(latitude).View());
            page += ", lng: ";
            AppendLatin1(page, ShortestText(longitude).View());
            page += "},map: map,title: ";
            AppendQuoted(page, title);
            page += "});\n";
        }
    }
}

}  // namespace

const std::string& MapPageBuilder::Build(const SceneList& list, size_t selected,
                                         const MapPageOptions& options) {
    page_.clear();  // keeps the capacity
    double latitude = ReadNumber(list.Bytes(SceneField::Latitude, selected));
    double longitude = ReadNumber(list.Bytes(SceneField::Longitude, selected));
    const bool selectedLocated = IsLocated(latitude, longitude);
    if (!selectedLocated) {
        // A scene without a place still shows the others, so that a right-click can place it
        // among them: the map opens on the first located scene. With none, there is no map.
        const std::optional<size_t> first = FirstLocatedRow(list);
        if (!first) {
            const QByteArray empty = EmptyPageBytes();
            page_.assign(empty.constData(), static_cast<size_t>(empty.size()));
            return page_;
        }
        latitude = ReadNumber(list.Bytes(SceneField::Latitude, *first));
        longitude = ReadNumber(list.Bytes(SceneField::Longitude, *first));
    }

    const bool keyless = options.serviceKey.isEmpty();
    const Pieces& pieces = keyless ? KeylessTemplatePieces() : MapTemplatePieces();
    page_ = "\xEF\xBB\xBF";
    for (const Piece& piece : pieces) {
        page_ += piece.literal;
        switch (piece.slot) {
            case Slot::None:
                break;
            case Slot::Latitude:
                AppendLatin1(page_, PrintfGeneral(latitude).View());
                break;
            case Slot::Longitude:
                AppendLatin1(page_, PrintfGeneral(longitude).View());
                break;
            case Slot::Zoom:
                AppendText(page_, IntegerText(options.zoom));
                break;
            case Slot::Info:
                AppendText(page_, selectedLocated ? InfoTable(list, selected)
                                                  : UnlocatedNote(list, selected));
                break;
            case Slot::Markers:
                AppendMarkers(page_, list, keyless);
                break;
            case Slot::MapType:
                AppendText(page_, MapTypeWord(options.type));
                break;
            case Slot::ServiceKey:
                AppendText(page_, UrlQueryValue(options.serviceKey));
                break;
        }
    }
    return page_;
}

QByteArray BuildMapPage(const SceneList& list, size_t selected, const MapPageOptions& options) {
    MapPageBuilder builder;
    return QByteArray::fromStdString(builder.Build(list, selected, options));
}

}  // namespace orvanta
