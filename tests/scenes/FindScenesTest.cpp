// Finding and sorting scenes in the list window on the real sample database: the filter field,
// its count, navigation through the rows it shows, header clicks and the list's look.
#include <gtest/gtest.h>

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include "scenes/ScenesFixture.h"
#include "scenes/ScenesListWindow.h"
#include "state/AppState.h"
#include "ui/ScriptedDialogs.h"

using namespace orvanta;
using namespace orvanta::test;

namespace {

QApplication* g_app = MakeApplication<QApplication>("scenes_find_tests");

class FindScenes : public ScenesWindowsFixture {
  protected:
    void SetUp() override {
        MakeList();
        ASSERT_TRUE(list->OpenFile(db));
        ASSERT_TRUE(Settle());
        calls.clear();
    }

    // The ids of the rows the table shows, top to bottom.
    QStringList ShownIds() const {
        QStringList ids;
        const QAbstractItemModel* model = list->sceneTable->model();
        for (int r = 0; r < model->rowCount(); ++r)
            ids << model->index(r, SectionOf(ListColumn::Id)).data().toString();
        return ids;
    }
    QString CountText() const {
        const auto* count = list->statusBar->findChild<QLabel*>("countText");
        return count && count->isVisibleTo(list.get()) ? count->text() : QString();
    }
    // The list's current scene (the active one, shown or not).
    QString CurrentId() const { return list->CurrentKey().id; }
};

}  // namespace

TEST_F(FindScenes, EveryWordMustMatchOneOfTheSearchedFieldsWithoutRegardToCase) {
    struct Case {
        const char* typed;
        QStringList ids;
    };
    const Case cases[] = {
        {"anna", {"1", "8"}},              // persons
        {"  ANNA   ben ", {"1", "8"}},     // several words, any spacing and case
        {"umbrella RAINING", {"2", "7"}},  // description
        {"MÜNCHEN", {"2"}},                // location, beyond ASCII
        {"harbour", {"1", "3"}},           // title of 1, location of 3
        {"street", {"1", "7"}},            // scene type of 1 and 7, location of 7
        {"anna dublin", {}},               // words found in different rows only
        {"fritz parade", {"6"}},           // persons and title of one row
        {"<b>", {"3", "4", "5", "8"}},     // markup is text like any other
        {"tab\the", {"5"}},                // a tab separates words
        {"1", {}},                         // the id is not searched
        {"52.52", {}},                     // nor the coordinates
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        list->filterEdit->setText(QString::fromUtf8(c.typed));
        EXPECT_EQ(ShownIds(), c.ids);
        EXPECT_EQ(CountText(), QStringLiteral("%1 of 8 scenes").arg(c.ids.size()));
    }
    // Typing on narrows from the rows kept so far; deleting widens again; none is lost either way.
    const std::pair<const char*, QStringList> steps[] = {
        {"a", {"1", "2", "3", "4", "5", "6", "7", "8"}},
        {"an", {"1", "3", "5", "6", "7", "8"}},
        {"ann", {"1", "8"}},
        {"an", {"1", "3", "5", "6", "7", "8"}},
        {"an rain", {"7", "8"}},  // "train" of 8; 2 has "rain" but no "an"
        {"an rai", {"7", "8"}},
        {"rai", {"2", "7", "8"}},
        {"night an", {"8"}},
    };
    for (const auto& [typed, ids] : steps) {
        SCOPED_TRACE(typed);
        list->filterEdit->setText(QString::fromUtf8(typed));
        EXPECT_EQ(ShownIds(), ids);
    }
    ASSERT_TRUE(Settle());
    EXPECT_TRUE(calls.empty()) << "typing activates nothing";
    EXPECT_TRUE(dialogs.messages.isEmpty());

    list->filterEdit->clear();
    EXPECT_EQ(ShownIds().size(), 8);
    EXPECT_EQ(CountText(), QString());
}

TEST_F(FindScenes, CtrlFFocusesTheFieldAndEscClearsIt) {
    list->show();
    list->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(list.get()));
    list->sceneTable->setFocus();
    QTest::keyClick(list->sceneTable, Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(list->filterEdit->hasFocus());
    QTest::keyClicks(list->filterEdit, "anna");
    EXPECT_EQ(ShownIds(), QStringList({"1", "8"}));
    QTest::keyClick(list->filterEdit, Qt::Key_Escape);
    EXPECT_EQ(list->filterEdit->text(), QString());
    EXPECT_EQ(ShownIds().size(), 8);
}

