#include "store/ScenesListWindow.h"

#include <QActionGroup>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStatusBar>
#include <QTableView>
#include <QVBoxLayout>

#include "platform/Dialogs.h"
#include "state/AppState.h"
#include "store/SceneGridModel.h"
#include "text/TextRoutines.h"

namespace orvanta {

ScenesListWindow::ScenesListWindow(AppState& state, Dialogs& dialogs, SceneGrid& grid,
                                   QWidget* parent)
    : QWidget(parent, Qt::Window), state_(state), dialogs_(dialogs), grid_(grid) {
    setWindowTitle(QStringLiteral("Scenes list"));
    setObjectName(QStringLiteral("scenesList"));
    move(0, 600);
    resize(1118, 301);

    model_ = new SceneGridModel(grid_, this);
    sceneTable = new QTableView(this);
    sceneTable->setObjectName(QStringLiteral("sceneTable"));
    sceneTable->setModel(model_);
    sceneTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sceneTable->setSelectionBehavior(QAbstractItemView::SelectItems);
    sceneTable->setSelectionMode(QAbstractItemView::ContiguousSelection);
    sceneTable->verticalHeader()->hide();
    sceneTable->verticalHeader()->setDefaultSectionSize(18);
    sceneTable->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    sceneTable->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    sceneTable->horizontalHeader()->setHighlightSections(false);
    sceneTable->setWordWrap(false);
    sceneTable->setShowGrid(true);
    for (int c = 0; c < SceneGrid::kColumns; ++c)
        sceneTable->setColumnWidth(c, SceneGrid::Widths()[static_cast<size_t>(c)]);
    sceneTable->setContextMenuPolicy(Qt::CustomContextMenu);

    sortMenu = new QMenu(this);
    sortItems = new QActionGroup(this);
    sortItems->setExclusive(true);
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
    connect(sceneTable, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { sortMenu->popup(sceneTable->viewport()->mapToGlobal(at)); });

    connect(sceneTable->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current, const QModelIndex&) {
                if (current.isValid()) OnViewCurrentChanged(current.row(), current.column());
            });
    // A click on the cell that is already current still shows its text, as any click does.
    connect(sceneTable, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
        if (index.isValid() && index.row() + 1 == grid_.CurrentRow() &&
            index.column() == currentColumn_)
            ActivateCurrentRow();
    });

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

    statusBar = new QStatusBar(this);
    statusBar->setObjectName(QStringLiteral("statusBar"));
    statusBar->setSizeGripEnabled(false);
    statusText_ = new QLabel(statusBar);
    statusText_->setMinimumWidth(50);
    statusBar->addWidget(statusText_, 1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(sceneTable, 1);
    layout->addWidget(panel);
    layout->addWidget(statusBar);

    state_.SelectedRow = -1;
}

ScenesListWindow::~ScenesListWindow() = default;

QAction* ScenesListWindow::AddSortItem(const QString& caption, SortKey key) {
    QAction* item = sortMenu->addAction(caption);
    item->setCheckable(true);
    item->setData(static_cast<int>(key));
    sortItems->addAction(item);
    // Mark the item, then re-read in its order.
    connect(item, &QAction::triggered, this, [this, item] {
        item->setChecked(true);
        ResortAndActivateFirst();
    });
    return item;
}

SortKey ScenesListWindow::MarkedSortKey() const {
    const QAction* marked = sortItems->checkedAction();
    return marked ? static_cast<SortKey>(marked->data().toInt()) : SortKey::Id;
}

void ScenesListWindow::ChooseAndOpen() {
    const std::optional<QString> chosen = dialogs_.OpenFileName(state_.DatabasePath);
    if (!chosen) return;
    OpenFile(*chosen);
}

bool ScenesListWindow::OpenFile(const QString& path) {
    show();
    if (!ReadList(path)) return false;
    SetRow(1);
    state_.SelectedRow = -1;
    ActivateCurrentRow();
    return true;
}

bool ScenesListWindow::ReadList(const QString& path) {
    const QString target = path.isEmpty() ? state_.DatabasePath : path;
    // The new file is opened and read on its own connection first: a file that fails leaves the
    // database that was open before open and in use, so Save and Delete never hit the wrong file.
    std::unique_ptr<SceneDatabase> opened;
    SceneDatabase* db = database_ && database_->Path() == target ? database_.get() : nullptr;
    if (!db) {
        try {
            opened = SceneDatabase::Open(target);
        } catch (const DatabaseOpenError&) {
            dialogs_.ShowMessage(QStringLiteral("Can't open file"));
            return false;
        }
        db = opened.get();
    }
    // Each row goes straight into its place in the new list: no second copy of 100 000 rows.
    std::vector<SceneGrid::Row> rows;
    try {
        db->ReadSceneList(MarkedSortKey(), [&rows](SceneFields&& fields) {
            rows.push_back(PlacedRow(std::move(fields), rows.size() + 1));
        });
    } catch (const DatabaseStatementError& e) {
        dialogs_.ShowMessage(QStringLiteral("The file holds no readable scene table:\n") + target +
                             QStringLiteral("\n\n") + QString::fromUtf8(e.what()));
        return false;
    } catch (const DatabaseReadError&) {
        dialogs_.ShowMessage(QStringLiteral("Can't read information"));
        return false;
    }
    if (opened) database_ = std::move(opened);
    state_.DatabasePath = target;
    PlaceRows(std::move(rows));
    state_.DatabaseOpen = true;
    if (hooks_.DatabaseOpened) hooks_.DatabaseOpened(target);
    return true;
}

