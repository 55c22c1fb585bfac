#include "scenes/ListColumns.h"

#include <QCoreApplication>

namespace orvanta {

namespace {

// In English; the header shows them through the translation (context orvanta::SceneGrid, as the
// catalogues have them).
constexpr std::array<const char*, kListColumns> kTitles = {
    QT_TRANSLATE_NOOP("orvanta::SceneGrid", "N"),
    QT_TRANSLATE_NOOP("orvanta::SceneGrid", "Id"),
    QT_TRANSLATE_NOOP("orvanta::SceneGrid", "Scene"),
    QT_TRANSLATE_NOOP("orvanta::SceneGrid", "Priority"),
    QT_TRANSLATE_NOOP("orvanta::SceneGrid", "Date"),
    QT_TRANSLATE_NOOP("orvanta::SceneGrid", "Time"),
    QT_TRANSLATE_NOOP("orvanta::SceneGrid", "Title"),
    QT_TRANSLATE_NOOP("orvanta::SceneGrid", "Location"),
    QT_TRANSLATE_NOOP("orvanta::SceneGrid", "Latitude"),
    QT_TRANSLATE_NOOP("orvanta::SceneGrid", "Longitude"),
    QT_TRANSLATE_NOOP("orvanta::SceneGrid", "Persons"),
    QT_TRANSLATE_NOOP("orvanta::SceneGrid", "Description"),
    QT_TRANSLATE_NOOP("orvanta::SceneGrid", "File"),
    QT_TRANSLATE_NOOP("orvanta::SceneGrid", "Position"),
    QT_TRANSLATE_NOOP("orvanta::SceneGrid", "Duration")};

constexpr std::array<int, kListColumns> kWidths = {30, 30, 100, 50,  70,  70, 120, 120,
                                                   80, 80, 120, 500, 200, 60, 60};

}  // namespace

QString ColumnTitle(ListColumn column) {
    return QCoreApplication::translate("orvanta::SceneGrid",
                                       kTitles[static_cast<size_t>(SectionOf(column))]);
}

int ColumnWidth(ListColumn column) { return kWidths[static_cast<size_t>(SectionOf(column))]; }

bool NumbersColumn(ListColumn column) {
    return column == ListColumn::N || column == ListColumn::Latitude ||
           column == ListColumn::Longitude || column == ListColumn::Position;
}

std::optional<SortKey> ColumnSortKey(ListColumn column) {
    switch (column) {
        case ListColumn::Id:
            return SortKey::Id;
        case ListColumn::Scene:
            return SortKey::Scene;
        case ListColumn::Priority:
            return SortKey::Priority;
        case ListColumn::Date:
            return SortKey::DateTime;
        case ListColumn::Time:
            return SortKey::Time;
        case ListColumn::Location:
            return SortKey::Location;
        case ListColumn::Persons:
            return SortKey::Persons;
        case ListColumn::File:
            return SortKey::FilePosition;
        case ListColumn::Duration:
            return SortKey::Duration;
        default:
            return std::nullopt;
    }
}

ListColumn SortKeyColumn(SortKey key) {
    for (int section = 0; section < kListColumns; ++section) {
        if (ColumnSortKey(ColumnAt(section)) == key) return ColumnAt(section);
    }
    return ListColumn::Id;
}

}  // namespace orvanta
