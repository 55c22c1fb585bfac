#include "scenes/ScenesListWindow.h"

#include <QActionGroup>
#include <QApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QShortcut>
#include <QStatusBar>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <charconv>
#include <climits>

#include "platform/Dialogs.h"
#include "platform/Logging.h"
#include "platform/UiBoundary.h"
#include "scenes/SceneGridModel.h"
#include "store/ColumnOrder.h"
#include "store/SceneHistory.h"
#include "store/ShownText.h"
#include "text/TextRoutines.h"

namespace orvanta {

ScenesListWindow::ScenesListWindow(SceneSession& session, Dialogs& dialogs, QWidget* parent)
    : QWidget(parent, Qt::Window), session_(session), dialogs_(dialogs), grid_(session.Grid()) {
    setWindowTitle(tr("Scenes list"));
    setObjectName(QStringLiteral("scenesList"));
    move(0, 600);
    resize(1118, 301);

    BuildSceneTable();
    BuildSortMenu();
    ConnectSceneTable();
    QWidget* buttons = BuildButtonPanel();
    BuildStatusBar();
    BuildFilterField();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(filterEdit);
    layout->addWidget(sceneTable, 1);
    layout->addWidget(buttons);
    layout->addWidget(statusBar);
    ConnectSession();
}

ScenesListWindow::~ScenesListWindow() {
    // The running step ends with the session; its end is not shown any more.
    if (session_.StepRunning()) QApplication::restoreOverrideCursor();
}

void ScenesListWindow::ConnectSession() {
    connect(&session_, &SceneSession::listAboutToChange, this, [this] {
        rowBeforeChange_ = grid_.CurrentRow();
        model_->ShowRows(nullptr);
        model_->BeginReset();
    });
    connect(&session_, &SceneSession::listChanged, this, &ScenesListWindow::TakeList);
    connect(&session_, &SceneSession::databaseOpened, this, [this] {
        filterEdit->clear();  // a search belongs to the database it was typed for
        ActivateRow(1);
    });
    connect(&session_, &SceneSession::stepStarted, this, &ScenesListWindow::ShowStepRunning);
    connect(&session_, &SceneSession::stepFinished, this, &ScenesListWindow::ShowStepEnded);
    connect(&session_, &SceneSession::sceneSaved, this, [this] {
        if (!afterSave_) return;
        const auto then = std::move(afterSave_);
        afterSave_ = nullptr;
        then();
    });
    connect(&session_, &SceneSession::saveFailed, this, [this] {
        // The user keeps the active scene and its edits.
        if (!afterSave_) return;
        afterSave_ = nullptr;
        ReturnToActiveScene();
    });
}

void ScenesListWindow::TakeList(const ListChange& change) {
    model_->EndReset();
    filter_.Reset();
    ApplyFilter();  // placing rows leaves row 1 current, silently
    using Cause = ListChange::Cause;
    switch (change.cause) {
        case Cause::Opened:
            break;  // databaseOpened follows
        case Cause::Reread:
            // Another order: its first shown scene is activated.
            if (session_.IsOpen()) ActivateFirstShownRow();
            break;
        case Cause::Saved: {
            if (afterSave_) break;  // what waited for the save moves on from here
            // The saved scene may have moved in the sort order: the current row follows it, and
            // since it stays the active scene nothing is activated again (what plays goes on).
            const int row = RowOfKey(change.key);
            activatedRow_ = row > 0 ? row : rowBeforeChange_;
            grid_.SetCurrentRow(activatedRow_);
            SyncViewToGrid();
            break;
        }
        case Cause::Deleted: {
            // The scene that takes the deleted one's place is activated, once.
            const int r = change.formerRow > 0 ? change.formerRow : rowBeforeChange_;
            ActivateRow(std::min(r, grid_.RowCount() - 1));
            break;
        }
        case Cause::Undone:
        case Cause::Redone: {
            // The step's own row, by its rowid where the table has them: ids may repeat. A scene
            // a redo deleted again: the one that takes its place is activated, as after Delete.
            int row = RowOfKey(change.key);
            if (row <= 0)
                row = std::min(change.formerRow > 0 ? change.formerRow : rowBeforeChange_,
                               grid_.RowCount() - 1);
            ActivateRow(row);
            break;
        }
    }
}

void ScenesListWindow::ActivateRow(int row) {
    activatedRow_ = -1;
    grid_.SetCurrentRow(row);
    SyncViewToGrid();
    ActivateCurrentRow();
}

void ScenesListWindow::AfterSave(std::function<void()> then) { afterSave_ = std::move(then); }

const SceneGrid& ScenesListWindow::Grid() const { return grid_; }

void ScenesListWindow::BuildSceneTable() {
    model_ = new SceneGridModel(grid_, this);
    sceneTable = new QTableView(this);
    sceneTable->setObjectName(QStringLiteral("sceneTable"));
    sceneTable->setModel(model_);
    sceneTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab moves on to the next control rather than from cell to cell.
    sceneTable->setTabKeyNavigation(false);
    // The whole line of the current row is marked; the current cell still picks the status text.
    sceneTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    sceneTable->setSelectionMode(QAbstractItemView::ContiguousSelection);
    sceneTable->verticalHeader()->hide();
    sceneTable->verticalHeader()->setDefaultSectionSize(18);
    sceneTable->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    sceneTable->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    sceneTable->horizontalHeader()->setHighlightSections(false);
    sceneTable->horizontalHeader()->setSectionsClickable(true);
    sceneTable->horizontalHeader()->setSortIndicatorShown(true);
    sceneTable->setWordWrap(false);
    sceneTable->setShowGrid(true);
    // At least wide enough for the title with its sort mark, and for an ISO date or time.
    const QFontMetrics headerFont(sceneTable->horizontalHeader()->font());
    const QFontMetrics cellFont(sceneTable->font());
    for (int c = 0; c < SceneGrid::kColumns; ++c) {
        int width = std::max(SceneGrid::Widths()[static_cast<size_t>(c)],
                             headerFont.horizontalAdvance(SceneGridModel::ShownTitle(c)) + 30);
        if (c == SceneColumn::Date)
            width = std::max(width, cellFont.horizontalAdvance(QStringLiteral("0000-00-00")) + 12);
        if (c == SceneColumn::Time)
            width = std::max(width, cellFont.horizontalAdvance(QStringLiteral("00:00:00")) + 12);
        sceneTable->setColumnWidth(c, width);
    }
    connect(sceneTable->horizontalHeader(), &QHeaderView::sectionClicked, this,
            &ScenesListWindow::SortByColumn);
    sceneTable->setContextMenuPolicy(Qt::CustomContextMenu);
    sceneTable->viewport()->installEventFilter(this);
}

void ScenesListWindow::BuildSortMenu() {
    sortMenu = new QMenu(this);
    sortItems = new QActionGroup(this);
    // A column sorted in the list itself leaves no order of the menu marked.
    sortItems->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    sortById = AddSortItem(tr("Sort by Id"), SortKey::Id);
    sortByScene = AddSortItem(tr("Sort by Scene"), SortKey::Scene);
    sortByPriority = AddSortItem(tr("Sort by Priority"), SortKey::Priority);
    sortByDateTime = AddSortItem(tr("Sort by Date, Time"), SortKey::DateTime);
    sortByTime = AddSortItem(tr("Sort by Time"), SortKey::Time);
    sortByLocation = AddSortItem(tr("Sort by Location"), SortKey::Location);
    sortByPersons = AddSortItem(tr("Sort by Persons"), SortKey::Persons);
    sortByFilePosition = AddSortItem(tr("Sort by File, Position"), SortKey::FilePosition);
    sortByDuration = AddSortItem(tr("Sort by Duration"), SortKey::Duration);
    sortById->setChecked(true);
    ShowSortMark(SceneColumn::Id, false);
    connect(sceneTable, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { sortMenu->popup(sceneTable->viewport()->mapToGlobal(at)); });
}

void ScenesListWindow::ConnectSceneTable() {
    connect(sceneTable->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current, const QModelIndex&) {
                if (current.isValid()) OnViewCurrentChanged(current.row(), current.column());
            });
    // A click on the cell that is already current still shows its text, as any click does.
    connect(sceneTable, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
        if (index.isValid() && model_->GridRow(index.row()) == grid_.CurrentRow() &&
            index.column() == currentColumn_)
            ActivateCurrentRow();
    });
}

