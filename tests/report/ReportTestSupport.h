#pragma once
// Helpers shared by the report tests: small scene databases made on the spot, the scenes list
// snapshot read from a database, and reading back what an export wrote.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>
#include <vector>

#include "store/SceneDatabase.h"
#include "store/SceneList.h"

namespace orvanta::test {

struct ClipRow {
    QString id;
    std::optional<QByteArray> video;  // nullopt = NULL
};

// A database with the table `scenes` (id as text) whose rows carry these ids and clips; the other
// fields are filled with "f<column>-<id>".
void MakeSceneDatabase(const QString& path, const std::vector<ClipRow>& rows);
// Runs one statement with a text and an optional blob parameter bound as ?1 and ?2.
void RunStatement(const QString& path, const char* sql, const QString& text = {},
                  const std::optional<QByteArray>& blob = std::nullopt);
// Every (id, video) of the table as SQLite gives them, in its own order.
std::vector<std::pair<QString, QByteArray>> ReadClips(const QString& path);

// The scenes a report is made from, as a test sets them: a snapshot of rows (by field) in the
// list's order. Rows are counted from 1 here, as the list numbers them.
class TestScenes {
  public:
    void SetDataRows(const std::vector<SceneList::Texts>& rows,
                     const std::vector<std::optional<std::int64_t>>& rowids = {}) {
        scenes_ = {std::make_shared<const SceneList>(SceneList::FromTexts(rows, rowids)), {}};
    }
    int Rows() const { return static_cast<int>(scenes_.Size()); }
    QString Cell(SceneField field, int row) const {
        return scenes_.list->Text(field, static_cast<size_t>(row - 1));
    }
    operator const OrderedScenes&() const { return scenes_; }  // NOLINT: as the list hands it over

  private:
    OrderedScenes scenes_{std::make_shared<const SceneList>(), {}};
};

// The scenes as the list reads them, commas of the coordinates turned into points.
void FillGrid(TestScenes& grid, SceneDatabase& database);

QByteArray ReadWhole(const QString& path);
// The file names inside a folder, sorted.
QStringList FilesIn(const QString& folder);
// The src values of the report's <source> elements, with the HTML escapes undone.
QStringList SourceAddresses(const QByteArray& report);

}  // namespace orvanta::test
