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

#include "scenes/SceneDescriptionWindow.h"
#include "scenes/ScenesFixture.h"
#include "scenes/ScenesListWindow.h"
#include "scenes/ShownScenesProxy.h"
#include "session/SceneSession.h"
#include "store/ColumnOrder.h"
#include "store/SceneFilter.h"
#include "store/SceneList.h"
#include "store/StoreTestSupport.h"
#include "ui/ScriptedDialogs.h"

using namespace orvanta;
using namespace orvanta::test;

namespace {

QApplication* g_app = MakeApplication<QApplication>("scenes_data_tests");

SceneList::Texts Row(const QString& id, const QString& title, const QString& location = {}) {
    SceneList::Texts row;
    row[SceneField::Id] = id;
    row[SceneField::Title] = title;
    row[SceneField::Location] = location;
    return row;
}

// A column of the list window's model, top to bottom.
QStringList ShownColumn(const ShownScenesProxy& shown, ListColumn column) {
    QStringList cells;
    for (int r = 0; r < shown.rowCount(); ++r)
        cells << shown.index(r, SectionOf(column)).data().toString();
    return cells;
}

}  // namespace

TEST(SceneListData, CellsReadBackAsSetAndTravelWithTheirRowids) {
    const QString multiLine = QStringLiteral("line one\r\nline two");
    const QString notLatin = QStringLiteral("Zoë in Kraków, 東京 \U0001F600");
    const auto list = std::make_shared<const SceneList>(SceneList::FromTexts(
        {Row("1", "b", notLatin), Row("2", multiLine), Row("3", "A")}, {30, 10, 20}));
    EXPECT_EQ(list->Size(), 3u);
    EXPECT_EQ(list->Text(SceneField::Location, 0), notLatin);
    EXPECT_EQ(list->Text(SceneField::Title, 1), multiLine);
    EXPECT_EQ(list->Text(SceneField::Title, 3), QString()) << "outside the list";

    // The list window's sort moves whole rows, rowids with them; the snapshot stays as read.
    const std::vector<size_t> order = OrderByField(*list, SceneField::Title, false);
    ShownScenesProxy shown;
    shown.Show(list, order, nullptr);
    // A cell shows one line.
    EXPECT_EQ(ShownColumn(shown, ListColumn::Title), QStringList({"A", "b", "line one line two"}))
        << "without regard to case";
    EXPECT_EQ(list->Text(SceneField::Title, order[2]), multiLine);
    EXPECT_EQ(ShownColumn(shown, ListColumn::Location)[1], notLatin) << "the row moves whole";
    EXPECT_EQ(list->Rowid(order[0]), 20);
    EXPECT_EQ(list->Rowid(order[1]), 30);
    EXPECT_EQ(list->Rowid(order[2]), 10);
    EXPECT_EQ(shown.ShownRow(static_cast<int>(*list->FindText(SceneField::Id, "1"))), 1);
    EXPECT_EQ(list->FindText(SceneField::Location, notLatin), 0u);
    EXPECT_EQ(list->FindText(SceneField::Id, "4"), std::nullopt);
    EXPECT_EQ(list->Find(SceneKey{10, "2"}), 1u);
    EXPECT_EQ(list->FindAll({SceneKey{20, "3"}, SceneKey{30, "1"}, SceneKey{99, "1"},
                             SceneKey{std::nullopt, "2"}, SceneKey{std::nullopt, "9"}}),
              (std::vector<std::optional<size_t>>{2, 0, std::nullopt, 1, std::nullopt}));
}