QWidget* ScenesListWindow::BuildButtonPanel() {
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("buttonPanel"));
    panel->setFixedHeight(45);
    auto* buttons = new QHBoxLayout(panel);
    buttons->setContentsMargins(4, 4, 4, 4);
    buttons->addStretch(1);
    auto makeButton = [&](const QString& caption, const char* name) {
        auto* b = new QPushButton(caption, panel);
        b->setObjectName(QLatin1String(name));
        b->setFixedSize(100, 37);
        buttons->addWidget(b);
        return b;
    };
    firstButton = makeButton(tr("First"), "firstButton");
    previousButton = makeButton(tr("Previous"), "previousButton");
    viewInfoButton = makeButton(tr("View info"), "viewInfoButton");
    showMapButton = makeButton(tr("Show map"), "showMapButton");
    nextButton = makeButton(tr("Next"), "nextButton");
    lastButton = makeButton(tr("Last"), "lastButton");
    connect(firstButton, &QPushButton::clicked, this, &ScenesListWindow::GoToFirstRow);
    connect(previousButton, &QPushButton::clicked, this, &ScenesListWindow::GoToPreviousRow);
    connect(nextButton, &QPushButton::clicked, this, &ScenesListWindow::GoToNextRow);
    connect(lastButton, &QPushButton::clicked, this, &ScenesListWindow::GoToLastRow);
    connect(viewInfoButton, &QPushButton::clicked, this, &ScenesListWindow::viewInfoRequested);
    connect(showMapButton, &QPushButton::clicked, this, &ScenesListWindow::showMapRequested);
    return panel;
}

