// The scene database on small SQLite files made here: the list in every sort order, the texts of
// the fields, saving and deleting, and clips of rows that incremental blob I/O cannot reach.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <algorithm>
#include <bit>
#include <random>
#include <regex>
#include <variant>

#include "store/SceneDatabase.h"
#include "store/SceneTexts.h"
#include "store/StoreTestSupport.h"

namespace orvanta {
namespace {

using test::ById;
using test::RawDb;
using test::ScenesTable;
using test::SqlText;

class SceneDatabaseTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        path_ = dir_.filePath("scenes.db");
        RawDb raw(path_);
        raw.Exec(test::ScenesTable());
    }
    QStringList Ids(const std::vector<SceneFields>& rows) {
        QStringList ids;
        for (const auto& r : rows) ids << r[0];
        return ids;
    }

    QTemporaryDir dir_;
    QString path_;
};

TEST_F(SceneDatabaseTest, EachSortKeyOrdersTheRowsAsItsColumnsCompare) {
    {
        RawDb raw(path_);
        // Texts compare bytewise (capitals before small letters, "Å" after "z") but for numbers:
        // a text that reads as one compares as the number ("2" before "10"); NULL comes first;
        // equal dates and files are ordered by the second key.
        raw.Exec(
            "insert into scenes (id, scene, priority, date, time, location, persons, file, "
            "position, duration) values"
            "(1, 'street',    '2',  '2024-03-01', '10:00:00', 'Berlin',    'Anna',       "
            "'/v/b.ogv', '12.5',  '4.0'),"
            "(2, 'Crowd',     '10', '2024-01-15', '09:30:00', 'berlin',    'ben',        "
            "'/v/a.ogv', '100.0', '10.5'),"
            "(3, 'interview', '1',  '2024-03-01', '08:15:00', 'Ålesund',   '',           "
            "'/v/b.ogv', '9.0',   '2.5'),"
            "(4, 'detail',    '9',  NULL,         '23:59:00', 'Zürich',    'Zoe',        "
            "'/v/a.ogv', '20.0',  '4.5'),"
            "(5, 'event',     '3',  '2023-12-31', NULL,       'Amsterdam', NULL,         "
            "'/v/c.ogv', '0.5',   '30'),"
            "(6, 'landscape', '5',  '2024-03-01', '12:00:00', '',          'Anna & Ben', "
            "'/v/a.ogv', '3.25',  '1.5')");
    }
    struct Case {
        SortKey key;
        const char* text;
        QStringList ids;
    };
    const Case cases[] = {
        {SortKey::Id, "id", {"1", "2", "3", "4", "5", "6"}},
        {SortKey::Scene, "scene", {"2", "4", "5", "3", "6", "1"}},
        {SortKey::Priority, "priority", {"3", "1", "5", "6", "4", "2"}},
        {SortKey::DateTime, "date,time", {"4", "5", "2", "3", "1", "6"}},
        {SortKey::Time, "time", {"5", "3", "2", "1", "6", "4"}},
        {SortKey::Location, "location", {"6", "5", "1", "4", "2", "3"}},
        {SortKey::Persons, "persons", {"5", "3", "1", "6", "4", "2"}},
        {SortKey::FilePosition, "file,position", {"6", "4", "2", "3", "1", "5"}},
        {SortKey::Duration, "duration", {"6", "3", "1", "4", "2", "5"}},
    };
    auto db = SceneDatabase::Open(path_);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_STREQ(SortKeyText(c.key), c.text);
        EXPECT_EQ(Ids(test::SceneTexts(*db, c.key)), c.ids);
    }
}

