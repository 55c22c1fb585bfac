#include "store/ScenesListWindow.h"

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
#include "state/AppState.h"
#include "store/ColumnOrder.h"
#include "store/SceneGridModel.h"
#include "store/SceneHistory.h"
#include "store/ShownText.h"
#include "text/TextRoutines.h"

namespace orvanta {

ScenesListWindow::ScenesListWindow(AppState& state, Dialogs& dialogs, SceneGrid& grid,
                                   QWidget* parent)
    : QWidget(parent, Qt::Window), state_(state), dialogs_(dialogs), grid_(grid) {
    setWindowTitle(QStringLiteral("Scenes list"));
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

    state_.SelectedRow = -1;
}

ScenesListWindow::~ScenesListWindow() {
    // The running step ends in the history's destructor; its end is not shown any more.
    if (StepRunning()) QApplication::restoreOverrideCursor();
}

void ScenesListWindow::BuildSceneTable() {
    model_ = new SceneGridModel(grid_, this);
    sceneTable = new QTableView(this);
    sceneTable->setObjectName(QStringLiteral("sceneTable"));
    sceneTable->setModel(model_);
    sceneTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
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
        int width = std::max(
            SceneGrid::Widths()[static_cast<size_t>(c)],
            headerFont.horizontalAdvance(SceneGrid::Titles()[static_cast<size_t>(c)]) + 30);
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
    sortById = AddSortItem(QStringLiteral("Sort by Id"), SortKey::Id);
    sortByScene = AddSortItem(QStringLiteral("Sort by Scene"), SortKey::Scene);
    sortByPriority = AddSortItem(QStringLiteral("Sort by Priority"), SortKey::Priority);
    sortByDateTime = AddSortItem(QStringLiteral("Sort by Date, Time"), SortKey::DateTime);
    sortByTime = AddSortItem(QStringLiteral("Sort by Time"), SortKey::Time);
    sortByLocation = AddSortItem(QStringLiteral("Sort by Location"), SortKey::Location);
    sortByPersons = AddSortItem(QStringLiteral("Sort by Persons"), SortKey::Persons);
    sortByFilePosition =
        AddSortItem(QStringLiteral("Sort by File, Position"), SortKey::FilePosition);
    sortByDuration = AddSortItem(QStringLiteral("Sort by Duration"), SortKey::Duration);
    sortById->setChecked(true);
    ShowSortMark(SceneColumn::Id);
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
    firstButton = makeButton(QStringLiteral("First"), "firstButton");
    previousButton = makeButton(QStringLiteral("Previous"), "previousButton");
    viewInfoButton = makeButton(QStringLiteral("View info"), "viewInfoButton");
    showMapButton = makeButton(QStringLiteral("Show map"), "showMapButton");
    nextButton = makeButton(QStringLiteral("Next"), "nextButton");
    lastButton = makeButton(QStringLiteral("Last"), "lastButton");
    connect(firstButton, &QPushButton::clicked, this, &ScenesListWindow::GoToFirstRow);
    connect(previousButton, &QPushButton::clicked, this, &ScenesListWindow::GoToPreviousRow);
    connect(nextButton, &QPushButton::clicked, this, &ScenesListWindow::GoToNextRow);
    connect(lastButton, &QPushButton::clicked, this, &ScenesListWindow::GoToLastRow);
    connect(viewInfoButton, &QPushButton::clicked, this, &ScenesListWindow::ViewInfoRequested);
    connect(showMapButton, &QPushButton::clicked, this, &ScenesListWindow::ShowMapRequested);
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
    filterEdit->setPlaceholderText(QStringLiteral("Find scenes (Ctrl+F)"));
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
        listSortColumn_ = -1;
        ShowSortMark(SortKeyColumn(key));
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
        state_.DatabasePath, QString(),
        {QStringLiteral("Scene databases (*.db *.sqlite *.sqlite3 *.db3);;All files (*)"),
         startFolder_});
    if (!chosen) return;
    OpenFile(*chosen);
}