void ScenesListWindow::BuildStatusBar() {
    statusBar = new QStatusBar(this);
    statusBar->setObjectName(QStringLiteral("statusBar"));
    statusBar->setSizeGripEnabled(false);
    statusText_ = new QLabel(statusBar);
    statusText_->setMinimumWidth(50);
    // One line high: a multi-line cell must not make the status bar grow.
    statusText_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    statusText_->setFixedHeight(statusText_->fontMetrics().height());
    statusBar->addWidget(statusText_, 1);
    countText_ = new QLabel(statusBar);
    countText_->setObjectName(QStringLiteral("countText"));
    countText_->hide();
    statusBar->addPermanentWidget(countText_);
}

void ScenesListWindow::BuildFilterField() {
    filterEdit = new QLineEdit(this);
    filterEdit->setObjectName(QStringLiteral("filterEdit"));
    filterEdit->setPlaceholderText(tr("Find scenes (Ctrl+F)"));
    filterEdit->setClearButtonEnabled(true);
    connect(filterEdit, &QLineEdit::textChanged, this, &ScenesListWindow::ApplyFilter);
    auto* find = new QShortcut(QKeySequence::Find, this);
    connect(find, &QShortcut::activated, this, [this] {
        filterEdit->setFocus(Qt::ShortcutFocusReason);
        filterEdit->selectAll();
    });
    auto* clear = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    clear->setContext(Qt::WidgetWithChildrenShortcut);
    connect(clear, &QShortcut::activated, filterEdit, &QLineEdit::clear);
}