TEST_F(SceneDatabaseTest, FieldsReadAsTextsWithNumbersInTheirStoredForm) {
    {
        RawDb raw(path_);
        raw.Exec(
            "insert into scenes values (7, 'street', 3, '2024-05-01', '12:00:00', 'It''s "
            "\"here\"', "
            "'Café <b>&</b>', 55.75, -3.0, NULL, 'line one\r\nline two\ttab \\ backslash', "
            "'/v/a.ogv', "
            "'12.5', '4.0', NULL)");
        raw.Exec("insert into scenes (id, latitude, longitude) values (8, '52,52', 1e-05)");
    }
    auto db = SceneDatabase::Open(path_);
    const auto rows = test::SceneTexts(*db, SortKey::Id);
    ASSERT_EQ(rows.size(), 2u);
    const SceneFields expected = {"7",
                                  "street",
                                  "3",
                                  "2024-05-01",
                                  "12:00:00",
                                  "It's \"here\"",
                                  "Café <b>&</b>",
                                  "55.75",
                                  "-3.0",
                                  "",
                                  "line one\r\nline two\ttab \\ backslash",
                                  "/v/a.ogv",
                                  "12.5",
                                  "4.0"};
    EXPECT_EQ(rows[0], expected);
    EXPECT_EQ(rows[1][7],
              "52,52");  // a text keeps its comma; the list window turns it into a point
    EXPECT_EQ(rows[1][8], "1.0e-05");
    EXPECT_EQ(rows[1][1], "");
}

TEST(RealTextTest, MatchesSQLitesOwnTextWhereThatIsExactAndRoundTripsEverywhere) {
    RawDb raw(":memory:");
    for (const char* literal :
         {"55.75", "-33.8688", "151.2093", "52.520008", "0.5", "-3.0", "1.0e-05", "0.0001",
          "1.0e+20", "123456789012345.0", "1.5e+15", "0.0"}) {
        SCOPED_TRACE(literal);
        const double value = std::stod(literal);
        EXPECT_EQ(RealText(value).toStdString(),
                  raw.Text(std::string("select cast(") + literal + " as text)"));
    }
    // Where SQLite's fifteen digits lose the value, the text still reads back exactly.
    std::mt19937_64 random(11);
    for (double value : {0.1 + 0.2, 1.0 / 3.0, 2.0 / 3.0 * 1e300, 5e-324}) {
        const QString text = RealText(value);
        EXPECT_EQ(text.toDouble(), value) << text.toStdString();
        EXPECT_TRUE(text.contains('.')) << text.toStdString();
    }
    for (int i = 0; i < 1000; ++i) {
        const double value = std::bit_cast<double>(random() & 0x7fefffffffffffffULL);
        EXPECT_EQ(RealText(value).toDouble(), value);
    }
}

TEST_F(SceneDatabaseTest, SaveStoresTheThirteenTextsOfOneRowAndItsUndoRestoresThem) {
    RawDb raw(path_);
    raw.Exec(
        "insert into scenes (id, scene, latitude) values (11, 'a', 1.5), (12, 'b', 2.5), (13, 'c', "
        "3.5)");
    const QByteArray before = raw.Blob("select quote(latitude) || quote(title) from scenes");
    auto db = SceneDatabase::Open(path_);
    const std::vector<FieldEdit> edits = {{SceneField::Scene, "scène"},
                                          {SceneField::Priority, "4"},
                                          {SceneField::Date, "2024-02-29"},
                                          {SceneField::Time, "23:59:59"},
                                          {SceneField::Title, "O'Brien \"the\" <b>"},
                                          {SceneField::Location, "Null Island"},
                                          {SceneField::Latitude, "0"},
                                          {SceneField::Longitude, "12,5"},
                                          {SceneField::Persons, "D'Arcy & Eve"},
                                          {SceneField::File, "C:\\clips\\a b.ogv"},
                                          {SceneField::Position, "12.0"},
                                          {SceneField::Duration, "3.5"},
                                          {SceneField::Description, "first\r\nsecond 'x' \\z"}};
    // The id text "12" finds the integer 12 through the column's affinity.
    const SaveResult saved = db->SaveScene(ById("12"), edits);
    ASSERT_TRUE(saved.found);
    ASSERT_EQ(saved.changes.size(), 13u);
    EXPECT_EQ(raw.Text("select scene || '|' || priority || '|' || date || '|' || time || '|' || "
                       "title || '|' || location || '|' || latitude || '|' || longitude || '|' || "
                       "persons || '|' || file || '|' || position || '|' || duration || '|' || "
                       "description from scenes where id = 12"),
              "scène|4|2024-02-29|23:59:59|O'Brien \"the\" <b>|Null Island|0.0|12.5|D'Arcy & "
              "Eve|C:\\clips\\a b.ogv|12.0|3.5|first\r\nsecond 'x' \\z");
    // "0" over a REAL is the number 0.0; "12,5" in longitude the number 12.5.
    EXPECT_EQ(raw.Text("select typeof(latitude) || typeof(longitude) from scenes where id = 12"),
              "realreal");
    EXPECT_EQ(
        raw.Text("select group_concat(id || scene || latitude, ',') from scenes where id <> 12"),
        "11a1.5,13c3.5");

    // What the save returns is enough to write every field back in its storage class.
    std::vector<std::pair<SceneField, StoredValue>> undo;
    for (const FieldChange& change : saved.changes) undo.emplace_back(change.field, change.before);
    EXPECT_EQ(db->WriteStoredValues(ById("12"), undo), 1);
    EXPECT_TRUE(raw.Blob("select quote(latitude) || quote(title) from scenes") == before);
    EXPECT_EQ(raw.Text("select typeof(latitude) || typeof(scene) from scenes where id = 12"),
              "realtext");

    EXPECT_FALSE(db->SaveScene(ById("99"), edits).found);
    EXPECT_EQ(raw.Text("select count(*) from scenes where scene = 'scène'"), "0");
    EXPECT_EQ(db->DeleteScene(ById("12")), 1);
    EXPECT_EQ(raw.Text("select group_concat(id, ',') from scenes"), "11,13");
    EXPECT_EQ(db->DeleteScene(ById("12")), 0);
    EXPECT_EQ(raw.Text("select count(*) from scenes"), "2");
}