TEST_F(FindScenes, NavigationAndClicksFollowTheShownRows) {
    list->filterEdit->setText("anna");
    EXPECT_EQ(CurrentId(), "1");
    list->GoToNextRow();
    EXPECT_EQ(CurrentId(), "8");
    ASSERT_TRUE(Settle());
    list->GoToNextRow();  // the last shown row
    ASSERT_TRUE(Settle());
    list->GoToPreviousRow();
    ASSERT_TRUE(Settle());
    list->GoToLastRow();
    ASSERT_TRUE(Settle());
    EXPECT_EQ(Played(), QStringList({"8", "1", "8"}));

    // A click on a shown row activates the scene it shows, not the grid row at its place.
    list->sceneTable->setCurrentIndex(
        list->sceneTable->model()->index(0, SectionOf(ListColumn::Title)));
    EXPECT_EQ(CurrentId(), "1");
    ASSERT_TRUE(Settle());
    EXPECT_EQ(Played().last(), "1");

    // The active scene filtered out of sight stays active; Next goes to the next shown row after
    // it.
    list->filterEdit->setText("raining");
    EXPECT_EQ(ShownIds(), QStringList({"2", "7"}));
    EXPECT_EQ(CurrentId(), "1");
    EXPECT_FALSE(list->sceneTable->currentIndex().isValid());
    list->GoToNextRow();
    EXPECT_EQ(CurrentId(), "2");
    ASSERT_TRUE(Settle());
    list->GoToPreviousRow();  // nothing shown above 2
    EXPECT_EQ(CurrentId(), "2");
    ASSERT_TRUE(Settle());
    // The current row's whole line is marked.
    EXPECT_EQ(list->sceneTable->selectionModel()->selectedIndexes().size(), kListColumns);
    EXPECT_EQ(Played(), QStringList({"8", "1", "8", "1", "2"}));
}

TEST_F(FindScenes, HeaderClicksSortByTheColumnAndMarkTheMenuAlike) {
    QHeaderView* header = list->sceneTable->horizontalHeader();
    // A column with a database order: the same as its menu item.
    list->SortByColumn(ListColumn::Date);
    ASSERT_TRUE(Settle());
    EXPECT_EQ(list->sortItems->checkedAction(), list->sortByDateTime);
    EXPECT_EQ(header->sortIndicatorSection(), SectionOf(ListColumn::Date));
    EXPECT_TRUE(Played().isEmpty()) << "the active scene stays active";
    QStringList dates;
    for (int r = 1; r <= Shown().Rows(); ++r)
        dates << Shown().Cell(ListColumn::Date, r) + Shown().Cell(ListColumn::Time, r);
    QStringList sorted = dates;
    sorted.sort();
    EXPECT_EQ(dates, sorted);

    // A column without one: sorted in the list, no menu item marked, nothing activated again.
    list->filterEdit->setText("a");
    calls.clear();
    list->SortByColumn(ListColumn::Title);
    ASSERT_TRUE(Settle());
    EXPECT_EQ(list->sortItems->checkedAction(), nullptr);
    EXPECT_EQ(header->sortIndicatorSection(), SectionOf(ListColumn::Title));
    QStringList titles;
    for (int r = 1; r <= Shown().Rows(); ++r) titles << Shown().Cell(ListColumn::Title, r);
    EXPECT_EQ(titles, QStringList({"A<B & C", "Bridge <b>opening</b>", "Children's parade",
                                   "Harbour at dawn", "Market square", "Night train",
                                   "Rain on the roofs", "Rosa's \"big\" day"}));
    EXPECT_TRUE(Played().isEmpty());
    EXPECT_EQ(ShownIds().size(), 8) << "the filter still applies to the sorted rows";

    // Numbers sort as numbers, empty cells last.
    list->SortByColumn(ListColumn::Latitude);
    ASSERT_TRUE(Settle());
    QStringList latitudes;
    for (int r = 1; r <= Shown().Rows(); ++r) latitudes << Shown().Cell(ListColumn::Latitude, r);
    EXPECT_EQ(latitudes.first(), "-33.8688");
    EXPECT_EQ(latitudes.last(), "");

    // The menu's own items move the mark back to their column.
    list->sortByPersons->trigger();
    ASSERT_TRUE(Settle());
    EXPECT_EQ(header->sortIndicatorSection(), SectionOf(ListColumn::Persons));
    EXPECT_EQ(list->sortItems->checkedAction(), list->sortByPersons);
    EXPECT_TRUE(dialogs.messages.isEmpty());
}

TEST_F(FindScenes, ColumnsFitTitlesAndIsoDatesAndTheStatusBarStaysOneLine) {
    const QFontMetrics header(list->sceneTable->horizontalHeader()->font());
    for (int c = 0; c < kListColumns; ++c) {
        SCOPED_TRACE(ColumnTitle(ColumnAt(c)).toStdString());
        EXPECT_GT(list->sceneTable->columnWidth(c),
                  header.horizontalAdvance(ColumnTitle(ColumnAt(c))) + 16);
    }
    const QFontMetrics cells(list->sceneTable->font());
    EXPECT_GT(list->sceneTable->columnWidth(SectionOf(ListColumn::Date)),
              cells.horizontalAdvance(Shown().Cell(ListColumn::Date, 1)) + 6);

    list->show();
    const int height = list->statusBar->sizeHint().height();
    const QModelIndex lines =
        list->sceneTable->model()->index(4, SectionOf(ListColumn::Description));
    list->sceneTable->setCurrentIndex(lines);
    ASSERT_TRUE(Shown().Cell(ListColumn::Description, 5).contains('\n'));
    EXPECT_EQ(list->statusBar->findChild<QLabel*>()->text(),
              Shown().Cell(ListColumn::Description, 5));
    QApplication::processEvents();
    EXPECT_EQ(list->statusBar->sizeHint().height(), height);
    EXPECT_EQ(list->statusBar->height(), height);
}