TEST(SceneListData, AHeaderSortComparesNumbersAsNumbersAndTitlesNaturallyEitherWay) {
    struct Case {
        const char* name;
        ListColumn column;
        QStringList cells;      // of rows 1, 2, 3... as read
        QStringList ascending;  // the cells after the sort
    };
    const Case cases[] = {
        {"positions as texts, a comma and nothing",
         ListColumn::Position,
         {"11.240", "", "3.080", "n/a", "2,5", "100", "-1"},
         {"-1", "2,5", "3.080", "11.240", "100", "n/a", ""}},
        {"coordinates with exponents",
         ListColumn::Latitude,
         {"1.0e-05", "-33.8688", "52.520008", "0.0"},
         {"-33.8688", "0.0", "1.0e-05", "52.520008"}},
        {"titles naturally",
         ListColumn::Title,
         {"scene 10", "Scene 2", "scene 1", "", "12 monkeys", "scene 2b", "3 days"},
         {"", "3 days", "12 monkeys", "scene 1", "Scene 2", "scene 2b", "scene 10"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SceneField field = *FieldOfColumn(c.column);
        std::vector<SceneList::Texts> rows;
        std::vector<std::optional<std::int64_t>> rowids;
        for (qsizetype i = 0; i < c.cells.size(); ++i) {
            SceneList::Texts row = Row(QString::number(i + 1), {});
            row[field] = c.cells[i];
            rows.push_back(row);
            rowids.push_back(100 + i);
        }
        const auto list = std::make_shared<const SceneList>(SceneList::FromTexts(rows, rowids));
        for (const bool descending : {false, true}) {
            const std::vector<size_t> order =
                OrderByField(*list, field, NumbersColumn(c.column), descending);
            ShownScenesProxy model;
            model.Show(list, order, nullptr);
            const QStringList shown = ShownColumn(model, c.column);
            for (int r = 0; r < model.rowCount(); ++r) {
                // The row moves whole: its id and rowid still name the cell it was read with.
                const int read = model.index(r, SectionOf(ListColumn::Id)).data().toInt() - 1;
                EXPECT_EQ(c.cells[read], shown[r]);
                EXPECT_EQ(list->Rowid(static_cast<size_t>(model.ListRow(r))), 100 + read);
            }
            QStringList expected = c.ascending;
            if (descending) std::reverse(expected.begin(), expected.end());
            EXPECT_EQ(shown, expected) << (descending ? "descending" : "ascending");
            QStringList oneToN;
            for (qsizetype i = 1; i <= c.cells.size(); ++i) oneToN << QString::number(i);
            EXPECT_EQ(ShownColumn(model, ListColumn::N), oneToN)
                << "the row numbers follow the shown order";
        }
    }
}

TEST(SceneListData, TheFilterFindsWordsWithoutRegardToCaseInAnyScript) {
    const SceneList list = SceneList::FromTexts(
        {Row("1", "Harbour at dawn", "MÜNCHEN, Marienplatz"), Row("2", "market", "Berlin"),
         Row("3", "Straße", "Øresund"), Row("4", "Temperature 300 \u212A", "")});  // a Kelvin sign
    struct Case {
        const char* typed;
        std::vector<int> rows;  // as read, from 0
    } cases[] = {
        {"HARBOUR", {0}},    {"münchen", {0}}, {"ärbour", {}},     {"mar", {0, 1}},
        {"mar berlin", {1}}, {"STRASSE", {}},  {"straße", {2}},    {"øRESUND", {2}},
        {"300 k", {3}},      {"x", {}},        {"", {0, 1, 2, 3}},
    };
    for (const Case& c : cases) {
        SceneFilter filter;
        EXPECT_EQ(filter.Apply(list, QString::fromUtf8(c.typed)), c.rows) << c.typed;
    }
}

TEST(SceneListData, RowsWhoseBytesAreNotUtf8AreFoundByTheirText) {
    const QTemporaryDir dir;
    const QString path = dir.filePath("scenes.db");
    {
        RawDb raw(path);
        raw.Exec(ScenesTable().Id("text"));
        raw.Exec(
            "insert into scenes (id, title, latitude) values ('a', 'first', 1.5), "
            "(cast(x'41ff42' as text), 'second', '52,5')");
    }
    auto db = SceneDatabase::Open(path);
    SceneRows rows;
    db->ReadSceneListBytes(SortKey::Id,
                           [&](const SceneDatabase::FieldBytes& fields,
                               std::optional<std::int64_t> rowid) { rows.Append(fields, rowid); });
    const SceneList list(std::move(rows));
    const auto texts = test::SceneTexts(*db, SortKey::Id);
    ASSERT_EQ(list.Size(), 2u);
    for (size_t r = 0; r < list.Size(); ++r) {
        for (SceneField f : kSceneFields)
            EXPECT_EQ(list.Text(f, r), texts[r][f]) << "row " << r << " field " << FieldIndex(f);
    }
    EXPECT_EQ(list.Text(SceneField::Latitude, 1), "1.5");
    EXPECT_EQ(list.Rowid(0), 2);
    EXPECT_EQ(list.FindText(SceneField::Id, list.Text(SceneField::Id, 0)), 0u);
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
            raw.Exec(ScenesTable().Id("integer"));
            raw.Exec(
                "insert into scenes (rowid, id, title, description) values "
                "(1, 5, 'first five', 'one'), (2, 5, 'second five', 'two'), "
                "(3, 6, 'six', 'three')");
        }
        MakeWindows();
        ASSERT_TRUE(list->OpenFile(db));
        ASSERT_TRUE(Settle());
    }
    QString Title() const { return Shown().Cell(ListColumn::Title, Shown().CurrentRow()); }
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
    list->GoToShownRow(1);
    ASSERT_TRUE(Settle());
    ASSERT_EQ(Title(), "second five");
    editor->SetValue(EditorRow::Title, "renamed");
    editor->SaveChanges();
    ASSERT_TRUE(Settle());
    ASSERT_EQ(Title(), "renamed");
    list->GoToLastRow();
    ASSERT_TRUE(Settle());
    ASSERT_EQ(Title(), "six");

    list->UndoStep();
    ASSERT_TRUE(Settle());
    EXPECT_EQ(Shown().CurrentRow(), 2) << "the row the save wrote, not the first with its id";
    EXPECT_EQ(Title(), "second five");
    EXPECT_EQ(editor->Value(EditorRow::Title), "second five");

    list->GoToFirstRow();
    ASSERT_TRUE(Settle());
    list->RedoStep();
    ASSERT_TRUE(Settle());
    EXPECT_EQ(Shown().CurrentRow(), 2);
    EXPECT_EQ(Title(), "renamed");
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join('|').toStdString();
}