// A value as the sort test stores it, and the place the list must give it, worked out here on
// its own: NULL first, then numbers (integers, reals and texts that read as numbers) by value,
// then texts with their runs of digits compared as numbers.
struct Literal {
    std::variant<std::monostate, std::int64_t, double, std::string> value;
    std::string Sql() const {
        if (std::holds_alternative<std::monostate>(value)) return "NULL";
        if (const auto* i = std::get_if<std::int64_t>(&value)) return std::to_string(*i);
        if (const auto* r = std::get_if<double>(&value)) return std::to_string(*r);
        return "'" + std::get<std::string>(value) + "'";
    }
};

struct OracleKey {
    int rank = 0;
    double number = 0;
    std::string padded;  // every run of digits padded to 20 with zeros: then bytes compare
    std::string text;
};

OracleKey KeyOf(const Literal& literal) {
    OracleKey key;
    if (std::holds_alternative<std::monostate>(literal.value)) return key;
    if (const auto* i = std::get_if<std::int64_t>(&literal.value)) {
        key.rank = 1;
        key.number = static_cast<double>(*i);
        return key;
    }
    if (const auto* r = std::get_if<double>(&literal.value)) {
        key.rank = 1;
        key.number = *r;
        return key;
    }
    std::string text = std::get<std::string>(literal.value);
    static const std::regex number("-?[0-9]+([.,][0-9]+)?");
    if (std::regex_match(text, number)) {
        std::replace(text.begin(), text.end(), ',', '.');
        key.rank = 1;
        key.number = std::stod(text);
        return key;
    }
    key.rank = 2;
    key.text = text;
    static const std::regex piece("[0-9]+|[^0-9]+");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), piece);
         it != std::sregex_iterator(); ++it) {
        std::string p = it->str();
        if (std::isdigit(static_cast<unsigned char>(p[0]))) {
            p.erase(0, std::min(p.find_first_not_of('0'), p.size()));
            p.insert(0, 20 - p.size(), '0');
        }
        key.padded += p;
    }
    return key;
}

bool OracleLess(const OracleKey& a, const OracleKey& b) {
    if (a.rank != b.rank) return a.rank < b.rank;
    if (a.rank == 1) return a.number < b.number;
    if (a.padded != b.padded) return a.padded < b.padded;
    return a.text < b.text;
}