bool ScenesListWindow::OpenFile(const QString& path) {
    // The history's step ends with a re-read of this database; another one waits for it.
    if (StepRunning()) return false;
    const UnsavedEdits edits = SettleEdits();
    if (edits == UnsavedEdits::Kept) return false;
    show();
    if (!ReadList(path)) {
        // The list still shows the saved scene as it was before the save.
        if (edits == UnsavedEdits::Saved && ReadList()) ReturnToActiveScene();
        return false;
    }
    filterEdit->clear();  // a search belongs to the database it was typed for
    // Only an opening, not the re-read after a sort or a save: what belongs to the opened file
    // (the source videos located by hand) lasts until the next opening.
    if (hooks_.DatabaseOpened) hooks_.DatabaseOpened(state_.DatabasePath);
    SetRow(1);
    state_.SelectedRow = -1;
    ActivateCurrentRow();
    return true;
}

bool ScenesListWindow::ReadList(const QString& path) {
    // A step writing the file holds its lock: the list is read again when the step has ended.
    if (StepRunning()) return false;
    const QString target = path.isEmpty() ? state_.DatabasePath : path;
    // The new file is opened and read on its own connection first: a file that fails leaves the
    // database that was open before open and in use, so Save and Delete never hit the wrong file.
    std::unique_ptr<SceneDatabase> opened;
    SceneDatabase* db = database_ && database_->Path() == target ? database_.get() : nullptr;
    if (!db) {
        try {
            opened = SceneDatabase::Open(target);
        } catch (const DatabaseOpenError& e) {
            qCWarning(lcStore) << "cannot open" << target << ":" << e.what();
            dialogs_.ShowMessage(QStringLiteral("Can't open file\n") + target +
                                 QStringLiteral(": ") + QString::fromUtf8(e.what()));
            return false;
        }
        db = opened.get();
    }
    // Each row's bytes go straight into the new list's column blocks: no string per cell.
    GridRows rows;
    rows.ReserveLike(grid_.DataRows());
    try {
        db->ReadSceneListBytes(MarkedSortKey(), [&rows](const SceneDatabase::FieldBytes& fields,
                                                        std::optional<std::int64_t> rowid) {
            PlaceRow(rows, fields, rowid);
        });
    } catch (const DatabaseStatementError& e) {
        qCWarning(lcStore) << "no scene list in" << target << ":" << e.what();
        dialogs_.ShowMessage(QStringLiteral("The file holds no readable scene table:\n") + target +
                             QStringLiteral("\n\n") + QString::fromUtf8(e.what()));
        return false;
    } catch (const DatabaseReadError& e) {
        qCWarning(lcStore) << "scene list of" << target << "not read:" << e.what();
        dialogs_.ShowMessage(QStringLiteral("Can't read information"));
        return false;
    }
    if (opened) {
        database_ = std::move(opened);
        StartHistory();
    }
    state_.DatabasePath = target;
    PlaceRows(std::move(rows));
    state_.DatabaseOpen = true;
    return true;
}

void ScenesListWindow::PlaceRow(GridRows& rows, const SceneDatabase::FieldBytes& fields,
                                std::optional<std::int64_t> rowid) {
    GridRows::Cells cells;
    char number[24];
    const auto end = std::to_chars(number, number + sizeof number, rows.size() + 1).ptr;
    cells[SceneColumn::N] = std::string_view(number, static_cast<size_t>(end - number));
    for (size_t f = 0; f < fields.size(); ++f) cells[f + 1] = fields[f];
    // Coordinates are listed with a point, whatever separator the database holds.
    std::array<std::string, 2> points;
    for (size_t i = 0; i < points.size(); ++i) {
        std::string_view& cell = cells[i == 0 ? SceneColumn::Latitude : SceneColumn::Longitude];
        if (cell.find(',') == std::string_view::npos) continue;
        points[i].assign(cell);
        std::replace(points[i].begin(), points[i].end(), ',', '.');
        cell = points[i];
    }
    rows.Append(cells, rowid);
}

