#include "ReportTestSupport.h"

#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <memory>
#include <stdexcept>

#include "SceneDatabaseFixture.h"
#include "store/SceneTexts.h"

namespace orvanta::test {

namespace {
struct FinalizeStmt {
    void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using Stmt = std::unique_ptr<sqlite3_stmt, FinalizeStmt>;

Stmt Prepare(sqlite3* db, const char* sql) {
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &raw, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(db));
    return Stmt(raw);
}

void BindText(sqlite3_stmt* s, int index, const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    sqlite3_bind_text(s, index, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
}

void BindBlob(sqlite3_stmt* s, int index, const std::optional<QByteArray>& blob) {
    if (!blob) {
        sqlite3_bind_null(s, index);
    } else {
        sqlite3_bind_blob(s, index, blob->constData(), static_cast<int>(blob->size()),
                          SQLITE_TRANSIENT);
    }
}
}  // namespace

void MakeSceneDatabase(const QString& path, const std::vector<ClipRow>& rows) {
    QFile::remove(path);
    RawDb db(path);
    db.Exec(ScenesTable().Id("text"));
    Stmt insert = Prepare(
        db.get(), "insert into scenes values (?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?12,?13,?14,?15)");
    // One transaction: a few hundred clips are made in a moment, not synced one by one.
    db.Exec("begin");
    for (const ClipRow& row : rows) {
        sqlite3_reset(insert.get());
        BindText(insert.get(), 1, row.id);
        for (int column = 2; column <= 14; ++column)
            BindText(insert.get(), column, QStringLiteral("f%1-%2").arg(column).arg(row.id));
        BindBlob(insert.get(), 15, row.video);
        if (sqlite3_step(insert.get()) != SQLITE_DONE)
            throw std::runtime_error(sqlite3_errmsg(db.get()));
    }
    db.Exec("commit");
}

void RunStatement(const QString& path, const char* sql, const QString& text,
                  const std::optional<QByteArray>& blob) {
    RawDb db(path);
    Stmt s = Prepare(db.get(), sql);
    if (sqlite3_bind_parameter_count(s.get()) >= 1) BindText(s.get(), 1, text);
    if (sqlite3_bind_parameter_count(s.get()) >= 2) BindBlob(s.get(), 2, blob);
    if (sqlite3_step(s.get()) != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(db.get()));
}

std::vector<std::pair<QString, QByteArray>> ReadClips(const QString& path) {
    RawDb db(path);
    Stmt s = Prepare(db.get(), "select id, video from scenes");
    std::vector<std::pair<QString, QByteArray>> clips;
    while (sqlite3_step(s.get()) == SQLITE_ROW) {
        const auto* id = reinterpret_cast<const char*>(sqlite3_column_text(s.get(), 0));
        const auto* bytes = static_cast<const char*>(sqlite3_column_blob(s.get(), 1));
        clips.emplace_back(QString::fromUtf8(id ? id : ""),
                           QByteArray(bytes ? bytes : "", sqlite3_column_bytes(s.get(), 1)));
    }
    return clips;
}

void FillGrid(TestScenes& grid, SceneDatabase& database) {
    std::vector<SceneList::Texts> rows;
    for (const SceneFields& fields : test::SceneTexts(database, SortKey::Id)) {
        SceneList::Texts row;
        for (size_t i = 0; i < fields.size(); ++i) row[i] = fields[i];
        row[SceneField::Latitude].replace(QLatin1Char(','), QLatin1Char('.'));
        row[SceneField::Longitude].replace(QLatin1Char(','), QLatin1Char('.'));
        rows.push_back(row);
    }
    grid.SetDataRows(std::move(rows));
}

QByteArray ReadWhole(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + path.toStdString());
    return file.readAll();
}

QStringList FilesIn(const QString& folder) {
    QStringList names =
        QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    names.sort();
    return names;
}

QStringList SourceAddresses(const QByteArray& report) {
    static const QRegularExpression source(QStringLiteral("<source src='([^']*)'"));
    QStringList addresses;
    for (const auto& match : source.globalMatch(QString::fromUtf8(report))) {
        QString address = match.captured(1);
        address.replace(QStringLiteral("&lt;"), QStringLiteral("<"))
            .replace(QStringLiteral("&gt;"), QStringLiteral(">"))
            .replace(QStringLiteral("&quot;"), QStringLiteral("\""))
            .replace(QStringLiteral("&#39;"), QStringLiteral("'"))
            .replace(QStringLiteral("&amp;"), QStringLiteral("&"));
        addresses << address;
    }
    return addresses;
}

}  // namespace orvanta::test
