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
#include <numeric>

#include "platform/Logging.h"
#include "scenes/ShownScenesProxy.h"
#include "store/ColumnOrder.h"
#include "store/ShownText.h"
#include "text/TextRoutines.h"
#include "ui/Dialogs.h"

namespace orvanta {

ScenesListWindow::ScenesListWindow(SceneSession& session, Dialogs& dialogs, QWidget* parent)
    : QWidget(parent, Qt::Window), session_(session), dialogs_(dialogs) {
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

void ScenesListWindow::BuildSceneTable() {
    model_ = new ShownScenesProxy(this);
    sceneTable = new QTableView(this);
    sceneTable->setObjectName(QStringLiteral("sceneTable"));
    sceneTable->setModel(model_);
    sceneTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab moves on to the next control rather than from cell to cell.
    sceneTable->setTabKeyNavigation(false);
    // The whole line of the current row is marked; the current cell still picks the status text.
    sceneTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Several scenes may be chosen (for the exports); the current row is the active scene.
    sceneTable->setSelectionMode(QAbstractItemView::ExtendedSelection);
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
    for (int section = 0; section < kListColumns; ++section) {
        const ListColumn c = ColumnAt(section);
        int width = std::max(ColumnWidth(c), headerFont.horizontalAdvance(ColumnTitle(c)) + 30);
        if (c == ListColumn::Date)
            width = std::max(width, cellFont.horizontalAdvance(QStringLiteral("0000-00-00")) + 12);
        if (c == ListColumn::Time)
            width = std::max(width, cellFont.horizontalAdvance(QStringLiteral("00:00:00")) + 12);
        sceneTable->setColumnWidth(section, width);
    }
    connect(sceneTable->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int section) { SortByColumn(ColumnAt(section)); });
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
    ShowSortMark(ListColumn::Id, false);
    connect(sceneTable, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { sortMenu->popup(sceneTable->viewport()->mapToGlobal(at)); });
}

void ScenesListWindow::ConnectSceneTable() {
    connect(sceneTable->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current, const QModelIndex&) {
                if (current.isValid())
                    OnViewCurrentChanged(current.row(), ColumnAt(current.column()));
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
    // As a click on the order's column header would, but always ascending.
    connect(item, &QAction::triggered, this, [this, key] {
        const ListColumn column = SortKeyColumn(key);
        if (!session_.IsOpen()) {
            MarkSortItem(key);
            ShowSortMark(column, false);
            return;
        }
        if (session_.StepRunning() || !session_.ReadList(key)) {
            // Refused: the mark goes back to the order the list is in.
            MarkSortItem(ownSort_ ? std::nullopt : std::optional<SortKey>(session_.Order()));
            return;
        }
        ownSort_ = false;
        MarkSortItem(key);
        ShowSortMark(column, false);
    });
    return item;
}

SortKey ScenesListWindow::MarkedSortKey() const {
    const QAction* marked = sortItems->checkedAction();
    return marked ? static_cast<SortKey>(marked->data().toInt()) : SortKey::Id;
}

void ScenesListWindow::MarkSortItem(std::optional<SortKey> key) {
    for (QAction* item : sortItems->actions())
        item->setChecked(key && item->data().toInt() == static_cast<int>(*key));
}

void ScenesListWindow::ConnectSession() {
    connect(&session_, &SceneSession::listChanged, this, &ScenesListWindow::TakeList);
    connect(&session_, &SceneSession::databaseOpened, this, [this] {
        setWindowTitle(session_.ReadOnly() ? tr("Scenes list (read-only)") : tr("Scenes list"));
        filterEdit->clear();  // a search belongs to the database it was typed for
        ActivateFirstShownRow();
    });
    connect(&session_, &SceneSession::stepStarted, this, &ScenesListWindow::ShowStepRunning);
    connect(&session_, &SceneSession::stepFinished, this, &ScenesListWindow::ShowStepEnded);
    // Whoever activated the scene, its row is the current and chosen one. A move of the view's
    // own is marked by the view itself (a Ctrl+click adds its row to the chosen ones).
    connect(&session_, &SceneSession::sceneActivation, this, [this] {
        if (!viewMoving_) ShowActiveScene({session_.Wanted()});
        ShowStatusText();
    });
}

void ScenesListWindow::TakeList(const ListChange& change) {
    // Kept by key from the list shown so far: rows move and numbers change with a re-read.
    const std::vector<SceneKey> selected = SelectedKeys();
    const int formerRow = CurrentShownRow();
    filter_.Reset();
    Place(session_.List());
    const auto activateAt = [this](int shownRow) {
        const int shown = model_->rowCount();
        if (shown == 0) {
            ActivateFirstShownRow();
            return;
        }
        const int row = std::clamp(shownRow, 0, shown - 1);
        Activate(model_->List()->Key(static_cast<size_t>(model_->ListRow(row))));
    };
    using Cause = ListChange::Cause;
    switch (change.cause) {
        case Cause::Opened:
            break;  // databaseOpened follows
        case Cause::Reread:
        case Cause::Written:
        case Cause::Saved:
            // Another order, or the saved scene's new cells: the active scene stays active (what
            // plays goes on) and the chosen scenes stay chosen, wherever their rows now stand.
            if (!session_.Wanted().id.isEmpty() && !session_.List()->Find(session_.Wanted()))
                ActivateFirstShownRow();
            else
                ShowActiveScene(selected);
            break;
        case Cause::Deleted:
            // The scene that takes the deleted one's place is activated, once.
            activateAt(formerRow);
            break;
        case Cause::Undone:
        case Cause::Redone: {
            // The step's own row, by its rowid where the table has them: ids may repeat. A scene
            // a redo deleted again: the one that takes its place is activated, as after Delete.
            const std::optional<size_t> row = session_.List()->Find(change.key);
            const int shownRow = row ? model_->ShownRow(static_cast<int>(*row)) : -1;
            if (row && shownRow < 0) {
                Activate(change.key);  // found, but not by the find text
            } else {
                activateAt(shownRow >= 0 ? shownRow : formerRow);
            }
            break;
        }
    }
}

std::vector<size_t> ScenesListWindow::OrderOf(const SceneList& list) const {
    std::vector<size_t> order;
    if (ownSort_) {
        if (const std::optional<SceneField> field = FieldOfColumn(sortColumn_))
            return OrderByField(list, *field, NumbersColumn(sortColumn_), sortDescending_);
        // N numbers the rows as read.
    }
    if (!sortDescending_) return order;
    order.resize(list.Size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = order.size() - 1 - i;
    return order;
}

void ScenesListWindow::Place(const SceneListSnapshot& list) {
    order_ = OrderOf(*list);
    const std::vector<int>& kept = filter_.Apply(*list, filterEdit->text());
    syncing_ = true;
    model_->Show(list, order_, filter_.Active() ? &kept : nullptr);
    syncing_ = false;
    countText_->setVisible(filter_.Active());
    if (filter_.Active())
        countText_->setText(
            FilterCountText(static_cast<int>(kept.size()), static_cast<int>(list->Size())));
}

void ScenesListWindow::ApplyFilter() {
    const std::vector<SceneKey> selected = SelectedKeys();
    const std::vector<int>& kept = filter_.Apply(*model_->List(), filterEdit->text());
    syncing_ = true;
    model_->Show(model_->List(), order_, filter_.Active() ? &kept : nullptr);
    syncing_ = false;
    countText_->setVisible(filter_.Active());
    if (filter_.Active())
        countText_->setText(FilterCountText(static_cast<int>(kept.size()),
                                            static_cast<int>(model_->List()->Size())));
    ShowActiveScene(selected);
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
        // An export (the report, the scenes for other programs) reads the open database to its end.
        dialogs_.ShowMessage(tr("An export is reading the open database; \"%1\" can be opened "
                                "when it is done.")
                                 .arg(path));
        return false;
    }
    const auto open = [this, path] {
        show();
        return session_.Open(path, MarkedSortKey());
    };
    switch (session_.LeaveActiveScene([open] { open(); })) {
        case Leaving::Free:
            return open();
        case Leaving::Saving:
            return true;
        case Leaving::Stays:
            return false;
    }
    return false;
}

void ScenesListWindow::ShowSortMark(ListColumn column, bool descending) {
    sortColumn_ = column;
    sortDescending_ = descending;
    // The desktop's convention is an arrow pointing up for an ascending order; the header draws
    // Qt's "ascending" as one pointing down, so it is told the other way round.
    sceneTable->horizontalHeader()->setSortIndicator(
        SectionOf(column), descending ? Qt::AscendingOrder : Qt::DescendingOrder);
}

void ScenesListWindow::SortByColumn(ListColumn column) {
    const std::optional<SortKey> key = ColumnSortKey(column);
    if (!session_.IsOpen()) {
        // Nothing listed yet: the column's order is the one the next file opens in.
        if (key) MarkSortItem(key);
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
    if (key && *key != session_.Order()) {
        if (!session_.ReadList(*key)) {
            ShowSortMark(sortColumn_, sortDescending_);
            return;
        }
        // The list read in the new order is placed when it comes (TakeList).
        ownSort_ = false;
        MarkSortItem(key);
        ShowSortMark(column, descending);
        return;
    }
    // The database's order read already (turned round), or a sort in the list itself.
    ownSort_ = !key;
    MarkSortItem(key);
    ShowSortMark(column, descending);
    const std::vector<SceneKey> selected = SelectedKeys();
    Place(model_->List());
    ShowActiveScene(selected);
}

void ScenesListWindow::ResortByMarkedOrder() {
    if (session_.IsOpen()) session_.ReadList(MarkedSortKey());
}

void ScenesListWindow::ShowActiveScene(const std::vector<SceneKey>& selected) {
    QItemSelectionModel* selection = sceneTable->selectionModel();
    const SceneList& list = *model_->List();
    // The shown rows to select, as runs of neighbours: one range each, however many are chosen.
    std::vector<int> rows;
    rows.reserve(selected.size() + 1);
    for (const std::optional<size_t>& row : list.FindAll(selected)) {
        if (!row) continue;
        const int shown = model_->ShownRow(static_cast<int>(*row));
        if (shown >= 0) rows.push_back(shown);
    }
    const int current = CurrentShownRow();
    if (current >= 0) rows.push_back(current);
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    QItemSelection chosen;
    for (size_t i = 0; i < rows.size();) {
        size_t j = i;
        while (j + 1 < rows.size() && rows[j + 1] == rows[j] + 1) ++j;
        chosen.select(model_->index(rows[i], 0), model_->index(rows[j], kListColumns - 1));
        i = j + 1;
    }
    syncing_ = true;
    selection->clear();
    if (current >= 0) {
        const QModelIndex index = model_->index(current, SectionOf(currentColumn_));
        selection->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
        sceneTable->scrollTo(index);
    }
    selection->select(chosen, QItemSelectionModel::Select);
    syncing_ = false;
}

int ScenesListWindow::CurrentShownRow() const {
    const SceneKey& active = session_.Wanted();
    if (active.id.isEmpty() && !active.rowid) return -1;
    const std::optional<size_t> row = model_->List()->Find(active);
    if (!row) return -1;
    return model_->ShownRow(static_cast<int>(*row));
}

void ScenesListWindow::ActivateFirstShownRow() {
    if (model_->rowCount() == 0) {
        // A database without scenes (or none found): nothing of the previous one stays.
        if (session_.IsOpen() && model_->List()->Empty()) session_.Deactivate();
        ShowStatusText();
        return;
    }
    Activate(model_->List()->Key(static_cast<size_t>(model_->ListRow(0))));
}

int ScenesListWindow::ShownRowFrom(int step) const {
    const int shown = model_->rowCount();
    if (shown == 0) return -1;
    if (step == INT_MIN) return 0;
    if (step == INT_MAX) return shown - 1;
    const int current = CurrentShownRow();
    if (current >= 0) {
        const int target = current + step;
        return target >= 0 && target < shown ? target : -1;
    }
    // The active scene is not shown (the find text leaves it out): step from where it stands in
    // the list's order.
    const std::optional<size_t> active = model_->List()->Find(session_.Wanted());
    if (!active) return -1;
    const std::vector<size_t> order = model_->Order();
    const auto at = std::find(order.begin(), order.end(), *active);
    if (at == order.end()) return -1;
    const int direction = step > 0 ? 1 : -1;
    int left = std::abs(step);
    for (auto p = at - order.begin() + direction; p >= 0 && p < static_cast<long>(order.size());
         p += direction) {
        const int row = model_->ShownRow(static_cast<int>(order[static_cast<size_t>(p)]));
        if (row >= 0 && --left == 0) return row;
    }
    return -1;
}

void ScenesListWindow::GoToShownRow(int shownRow) {
    if (shownRow < 0 || shownRow >= model_->rowCount()) return;
    sceneTable->selectionModel()->setCurrentIndex(
        model_->index(shownRow, SectionOf(currentColumn_)),
        QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void ScenesListWindow::ActivateScene(const SceneKey& key) {
    if (!session_.IsOpen() || !model_->List()->Find(key)) return;
    LeaveFor(key);
}

void ScenesListWindow::OnViewCurrentChanged(int shownRow, ListColumn column) {
    if (syncing_) return;
    currentColumn_ = column;
    const int row = model_->ListRow(shownRow);
    if (row < 0 || !session_.IsOpen()) return;
    const SceneKey key = model_->List()->Key(static_cast<size_t>(row));
    if (key.rowid == session_.Wanted().rowid && key.id == session_.Wanted().id) {
        ShowStatusText();
        return;
    }
    viewMoving_ = true;
    LeaveFor(key);
    viewMoving_ = false;
}

void ScenesListWindow::ShowStatusText() {
    const int row = model_->ListRow(CurrentShownRow());
    const std::optional<SceneField> field = FieldOfColumn(currentColumn_);
    QString text;
    if (row >= 0)
        text = field ? model_->List()->Text(*field, static_cast<size_t>(row))
                     : model_->index(CurrentShownRow(), 0).data().toString();
    statusText_->setText(ShownText(text));
}

void ScenesListWindow::Activate(const SceneKey& key) {
    // The session's sceneActivation puts the view on the row.
    session_.Activate(key);
}

SceneKey ScenesListWindow::CurrentKey() const { return session_.Wanted(); }

std::vector<SceneKey> ScenesListWindow::SelectedKeys() const {
    std::vector<int> rows;
    for (const QModelIndex& index : sceneTable->selectionModel()->selectedRows())
        rows.push_back(index.row());
    std::sort(rows.begin(), rows.end());
    std::vector<SceneKey> keys;
    for (int shown : rows) {
        const int row = model_->ListRow(shown);
        if (row >= 0) keys.push_back(model_->List()->Key(static_cast<size_t>(row)));
    }
    return keys;
}

OrderedScenes ScenesListWindow::ShownScenes() const {
    return OrderedScenes{model_->List(), order_};
}

ScenesListWindow::ExportRows ScenesListWindow::RowsToExport() const {
    ExportRows rows{OrderedScenes{model_->List(), {}}, ExportRows::Kind::All};
    std::vector<int> shown;
    for (const QModelIndex& index : sceneTable->selectionModel()->selectedRows())
        shown.push_back(index.row());
    if (shown.size() > 1) {
        rows.kind = ExportRows::Kind::Chosen;
        std::sort(shown.begin(), shown.end());
    } else if (filter_.Active()) {
        rows.kind = ExportRows::Kind::Found;
        shown.resize(static_cast<size_t>(model_->rowCount()));
        std::iota(shown.begin(), shown.end(), 0);
    } else {
        rows.scenes.order = order_;
        return rows;
    }
    // Shown rows run in the list's order, so their list rows are that order's part.
    for (int row : shown)
        if (const int listRow = model_->ListRow(row); listRow >= 0)
            rows.scenes.order.push_back(static_cast<size_t>(listRow));
    return rows;
}

// Navigation moves through the rows the filter shows.
void ScenesListWindow::GoToFirstRow() {
    if (session_.IsOpen()) GoToShownRow(ShownRowFrom(INT_MIN));
}

void ScenesListWindow::GoToPreviousRow() {
    if (session_.IsOpen()) GoToShownRow(ShownRowFrom(-1));
}

void ScenesListWindow::GoToNextRow() {
    if (session_.IsOpen()) GoToShownRow(ShownRowFrom(1));
}

void ScenesListWindow::GoToLastRow() {
    if (session_.IsOpen()) GoToShownRow(ShownRowFrom(INT_MAX));
}

}  // namespace orvanta