void ScenesListWindow::PlaceRows(GridRows&& rows) {
    model_->ShowRows(nullptr);
    model_->BeginReset();
    grid_.SetDataRows(std::move(rows));
    if (listSortColumn_ >= 0) SortRowsByColumn(grid_, listSortColumn_);
    model_->EndReset();
    filter_.Reset();
    ApplyFilter();  // placing rows leaves row 1 current, silently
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

void ScenesListWindow::ShowSortMark(int column) {
    sceneTable->horizontalHeader()->setSortIndicator(column, Qt::AscendingOrder);
}

void ScenesListWindow::SortByColumn(int column) {
    if (const std::optional<SortKey> key = ColumnSortKey(column)) {
        for (QAction* item : sortItems->actions()) {
            if (item->data().toInt() == static_cast<int>(*key)) item->trigger();
        }
        return;
    }
    listSortColumn_ = column;
    if (QAction* marked = sortItems->checkedAction()) marked->setChecked(false);
    ShowSortMark(column);
    model_->ShowRows(nullptr);
    model_->BeginReset();
    SortRowsByColumn(grid_, column);
    model_->EndReset();
    filter_.Reset();
    ApplyFilter();
    if (state_.DatabaseOpen) ActivateFirstShownRow();
}

void ScenesListWindow::ActivateFirstShownRow() {
    state_.SelectedRow = -1;
    const int first = ShownRow(INT_MIN);
    grid_.SetCurrentRow(first > 0 ? first : 1);
    SyncViewToGrid();
    ActivateCurrentRow();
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
    if (!state_.DatabaseOpen) return;
    if (!ReadList()) return;
    ActivateFirstShownRow();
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
    if (!state_.DatabaseOpen) return;
    if (!grid_.HasDataRows()) {
        ClearActivation();
        return;
    }
    if (grid_.CurrentRow() == state_.SelectedRow) return;
    if (!MayLeaveActiveScene()) return;

    state_.SelectedRow = grid_.CurrentRow();
    // The scene activated now (a saved frame is named after it).
    state_.SceneId = grid_.Cell(SceneColumn::Id, grid_.CurrentRow());
    activeKey_ = CurrentKey();
    RunHook(hooks_.Stop, "stopping the pages");
    // Whatever fails below, no page goes on showing the previous scene.
    RunHook(hooks_.ClearPages, "clearing the pages");
    RunHook(hooks_.FillDescription, "filling the scene description");
    if (!ExtractCurrentClip()) return;
    RunHook(hooks_.RebuildMap, "rebuilding the map page");
    RunHook(hooks_.Play, "playing the scene");
}

void ScenesListWindow::ClearActivation() {
    // A database without scenes: nothing to activate, and nothing of the previous one stays.
    state_.SelectedRow = -1;
    state_.SceneId.clear();
    activeKey_ = SceneKey();
    RunHook(hooks_.Stop, "stopping the pages");
    RunHook(hooks_.ClearPages, "clearing the pages");
    RunHook(hooks_.ClearDescription, "clearing the scene description");
}

bool ScenesListWindow::ExtractCurrentClip() {
    state_.SceneWithoutClip = false;
    if (!database_) return true;
    const SceneKey key = CurrentKey();
    try {
        if (!database_->ExtractClip(key, state_.SceneVideoFile))
            throw DatabaseReadError("the scene is no longer in the database");
    } catch (const std::exception& e) {
        // The old clip is gone, so nothing plays rather than another scene's clip.
        qCWarning(lcStore) << "clip of scene" << key.id << "not read:" << e.what();
        dialogs_.ShowMessage(QStringLiteral("Can't read video data from file\n\nThe clip of "
                                            "scene %1 could not be read: %2")
                                 .arg(key.id, QString::fromUtf8(e.what())));
        return false;
    }
    // A NULL or empty video: the clip pages say so instead of failing to render it.
    state_.SceneWithoutClip = QFileInfo(state_.SceneVideoFile).size() == 0;
    return true;
}

void ScenesListWindow::RunHook(const std::function<void()>& hook, const char* what) {
    // A step that fails is reported and the activation goes on: a map page that cannot be
    // written must not keep the scene from playing.
    if (hook) RunReportingFailure(dialogs_, lcApp(), what, hook);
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
    if (state_.DatabaseOpen && ShownRow(INT_MIN) > 0) SetRow(ShownRow(INT_MIN));
}

void ScenesListWindow::GoToPreviousRow() {
    if (state_.DatabaseOpen && ShownRow(-1) > 0) SetRow(ShownRow(-1));
}

void ScenesListWindow::GoToNextRow() {
    if (state_.DatabaseOpen && ShownRow(1) > 0 && ShownRow(1) < grid_.RowCount())
        SetRow(ShownRow(1));
}

void ScenesListWindow::GoToLastRow() {
    if (state_.DatabaseOpen && ShownRow(INT_MAX) > 0) SetRow(ShownRow(INT_MAX));
}

}  // namespace orvanta