TEST_F(SceneDatabaseTest, EveryOrderComparesNumbersAsNumbersWhateverTheirStorageClass) {
    // Columns without a declared type keep each value's storage class: text, integer, real, NULL.
    const QString path = dir_.filePath("classes.db");
    using L = Literal;
    using S = std::string;
    using I = std::int64_t;
    // id, scene, priority, date, time, location, persons, file, position, duration; every order's
    // columns together differ from row to row, so that each order has one right answer.
    const std::vector<std::array<Literal, 10>> rows = {
        {L{I{1}}, L{S("scene 10")}, L{S("10")}, L{S("2024-03-01")}, L{S("10:00:00")},
         L{S("Berlin")}, L{S("Anna")}, L{S("/v/a.ogv")}, L{S("11.240")}, L{S("4.0")}},
        {L{I{8}}, L{S("scene 2")}, L{I{2}}, L{S("2024-03-01")}, L{S("09:30:00")}, L{S("berlin")},
         L{S("ben")}, L{S("/v/a.ogv")}, L{S("3.080")}, L{10.5}},
        {L{I{9}}, L{S("Scene 3")}, L{S("3")}, L{S("2024-01-15")}, L{S("23:59:00")}, L{S("Zürich")},
         L{}, L{S("/v/b.ogv")}, L{I{7}}, L{S("2.5")}},
        {L{I{10}}, L{}, L{}, L{}, L{}, L{}, L{S("Zoe")}, L{S("/v/b.ogv")}, L{2.75}, L{I{30}}},
        {L{I{11}}, L{S("scene 2b")}, L{1.5}, L{S("2023-12-31")}, L{S("08:15:00")},
         L{S("Amsterdam 2")}, L{S("Anna 10")}, L{}, L{}, L{}},
        {L{I{2}}, L{S("12")}, L{S("high")}, L{S("2024-03-01")}, L{S("12:00:00")},
         L{S("Amsterdam 10")}, L{S("Anna 9")}, L{S("/v/a.ogv")}, L{S("100")}, L{S("1,5")}},
        {L{I{12}}, L{S("scene 02x")}, L{S("")}, L{S("2024-01-15")}, L{S("07:00:00")}, L{S("")},
         L{S("")}, L{S("/v/a10.ogv")}, L{S("n/a")}, L{S("")}},
        {L{I{3}}, L{S("")}, L{S("-1")}, L{S("2023-12-31")}, L{S("06:00:00")}, L{S("Oslo")},
         L{S("Åse")}, L{S("/v/b.ogv")}, L{S("0,5")}, L{S("x")}},
    };
    {
        RawDb raw(path);
        raw.Exec(ScenesTable(ScenesTable::Types::None));
        for (const auto& row : rows) {
            std::string values;
            for (const Literal& l : row) values += (values.empty() ? "" : ",") + l.Sql();
            raw.Exec(
                "insert into scenes (id, scene, priority, date, time, location, persons, file, "
                "position, duration) values (" +
                values + ")");
        }
        ASSERT_EQ(raw.Text("select group_concat(typeof(position), ',') from scenes order by id"),
                  "text,text,text,text,integer,real,null,text");
    }
    struct Case {
        SortKey key;
        std::vector<int> columns;  // indexes into a row above
    };
    const Case cases[] = {
        {SortKey::Id, {0}},       {SortKey::Scene, {1}},
        {SortKey::Priority, {2}}, {SortKey::DateTime, {3, 4}},
        {SortKey::Time, {4}},     {SortKey::Location, {5}},
        {SortKey::Persons, {6}},  {SortKey::FilePosition, {7, 8}},
        {SortKey::Duration, {9}},
    };
    auto db = SceneDatabase::Open(path);
    for (const Case& c : cases) {
        SCOPED_TRACE(SortKeyText(c.key));
        std::vector<size_t> expected(rows.size());
        for (size_t i = 0; i < rows.size(); ++i) expected[i] = i;
        std::sort(expected.begin(), expected.end(), [&](size_t a, size_t b) {
            for (int column : c.columns) {
                const OracleKey ka = KeyOf(rows[a][static_cast<size_t>(column)]);
                const OracleKey kb = KeyOf(rows[b][static_cast<size_t>(column)]);
                if (OracleLess(ka, kb)) return true;
                if (OracleLess(kb, ka)) return false;
            }
            ADD_FAILURE() << "rows " << a << " and " << b << " tie";
            return false;
        });
        QStringList expectedIds;
        for (size_t i : expected) expectedIds << QString::number(std::get<I>(rows[i][0].value));
        EXPECT_EQ(Ids(test::SceneTexts(*db, c.key)), expectedIds);
    }
    // Spelt out for one order: positions as recorded ("3.080" before "11.240"), not as texts.
    EXPECT_EQ(Ids(test::SceneTexts(*db, SortKey::FilePosition)),
              QStringList({"11", "8", "1", "2", "12", "3", "10", "9"}));
}

