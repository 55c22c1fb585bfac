#pragma once
// The scene database a test builds for itself: the table `scenes` as a case declares it, and a
// connection of the test's own beside the program's, for the set-up and the independent read-back.
#include <sqlite3.h>

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace orvanta::test {

// The table `scenes` with the program's fifteen columns in its order, declared as the sample
// databases declare them unless a case says otherwise; an odd table (a column missing, no rowid,
// a column of another tool) is spelt out by the case that builds it.
class ScenesTable {
  public:
    enum class Types {
        Text,     // as the sample databases: texts, coordinates without a type, the clip a blob
        Numbers,  // as a tool that stores numbers: priority integer; coordinates and times real
        None,     // nothing typed but the id: what is stored is what the writer chose
    };
    explicit ScenesTable(Types types = Types::Text);

    // The id's declaration: "integer primary key" (the rowid) unless set.
    ScenesTable& Id(const std::string& declaration);
    // Declares a column anew where it is, or adds it after the others.
    ScenesTable& Column(const std::string& name, const std::string& declaration);
    ScenesTable& Without(std::initializer_list<std::string> names);
    ScenesTable& Only(std::initializer_list<std::string> names);
    ScenesTable& WithoutRowid();

    std::string Sql() const;

  private:
    std::vector<std::pair<std::string, std::string>> columns_;  // name, declaration
    bool withoutRowid_ = false;
};

// SQL as a case writes it: a literal, a std::string, a QString or a table to create.
class SqlText {
  public:
    SqlText(const char* text) : text_(text) {}                   // NOLINT: as written
    SqlText(std::string text) : text_(std::move(text)) {}        // NOLINT
    SqlText(const QString& text) : text_(text.toStdString()) {}  // NOLINT
    SqlText(const ScenesTable& table) : text_(table.Sql()) {}    // NOLINT
    const char* c_str() const { return text_.c_str(); }
    const std::string& str() const { return text_; }

  private:
    std::string text_;
};

// A connection of its own to a database file (made when missing unless `create` is false): what
// another program would do to the file, and what is really stored there.
class RawDb {
  public:
    explicit RawDb(const QString& path, bool create = true);

    void Exec(const SqlText& sql);            // fails the test with SQLite's message
    std::string TryExec(const SqlText& sql);  // SQLite's message, "" when it ran
    std::string Text(const SqlText& sql);     // first column of the first row ("" for NULL)
    // The first column of the first row as its bytes; `param`, when given, is bound as ?1.
    QByteArray Blob(const SqlText& sql, const QString& param = {});
    // Every row, its columns as texts joined by "|" (NULL as "NULL"); one "error: ..." row when
    // the statement cannot be prepared.
    QStringList Rows(const SqlText& sql);
    sqlite3* get() const { return db_.get(); }

  private:
    struct Close {
        void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
    };
    std::unique_ptr<sqlite3, Close> db_;
};

// One statement on a database file through a connection of its own, for a case that does one.
void Exec(const QString& path, const SqlText& sql);
QByteArray Query(const QString& path, const SqlText& sql);  // RawDb::Blob

}  // namespace orvanta::test