// The right button only opens the sort menu. Left to the view, its press would move the current
// row and activate that scene (stopping and loading pages) before the menu shows, and the
// release that came meanwhile could close the menu at once: it opened only now and then.
bool ScenesListWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == sceneTable->viewport()) {
        switch (event->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick:
                if (static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) return true;
                break;
            default:
                break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

QAction* ScenesListWindow::AddSortItem(const QString& caption, SortKey key) {
    QAction* item = sortMenu->addAction(caption);
    item->setCheckable(true);
    item->setData(static_cast<int>(key));
    sortItems->addAction(item);
    // Mark the item, then re-read in its order.
    connect(item, &QAction::triggered, this, [this, item, key] {
        item->setChecked(true);
        ShowSortMark(SortKeyColumn(key), false);
        ResortAndActivateFirst();
    });
    return item;
}

SortKey ScenesListWindow::MarkedSortKey() const {
    const QAction* marked = sortItems->checkedAction();
    return marked ? static_cast<SortKey>(marked->data().toInt()) : SortKey::Id;
}

void ScenesListWindow::ChooseAndOpen() {
    const std::optional<QString> chosen = dialogs_.OpenFileName(
        session_.DatabasePath(), QString(),
        {tr("Scene databases (*.db *.sqlite *.sqlite3 *.db3);;All files (*)"), startFolder_});
    if (!chosen) return;
    OpenFile(*chosen);
}

bool ScenesListWindow::OpenFile(const QString& path) {
    // A step ends with a re-read of this database; another one waits for it.
    if (session_.StepRunning()) return false;
    if (session_.Borrowed()) {
        // The report being written reads the open database to its end.
        dialogs_.ShowMessage(tr("The report is being written from the open database; \"%1\" can be "
                                "opened when it is done.")
                                 .arg(path));
        return false;
    }
    switch (SettleEdits()) {
        case UnsavedEdits::Kept:
            return false;
        case UnsavedEdits::Saved:
            AfterSave([this, path] {
                show();
                session_.Open(path, MarkedSortKey());
            });
            return true;
        case UnsavedEdits::Clean:
            break;
    }
    show();
    return session_.Open(path, MarkedSortKey());
}

void ScenesListWindow::ApplyFilter() {
    const std::vector<int>& shown = filter_.Apply(grid_, filterEdit->text());
    model_->ShowRows(filter_.Active() ? &shown : nullptr);
    countText_->setVisible(filter_.Active());
    if (filter_.Active())
        countText_->setText(FilterCountText(static_cast<int>(shown.size()),
                                            grid_.HasDataRows() ? grid_.RowCount() - 1 : 0));
    SyncViewToGrid();
}

void ScenesListWindow::ShowSortMark(int column, bool descending) {
    sortColumn_ = column;
    sortDescending_ = descending;
    sceneTable->horizontalHeader()->setSortIndicator(
        column, descending ? Qt::DescendingOrder : Qt::AscendingOrder);
}

void ScenesListWindow::SortByColumn(int column) {
    const std::optional<SortKey> key = ColumnSortKey(column);
    if (!session_.IsOpen()) {
        // Nothing listed yet: the column's order is the one the next file opens in.
        if (key) {
            for (QAction* item : sortItems->actions())
                if (item->data().toInt() == static_cast<int>(*key)) item->setChecked(true);
        }
        ShowSortMark(key ? column : sortColumn_, false);
        return;
    }
    // The header turned its own mark on the click; it shows the list's order until one is taken.
    if (session_.StepRunning()) {
        ShowSortMark(sortColumn_, sortDescending_);
        return;
    }
    // Like every list view: the column the list is sorted by is reversed by a second click.
    const bool descending = column == sortColumn_ && !sortDescending_;
    if (key) {
        if (!session_.ReadList(*key, descending)) {
            ShowSortMark(sortColumn_, sortDescending_);
            return;
        }
        for (QAction* item : sortItems->actions())
            if (item->data().toInt() == static_cast<int>(*key)) item->setChecked(true);
        ShowSortMark(column, descending);
        return;
    }
    if (QAction* marked = sortItems->checkedAction()) marked->setChecked(false);
    ShowSortMark(column, descending);
    session_.SortByColumn(column, descending);
}

void ScenesListWindow::ActivateFirstShownRow() {
    const int first = ShownRow(INT_MIN);
    ActivateRow(first > 0 ? first : 1);
}

int ScenesListWindow::ShownRow(int step) const {
    const int shown = model_->rowCount();
    if (shown == 0) return 0;
    if (step == INT_MIN) return model_->GridRow(0);
    if (step == INT_MAX) return model_->GridRow(shown - 1);
    const int current = grid_.CurrentRow();
    if (!filter_.Active()) return grid_.HasDataRows() ? current + step : 0;
    // The current scene may be filtered out: step from where it would stand.
    const std::vector<int>& rows = filter_.Rows();
    const auto at = std::lower_bound(rows.begin(), rows.end(), current);
    const auto here = at - rows.begin();
    const bool listed = at != rows.end() && *at == current;
    const auto target = step > 0 ? here + (listed ? step : step - 1) : here + step;
    return target >= 0 && target < static_cast<long>(rows.size())
               ? rows[static_cast<size_t>(target)]
               : 0;
}

void ScenesListWindow::ResortAndActivateFirst() {
    if (session_.IsOpen()) session_.ReadList(MarkedSortKey());
}

void ScenesListWindow::SetRow(int row) {
    if (!grid_.SetCurrentRow(row)) return;
    SyncViewToGrid();
    ActivateCurrentRow();
}

void ScenesListWindow::SyncViewToGrid() {
    if (!grid_.HasDataRows()) return;
    syncing_ = true;
    const int viewRow = model_->ModelRow(grid_.CurrentRow());
    if (viewRow < 0) {
        sceneTable->selectionModel()->clear();  // the active scene is filtered out of sight
    } else {
        const QModelIndex index = model_->index(viewRow, currentColumn_);
        sceneTable->selectionModel()->setCurrentIndex(
            index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        sceneTable->scrollTo(index);
    }
    syncing_ = false;
}

void ScenesListWindow::OnViewCurrentChanged(int viewRow, int column) {
    if (syncing_) return;
    currentColumn_ = column;
    grid_.SetCurrentRow(model_->GridRow(viewRow));
    ActivateCurrentRow();
}

void ScenesListWindow::ActivateCurrentRow() {
    statusText_->setText(ShownText(grid_.Cell(currentColumn_, grid_.CurrentRow())));
    // Before any database the empty starting rows hold no scene to activate.
    if (!session_.IsOpen()) return;
    if (!grid_.HasDataRows()) {
        ClearActivation();
        return;
    }
    if (grid_.CurrentRow() == activatedRow_) return;
    if (!MayLeaveActiveScene()) return;

    activatedRow_ = grid_.CurrentRow();
    activeKey_ = CurrentKey();
    session_.Activate(activeKey_, activatedRow_);
}

void ScenesListWindow::ClearActivation() {
    // A database without scenes: nothing to activate, and nothing of the previous one stays.
    activatedRow_ = -1;
    activeKey_ = SceneKey();
    session_.Deactivate();
}

SceneKey ScenesListWindow::CurrentKey() const {
    return SceneKey{grid_.RowidOf(grid_.CurrentRow()),
                    grid_.Cell(SceneColumn::Id, grid_.CurrentRow())};
}

int ScenesListWindow::RowOfKey(const SceneKey& key) const {
    if (!key.rowid) return RowOfId(key.id);
    for (int r = 1; r < grid_.RowCount(); ++r)
        if (grid_.RowidOf(r) == key.rowid) return r;
    return 0;
}

int ScenesListWindow::RowOfId(const QString& id) const {
    return grid_.FindRow(SceneColumn::Id, id);
}

// Navigation moves through the rows the filter shows.
void ScenesListWindow::GoToFirstRow() {
    if (session_.IsOpen() && ShownRow(INT_MIN) > 0) SetRow(ShownRow(INT_MIN));
}

void ScenesListWindow::GoToPreviousRow() {
    if (session_.IsOpen() && ShownRow(-1) > 0) SetRow(ShownRow(-1));
}

void ScenesListWindow::GoToNextRow() {
    if (session_.IsOpen() && ShownRow(1) > 0 && ShownRow(1) < grid_.RowCount()) SetRow(ShownRow(1));
}

void ScenesListWindow::GoToLastRow() {
    if (session_.IsOpen() && ShownRow(INT_MAX) > 0) SetRow(ShownRow(INT_MAX));
}

}  // namespace orvanta