TEST(ValueForTextTest, ATextKeepsItsFieldsStorageClassWhereItReadsBackTheSame) {
    const auto value = [](StoredValue::Type type, std::int64_t i, double r, std::string bytes) {
        StoredValue v;
        v.type = type;
        v.integer = i;
        v.real = r;
        v.bytes = bytes;
        return v;
    };
    using T = StoredValue::Type;
    const StoredValue integer = value(T::Integer, 3, 0, {});
    const StoredValue real = value(T::Real, 0, 55.75, {});
    const StoredValue blob = value(T::Blob, 0, 0, "x");
    const StoredValue null;
    struct Case {
        const char* name;
        StoredValue before;
        QString text;
        StoredValue after;
    };
    const Case cases[] = {
        {"integer", integer, "-42", value(T::Integer, -42, 0, {})},
        {"integer with a plus", integer, "+42", value(T::Text, 0, 0, "+42")},
        {"integer with a leading zero", integer, "042", value(T::Text, 0, 0, "042")},
        {"integer over a fraction", integer, "4.5", value(T::Real, 0, 4.5, {})},
        {"integer over a word", integer, "four", value(T::Text, 0, 0, "four")},
        {"real", real, "55.8", value(T::Real, 0, 55.8, {})},
        {"real written as an integer stays real", real, "56", value(T::Real, 0, 56, {})},
        {"real with a comma", real, "55,8", value(T::Real, 0, 55.8, {})},
        {"real with an exponent", real, "1e3", value(T::Text, 0, 0, "1e3")},
        {"real over two points", real, "1.2.3", value(T::Text, 0, 0, "1.2.3")},
        {"blob", blob, "Tïtle", value(T::Blob, 0, 0, "T\xc3\xaftle")},
        {"null left empty", null, "", null},
        {"null typed over", null, "7", value(T::Text, 0, 0, "7")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(SceneDatabase::ValueForText(c.before, c.text) == c.after);
    }
}

TEST_F(SceneDatabaseTest, ATypedNumberIsStoredAsANumberWhereTheFieldHeldOrHoldsNumbers) {
    // Untyped columns, so that what is stored is what the save chose, not the column's affinity.
    const QString path = dir_.filePath("untyped.db");
    RawDb raw(path);
    raw.Exec(ScenesTable(ScenesTable::Types::None));
    raw.Exec(
        "insert into scenes (id, title, latitude, longitude, position, duration, priority) values "
        "(1, 7, 2.5, NULL, '11.240', 3, 'high')");
    struct Case {
        const char* name;
        SceneField field;
        const char* column;
        QString typed;
        const char* stored;  // quote() of the stored value
    };
    const Case cases[] = {
        {"a REAL latitude with a decimal comma", SceneField::Latitude, "latitude", "48,8584",
         "48.8584"},
        {"an edited REAL stays REAL", SceneField::Latitude, "latitude", "49", "49.0"},
        {"a NULL longitude", SceneField::Longitude, "longitude", "2,2945", "2.2945"},
        {"a position stored as text", SceneField::Position, "position", "12.5", "12.5"},
        {"an integer duration", SceneField::Duration, "duration", "4", "4"},
        {"a fraction over an integer", SceneField::Duration, "duration", "4,25", "4.25"},
        {"a priority stored as text", SceneField::Priority, "priority", "2", "2"},
        {"a title over an integer", SceneField::Title, "title", "8", "8"},
        {"not a number", SceneField::Latitude, "latitude", "48°N", "'48°N'"},
        {"a leading zero kept as typed", SceneField::Position, "position", "007", "'007'"},
    };
    auto db = SceneDatabase::Open(path);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(db->SaveScene(test::ByRowid(1), {{c.field, c.typed}}).found);
        EXPECT_EQ(raw.Text(std::string("select quote(") + c.column + ") from scenes"), c.stored);
    }
    // Fields that never held a number keep the typed text.
    ASSERT_TRUE(db->SaveScene(test::ByRowid(1), {{SceneField::Persons, "12"}}).found);
    EXPECT_EQ(raw.Text("select typeof(persons) from scenes"), "text");
}

