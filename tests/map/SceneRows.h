#pragma once
// Small scenes lists for the map tests.
#include <ostream>
#include <vector>

#include "store/SceneList.h"

// Readable QStrings in test failure messages.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace orvanta::test {

struct Scene {
    QString title;
    QString latitude;
    QString longitude;
    QString location = QStringLiteral("Place");
    QString scene = QStringLiteral("Outdoor");
    QString date = QStringLiteral("2023-05-01");
    QString time = QStringLiteral("12:30");
    QString persons = QStringLiteral("Ann, Bob");
};

inline SceneList::Texts RowOf(const Scene& s, int n) {
    SceneList::Texts row;
    row[SceneField::Id] = QString::number(100 + n);
    row[SceneField::Scene] = s.scene;
    row[SceneField::Date] = s.date;
    row[SceneField::Time] = s.time;
    row[SceneField::Title] = s.title;
    row[SceneField::Location] = s.location;
    row[SceneField::Latitude] = s.latitude;
    row[SceneField::Longitude] = s.longitude;
    row[SceneField::Persons] = s.persons;
    return row;
}

// A small scenes list snapshot and the scene a test makes the active one, by its place in the
// list (from 1, as the list numbers it; 0: none).
struct TestList {
    SceneListSnapshot list = std::make_shared<const SceneList>();
    int current = 1;

    void SetCurrentRow(int n) { current = n; }
    // The active scene's row in the snapshot (outside it: none).
    size_t Selected() const {
        return current >= 1 ? static_cast<size_t>(current - 1) : list->Size();
    }
    SceneKey CurrentKey() const { return current >= 1 ? list->Key(Selected()) : SceneKey(); }
};

// Fills the list with the scenes (ids 101, 102, ...) and makes `current` (from 1) the active one.
inline void Fill(TestList& grid, const std::vector<Scene>& scenes, int current = 1) {
    std::vector<SceneList::Texts> rows;
    for (size_t i = 0; i < scenes.size(); ++i)
        rows.push_back(RowOf(scenes[i], static_cast<int>(i) + 1));
    grid.list = std::make_shared<const SceneList>(SceneList::FromTexts(rows));
    grid.current = current;
}

}  // namespace orvanta::test
