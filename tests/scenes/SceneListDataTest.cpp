// The scenes list's data as the windows read it: cells kept as UTF-8 and made into texts on
// demand, the find filter over them, the rows ids and rowids are found by, and the description
// window's edit mark and undo's current row where ids repeat, on real windows over real files.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>

#include "platform/ScriptedDialogs.h"
#include "scenes/SceneDescriptionWindow.h"
#include "scenes/ScenesFixture.h"
#include "scenes/ScenesListWindow.h"
#include "session/SceneSession.h"
#include "store/ColumnOrder.h"
#include "store/SceneFilter.h"
#include "store/SceneGrid.h"
#include "store/StoreTestSupport.h"

using namespace orvanta;
using namespace orvanta::test;

namespace {

QApplication* g_app = MakeApplication<QApplication>("scenes_data_tests");

SceneGrid::Row Row(const QString& n, const QString& title, const QString& location = {}) {
    SceneGrid::Row row;
    row[SceneColumn::N] = n;
    row[SceneColumn::Id] = n;
    row[SceneColumn::Title] = title;
    row[SceneColumn::Location] = location;
    return row;
}

}  // namespace

TEST(SceneListData, CellsReadBackAsSetAndTravelWithTheirRowids) {
    SceneGrid grid;
    EXPECT_EQ(grid.RowCount(), SceneGrid::kStartingRows);
    EXPECT_EQ(grid.Cell(SceneColumn::Title, 0), "Title");
    const QString multiLine = QStringLiteral("line one\r\nline two");
    const QString notLatin = QStringLiteral("Zoë in Kraków, 東京 \U0001F600");
    grid.SetDataRows({Row("1", "b", notLatin), Row("2", multiLine), Row("3", "A")}, {30, 10, 20});
    EXPECT_EQ(grid.RowCount(), 4);
    EXPECT_EQ(grid.Cell(SceneColumn::Location, 1), notLatin);
    EXPECT_EQ(grid.Cell(SceneColumn::Title, 2), multiLine);
    EXPECT_EQ(grid.Cell(SceneColumn::Title, 4), QString()) << "outside the grid";
    EXPECT_EQ(grid.Cell(SceneGrid::kColumns, 1), QString());

    SortRowsByColumn(grid, SceneColumn::Title);
    EXPECT_EQ(grid.Cell(SceneColumn::Title, 1), "A") << "without regard to case";
    EXPECT_EQ(grid.Cell(SceneColumn::Title, 2), "b");
    EXPECT_EQ(grid.Cell(SceneColumn::Location, 2), notLatin) << "the row moves whole";
    EXPECT_EQ(grid.RowidOf(1), 20);
    EXPECT_EQ(grid.RowidOf(2), 30);
    EXPECT_EQ(grid.RowidOf(3), 10);
    EXPECT_EQ(grid.FindRow(SceneColumn::Id, "1"), 2);
    EXPECT_EQ(grid.FindRow(SceneColumn::Location, notLatin), 2);
    EXPECT_EQ(grid.FindRow(SceneColumn::Id, "4"), 0);
}