TEST_F(SceneDatabaseTest, AFailedSaveOrDeleteIsRolledBackAndLeavesNoTransactionOpen) {
    RawDb raw(path_);
    raw.Exec("insert into scenes (id, scene) values (1, 'a'), (2, 'b')");
    raw.Exec(
        "create trigger refuse_save before update on scenes when new.scene = 'boom' "
        "begin select raise(abort, 'boom refused'); end");
    raw.Exec(
        "create trigger refuse_delete before delete on scenes when old.id = 2 "
        "begin select raise(abort, 'keep two'); end");
    auto db = SceneDatabase::Open(path_);
    try {
        db->SaveScene(ById("1"), {{SceneField::Scene, "boom"}});
        FAIL() << "the save went through";
    } catch (const DatabaseStatementError& e) {
        EXPECT_STREQ(e.what(), "boom refused");
    }
    try {
        db->DeleteScene(ById("2"));
        FAIL() << "the delete went through";
    } catch (const DatabaseStatementError& e) {
        EXPECT_STREQ(e.what(), "keep two");
    }
    // A transaction left open would hold the write lock: the other connection could not write,
    // and the next save would never reach the file.
    sqlite3_busy_timeout(raw.get(), 0);
    EXPECT_EQ(raw.TryExec("update scenes set title = 'other' where id = 2"), "");
    db->SaveScene(ById("1"), {{SceneField::Scene, "fine"}});
    EXPECT_EQ(raw.Text("select group_concat(id || scene, ',') from scenes"), "1fine,2b");
}

TEST_F(SceneDatabaseTest, ClipsWithoutRowIdsOrLargerThanOneChunkArriveWhole) {
    // A blob of several chunks with an odd tail, and a table WITHOUT ROWID, where blob I/O cannot
    // open the value and the clip is read as one value instead.
    QByteArray big(2 * (1 << 20) + 12345, Qt::Uninitialized);
    std::mt19937 random(5);
    for (char& c : big) c = static_cast<char>(random());
    const QString plainPath = dir_.filePath("norowid.db");
    for (const QString& path : {path_, plainPath}) {
        SCOPED_TRACE(path.toStdString());
        RawDb raw(path);
        if (path == plainPath)
            raw.Exec(ScenesTable(ScenesTable::Types::None).Id("text primary key").WithoutRowid());
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(
            raw.get(),
            "insert into scenes (id, video) values ('5', ?), ('6', NULL), ('7', x'00ff')", -1,
            &insert, nullptr);
        sqlite3_bind_blob(insert, 1, big.constData(), static_cast<int>(big.size()), SQLITE_STATIC);
        ASSERT_EQ(sqlite3_step(insert), SQLITE_DONE);
        sqlite3_finalize(insert);

        auto db = SceneDatabase::Open(path);
        const QString target = dir_.filePath("clip.ogv");
        ASSERT_TRUE(db->ExtractClip(ById("5"), target));
        EXPECT_TRUE(test::ReadFileBytes(target) == big);
        ASSERT_TRUE(db->ExtractClip(ById("6"), target));
        EXPECT_EQ(test::ReadFileBytes(target).size(), 0);

        QStringList seen;
        const int written = db->ReadAllClips([&](const QString& id) {
            seen << id;
            return dir_.filePath("all-" + id + ".ogv");
        });
        EXPECT_EQ(written, 3);
        EXPECT_EQ(seen, QStringList({"5", "6", "7"}));
        EXPECT_TRUE(test::ReadFileBytes(dir_.filePath("all-5.ogv")) == big);
        EXPECT_EQ(test::ReadFileBytes(dir_.filePath("all-6.ogv")).size(), 0);
        EXPECT_EQ(test::ReadFileBytes(dir_.filePath("all-7.ogv")), QByteArray("\x00\xff", 2));
    }
}