SceneGrid::Row ScenesListWindow::PlacedRow(SceneFields&& fields, size_t number) {
    SceneGrid::Row row;
    row[SceneColumn::N] = QString::number(number);
    for (size_t f = 0; f < fields.size(); ++f) row[f + 1] = std::move(fields[f]);
    // Coordinates are listed with a point, whatever separator the database holds.
    for (int column : {SceneColumn::Latitude, SceneColumn::Longitude}) {
        QString& cell = row[static_cast<size_t>(column)];
        if (cell.contains(QLatin1Char(',')))
            cell = ReplaceAll(QStringLiteral(","), QStringLiteral("."), cell);
    }
    return row;
}

void ScenesListWindow::PlaceRows(std::vector<SceneGrid::Row>&& rows) {
    model_->BeginReset();
    grid_.SetDataRows(std::move(rows));
    model_->EndReset();
    SyncViewToGrid();  // placing rows leaves row 1 current, silently
}

void ScenesListWindow::ResortAndActivateFirst() {
    if (!state_.DatabaseOpen) return;
    if (!ReadList()) return;
    state_.SelectedRow = -1;
    SetRow(1);
    ActivateCurrentRow();
}

void ScenesListWindow::SetRow(int row) {
    if (!grid_.SetCurrentRow(row)) return;
    SyncViewToGrid();
    ActivateCurrentRow();
}

void ScenesListWindow::SyncViewToGrid() {
    if (!grid_.HasDataRows()) return;
    syncing_ = true;
    const QModelIndex index = model_->index(grid_.CurrentRow() - 1, currentColumn_);
    sceneTable->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    sceneTable->scrollTo(index);
    syncing_ = false;
}

void ScenesListWindow::OnViewCurrentChanged(int viewRow, int column) {
    if (syncing_) return;
    currentColumn_ = column;
    grid_.SetCurrentRow(viewRow + 1);
    ActivateCurrentRow();
}

void ScenesListWindow::ActivateCurrentRow() {
    statusText_->setText(grid_.Cell(currentColumn_, grid_.CurrentRow()));
    // Before any database the empty starting rows hold no scene to activate.
    if (!state_.DatabaseOpen) return;
    if (!grid_.HasDataRows()) {
        // A database without scenes: nothing to activate, and nothing of the previous one stays.
        state_.SelectedRow = -1;
        if (hooks_.Stop) hooks_.Stop();
        if (hooks_.ClearDescription) hooks_.ClearDescription();
        return;
    }
    if (grid_.CurrentRow() == state_.SelectedRow) return;

    state_.SelectedRow = grid_.CurrentRow();
    state_.SceneId = grid_.Cell(SceneColumn::Id, grid_.CurrentRow());
    if (hooks_.Stop) hooks_.Stop();
    if (hooks_.FillDescription) hooks_.FillDescription();
    if (database_) {
        try {
            database_->ExtractClip(grid_.Cell(SceneColumn::Id, grid_.CurrentRow()),
                                   state_.SceneVideoFile);
        } catch (const DatabaseReadError&) {
            dialogs_.ShowMessage(QStringLiteral("Can't read video data from file"));
            return;
        } catch (const DatabaseStatementError&) {
            // The clip statement itself could not run: play whatever the scene video file holds.
        }
    }
    if (hooks_.RebuildMap) hooks_.RebuildMap();
    if (hooks_.Play) hooks_.Play();
}

int ScenesListWindow::RowOfId(const QString& id) const {
    for (int r = 1; r < grid_.RowCount(); ++r) {
        if (grid_.Cell(SceneColumn::Id, r) == id) return r;
    }
    return 0;
}

void ScenesListWindow::GoToFirstRow() {
    if (state_.DatabaseOpen) SetRow(1);
}

void ScenesListWindow::GoToPreviousRow() {
    if (state_.DatabaseOpen && grid_.CurrentRow() > 1) SetRow(grid_.CurrentRow() - 1);
}

void ScenesListWindow::GoToNextRow() {
    if (state_.DatabaseOpen && grid_.CurrentRow() < grid_.RowCount() - 1)
        SetRow(grid_.CurrentRow() + 1);
}

void ScenesListWindow::GoToLastRow() {
    if (state_.DatabaseOpen) SetRow(grid_.RowCount() - 1);
}

}  // namespace orvanta