TEST(SceneListData, AHeaderSortComparesNumbersAsNumbersAndTitlesNaturallyEitherWay) {
    struct Case {
        const char* name;
        int column;
        QStringList cells;      // of rows 1, 2, 3... as read
        QStringList ascending;  // the cells after the sort
    };
    const Case cases[] = {
        {"positions as texts, a comma and nothing",
         SceneColumn::Position,
         {"11.240", "", "3.080", "n/a", "2,5", "100", "-1"},
         {"-1", "2,5", "3.080", "11.240", "100", "n/a", ""}},
        {"coordinates with exponents",
         SceneColumn::Latitude,
         {"1.0e-05", "-33.8688", "52.520008", "0.0"},
         {"-33.8688", "0.0", "1.0e-05", "52.520008"}},
        {"titles naturally",
         SceneColumn::Title,
         {"scene 10", "Scene 2", "scene 1", "", "12 monkeys", "scene 2b", "3 days"},
         {"", "3 days", "12 monkeys", "scene 1", "Scene 2", "scene 2b", "scene 10"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<SceneGrid::Row> rows;
        std::vector<std::optional<std::int64_t>> rowids;
        for (qsizetype i = 0; i < c.cells.size(); ++i) {
            SceneGrid::Row row = Row(QString::number(i + 1), {});
            row[static_cast<size_t>(c.column)] = c.cells[i];
            rows.push_back(row);
            rowids.push_back(100 + i);
        }
        SceneGrid grid;
        grid.SetDataRows(rows, rowids);
        for (const bool descending : {false, true}) {
            SortRowsByColumn(grid, c.column, descending);
            QStringList shown;
            QStringList numbers;
            for (int r = 1; r < grid.RowCount(); ++r) {
                shown << grid.Cell(c.column, r);
                numbers << grid.Cell(SceneColumn::N, r);
                // The row moves whole: its id and rowid still name the cell it was read with.
                const int read = grid.Cell(SceneColumn::Id, r).toInt() - 1;
                EXPECT_EQ(c.cells[read], shown.back());
                EXPECT_EQ(grid.RowidOf(r), 100 + read);
            }
            QStringList expected = c.ascending;
            if (descending) std::reverse(expected.begin(), expected.end());
            EXPECT_EQ(shown, expected) << (descending ? "descending" : "ascending");
            QStringList oneToN;
            for (qsizetype i = 1; i <= c.cells.size(); ++i) oneToN << QString::number(i);
            EXPECT_EQ(numbers, oneToN) << "the row numbers follow the shown order";
        }
    }
}

TEST(SceneListData, TheFilterFindsWordsWithoutRegardToCaseInAnyScript) {
    SceneGrid grid;
    grid.SetDataRows({Row("1", "Harbour at dawn", "MÜNCHEN, Marienplatz"),
                      Row("2", "market", "Berlin"), Row("3", "Straße", "Øresund"),
                      Row("4", "Temperature 300 \u212A", "")});  // a Kelvin sign
    struct Case {
        const char* typed;
        std::vector<int> rows;
    } cases[] = {
        {"HARBOUR", {1}},    {"münchen", {1}}, {"ärbour", {}},     {"mar", {1, 2}},
        {"mar berlin", {2}}, {"STRASSE", {}},  {"straße", {3}},    {"øRESUND", {3}},
        {"300 k", {4}},      {"x", {}},        {"", {1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        SceneFilter filter;
        EXPECT_EQ(filter.Apply(grid, QString::fromUtf8(c.typed)), c.rows) << c.typed;
    }
}

TEST(SceneListData, RowsWhoseBytesAreNotUtf8AreFoundByTheirText) {
    const QTemporaryDir dir;
    const QString path = dir.filePath("scenes.db");
    {
        RawDb raw(path);
        raw.Exec(
            "create table scenes (id text, scene text, priority text, date text, time text, "
            "title text, location text, latitude, longitude, persons text, description "
            "text, file text, position text, duration text, video blob)");
        raw.Exec(
            "insert into scenes (id, title, latitude) values ('a', 'first', 1.5), "
            "(cast(x'41ff42' as text), 'second', '52,5')");
    }
    auto db = SceneDatabase::Open(path);
    GridRows rows;
    db->ReadSceneListBytes(SortKey::Id, [&](const SceneDatabase::FieldBytes& fields,
                                            std::optional<std::int64_t> rowid) {
        GridRows::Cells cells{};
        for (size_t f = 0; f < fields.size(); ++f) cells[f + 1] = fields[f];
        rows.Append(cells, rowid);
    });
    SceneGrid grid;
    grid.SetDataRows(std::move(rows));
    const auto texts = test::SceneTexts(*db, SortKey::Id);
    ASSERT_EQ(grid.RowCount(), 3);
    for (int r = 1; r < grid.RowCount(); ++r) {
        for (int f = 0; f < SceneField::Count; ++f)
            EXPECT_EQ(grid.Cell(f + 1, r),
                      texts[static_cast<size_t>(r - 1)][static_cast<size_t>(f)])
                << "row " << r << " field " << f;
    }
    EXPECT_EQ(grid.Cell(SceneColumn::Latitude, 2), "1.5");
    EXPECT_EQ(grid.RowidOf(1), 2);
    EXPECT_EQ(grid.FindRow(SceneColumn::Id, grid.Cell(SceneColumn::Id, 1)), 1);
}

namespace {

// The scenes list and the description window over a table whose ids repeat.
class ListWindows : public ScenesWindowsFixture {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        db = dir.filePath("repeating.db");
        {
            RawDb raw(db);
            raw.Exec(
                "create table scenes (id integer, scene text, priority text, date text, "
                "time text, title text, location text, latitude, longitude, persons text, "
                "description text, file text, position text, duration text, video blob)");
            raw.Exec(
                "insert into scenes (rowid, id, title, description) values "
                "(1, 5, 'first five', 'one'), (2, 5, 'second five', 'two'), "
                "(3, 6, 'six', 'three')");
        }
        MakeWindows();
        ASSERT_TRUE(list->OpenFile(db));
        ASSERT_TRUE(Settle());
    }
    QString Title() const { return Grid().Cell(SceneColumn::Title, Grid().CurrentRow()); }
};

}  // namespace

TEST_F(ListWindows, TheEditMarkGoesWhenTheFieldsAreTypedBack) {
    const QString unmarked = QStringLiteral("Scene description");
    const QString marked = QStringLiteral("Scene description *");
    ASSERT_EQ(editor->windowTitle(), unmarked);

    editor->descriptionEdit->moveCursor(QTextCursor::End);
    QTest::keyClicks(editor->descriptionEdit, "xy");
    EXPECT_EQ(editor->windowTitle(), marked);
    QTest::keyClick(editor->descriptionEdit, Qt::Key_Backspace);
    EXPECT_EQ(editor->windowTitle(), marked);
    QTest::keyClick(editor->descriptionEdit, Qt::Key_Backspace);
    EXPECT_EQ(editor->windowTitle(), unmarked) << "the description is the scene's again";
    EXPECT_FALSE(editor->HasUnsavedEdits());

    // Leaving the scene asks nothing, and nothing is written.
    list->GoToNextRow();
    ASSERT_TRUE(Settle());
    EXPECT_TRUE(dialogs.unsavedQuestions.isEmpty());
    ASSERT_TRUE(session->HasHistory());
    EXPECT_TRUE(session->UndoLabel().isEmpty()) << "nothing was written";

    // A real change still counts after a change that was taken back.
    editor->descriptionEdit->moveCursor(QTextCursor::End);
    QTest::keyClicks(editor->descriptionEdit, "z");
    QTest::keyClick(editor->descriptionEdit, Qt::Key_Backspace);
    QTest::keyClick(editor->descriptionEdit, Qt::Key_Backspace);
    EXPECT_EQ(editor->windowTitle(), marked);
    EXPECT_TRUE(editor->HasUnsavedEdits());
}

TEST_F(ListWindows, UndoMakesTheStepsOwnRowCurrentWhereIdsRepeat) {
    list->SetRow(2);
    ASSERT_TRUE(Settle());
    ASSERT_EQ(Title(), "second five");
    editor->SetValue(SceneColumn::Title, "renamed");
    editor->SaveChanges();
    ASSERT_TRUE(Settle());
    ASSERT_EQ(Title(), "renamed");
    list->GoToLastRow();
    ASSERT_TRUE(Settle());
    ASSERT_EQ(Title(), "six");

    list->UndoStep();
    ASSERT_TRUE(Settle());
    EXPECT_EQ(Grid().CurrentRow(), 2) << "the row the save wrote, not the first with its id";
    EXPECT_EQ(Title(), "second five");
    EXPECT_EQ(editor->Value(SceneColumn::Title), "second five");

    list->GoToFirstRow();
    ASSERT_TRUE(Settle());
    list->RedoStep();
    ASSERT_TRUE(Settle());
    EXPECT_EQ(Grid().CurrentRow(), 2);
    EXPECT_EQ(Title(), "renamed");
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join('|').toStdString();
}