TEST_F(SceneDatabaseTest, AnExtractionAbandonedBetweenPiecesLeavesNothingAndHoldsNoLock) {
    QByteArray clip(3 * (1 << 20) + 4321, Qt::Uninitialized);
    std::mt19937 random(7);
    for (char& c : clip) c = static_cast<char>(random());
    const QString plainPath = dir_.filePath("norowid.db");
    RawDb(plainPath).Exec(
        ScenesTable(ScenesTable::Types::None).Id("text primary key").WithoutRowid());
    for (const QString& path : {path_, plainPath}) {
        RawDb raw(path);
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(raw.get(),
                           "insert into scenes (id, video) values ('1', ?), ('2', x'0102')", -1,
                           &insert, nullptr);
        sqlite3_bind_blob(insert, 1, clip.constData(), static_cast<int>(clip.size()),
                          SQLITE_STATIC);
        ASSERT_EQ(sqlite3_step(insert), SQLITE_DONE);
        sqlite3_finalize(insert);
    }
    const QString target = dir_.filePath("clip.ogv");
    {
        auto db = SceneDatabase::Open(path_);
        int asked = 0;
        ASSERT_TRUE(db->ExtractClip(ById("1"), target, [&] { return ++asked, true; }));
        EXPECT_TRUE(test::ReadFileBytes(target) == clip);
        EXPECT_EQ(asked, 4) << "once before each piece of 1 MiB";
    }
    struct Case {
        const char* name;
        QString path;
        int yes;  // answers "go on" before the "stop"
    };
    const Case cases[] = {{"before the first piece", path_, 0},
                          {"part way", path_, 2},
                          {"a table without row ids, read as one value", plainPath, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::WriteFileBytes(target, "the previous scene's clip");
        auto db = SceneDatabase::Open(c.path);
        int asked = 0;
        EXPECT_THROW(db->ExtractClip(ById("1"), target, [&] { return asked++ < c.yes; }),
                     ClipExtractionAbandoned);
        EXPECT_EQ(asked, c.yes + 1) << "nothing is asked after the stop";
        EXPECT_EQ(test::FolderEntries(dir_.path()),
                  (std::vector<std::string>{"norowid.db", "scenes.db"}))
            << "neither the previous clip nor a part of this one stays";
        // The abandoned copy let go of the file: another program writes at once, and the newer
        // request is served on the same connection.
        RawDb raw(c.path, false);
        sqlite3_busy_timeout(raw.get(), 0);
        EXPECT_EQ(raw.TryExec("update scenes set scene = 'seen' where id = '2'"), "");
        ASSERT_TRUE(db->ExtractClip(ById("2"), target, [] { return true; }));
        EXPECT_EQ(test::ReadFileBytes(target), QByteArray("\x01\x02", 2));
    }
}

TEST_F(SceneDatabaseTest, AClipChangedByAnotherProgramIsReadInItsNewForm) {
    // Clips are read ahead in large windows; what another connection writes between two reads,
    // into the file or into its write-ahead log, must still come out.
    std::mt19937 random(9);
    const auto makeClip = [&random] {
        QByteArray clip(1 << 20 | 777, Qt::Uninitialized);
        for (char& c : clip) c = static_cast<char>(random());
        return clip;
    };
    for (const char* mode : {"delete", "wal"}) {
        SCOPED_TRACE(mode);
        const QString path = dir_.filePath(QString("changing-") + mode + ".db");
        RawDb raw(path);
        raw.Exec(std::string("pragma journal_mode = ") + mode);
        raw.Exec("pragma wal_autocheckpoint = 0");
        raw.Exec(test::ScenesTable());
        const auto store = [&raw](const QByteArray& clip) {
            sqlite3_stmt* update = nullptr;
            sqlite3_prepare_v2(raw.get(), "insert or replace into scenes (id, video) values (1, ?)",
                               -1, &update, nullptr);
            sqlite3_bind_blob(update, 1, clip.constData(), static_cast<int>(clip.size()),
                              SQLITE_STATIC);
            EXPECT_EQ(sqlite3_step(update), SQLITE_DONE);
            sqlite3_finalize(update);
        };
        const QByteArray first = makeClip(), second = makeClip();
        store(first);
        auto db = SceneDatabase::Open(path);
        const QString target = dir_.filePath("clip.ogv");
        ASSERT_TRUE(db->ExtractClip(ById("1"), target));
        EXPECT_TRUE(test::ReadFileBytes(target) == first);
        store(second);
        ASSERT_TRUE(db->ExtractClip(ById("1"), target));
        EXPECT_TRUE(test::ReadFileBytes(target) == second);
        raw.Exec("pragma wal_checkpoint(truncate)");
        store(first);
        ASSERT_TRUE(db->ExtractClip(ById("1"), target));
        EXPECT_TRUE(test::ReadFileBytes(target) == first);
    }
}

}  // namespace
}  // namespace orvanta
