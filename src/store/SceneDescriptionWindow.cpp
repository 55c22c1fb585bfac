#include "store/SceneDescriptionWindow.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "platform/Dialogs.h"
#include "platform/Logging.h"
#include "state/AppState.h"
#include "store/SceneDatabase.h"
#include "store/ScenesListWindow.h"

namespace orvanta {
namespace {

const char* const kKeys[] = {"Id",    "Scene",    "Priority", "Date",      "Time",
                             "Title", "Location", "Latitude", "Longitude", "Persons",
                             "File",  "Position", "Duration"};
constexpr int kRows = 13;

// The scenes list column that activation copies into each editor row (1-based rows).
int ColumnOfRow(int row) { return row <= 10 ? row : row + 1; }

}  // namespace

SceneDescriptionWindow::SceneDescriptionWindow(AppState& state, Dialogs& dialogs,
                                               ScenesListWindow& scenesList, QWidget* parent)
    : QWidget(parent, Qt::Window), state_(state), dialogs_(dialogs), list_(scenesList) {
    setWindowTitle(QStringLiteral("Scene description"));
    setObjectName(QStringLiteral("description"));
    move(800, 0);
    resize(439, 482);

    valueEditor = new QTableWidget(kRows, 2, this);
    valueEditor->setObjectName(QStringLiteral("valueEditor"));
    valueEditor->setHorizontalHeaderLabels({QStringLiteral("Key"), QStringLiteral("Value")});
    valueEditor->verticalHeader()->hide();
    valueEditor->setColumnWidth(0, 78);
    valueEditor->setColumnWidth(1, 355);
    valueEditor->horizontalHeader()->setStretchLastSection(true);
    valueEditor->setFixedHeight(273);
    // The thirteen rows and the title fit the window height without a scroll bar.
    valueEditor->verticalHeader()->setMinimumSectionSize(18);
    valueEditor->verticalHeader()->setDefaultSectionSize(19);
    valueEditor->horizontalHeader()->setFixedHeight(22);
    valueEditor->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    valueEditor->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    valueEditor->setEditTriggers(QAbstractItemView::AllEditTriggers);
    for (int r = 0; r < kRows; ++r) {
        auto* key = new QTableWidgetItem(QString::fromLatin1(kKeys[r]));
        key->setFlags(Qt::ItemIsEnabled);  // keys are not editable
        valueEditor->setItem(r, 0, key);
        valueEditor->setItem(r, 1, new QTableWidgetItem());
    }

    descriptionEdit = new QPlainTextEdit(this);
    descriptionEdit->setObjectName(QStringLiteral("descriptionEdit"));
    descriptionEdit->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    descriptionEdit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("buttonPanel"));
    panel->setFixedHeight(45);
    auto* buttons = new QHBoxLayout(panel);
    buttons->setContentsMargins(3, 3, 3, 3);
    saveButton = new QPushButton(QStringLiteral("Save changes"), panel);
    saveButton->setObjectName(QStringLiteral("saveButton"));
    saveButton->setFixedSize(100, 39);
    deleteButton = new QPushButton(QStringLiteral("Delete record"), panel);
    deleteButton->setObjectName(QStringLiteral("deleteButton"));
    deleteButton->setFixedSize(100, 39);
    buttons->addWidget(saveButton);
    buttons->addStretch(1);
    buttons->addWidget(deleteButton);
    connect(saveButton, &QPushButton::clicked, this, &SceneDescriptionWindow::SaveChanges);
    connect(deleteButton, &QPushButton::clicked, this, &SceneDescriptionWindow::DeleteScene);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(valueEditor);
    layout->addWidget(descriptionEdit, 1);
    layout->addWidget(panel);
}

QString SceneDescriptionWindow::Value(int row) const {
    return valueEditor->item(row - 1, 1)->text();
}

void SceneDescriptionWindow::SetValue(int row, const QString& text) {
    valueEditor->item(row - 1, 1)->setText(text);
}

void SceneDescriptionWindow::FillFromCurrentRow() {
    const SceneGrid& grid = list_.Grid();
    const int row = grid.CurrentRow();
    descriptionEdit->setPlainText(grid.Cell(SceneColumn::Description, row));
    for (int r = 1; r <= kRows; ++r) SetValue(r, grid.Cell(ColumnOfRow(r), row));
    activeId_ = grid.Cell(SceneColumn::Id, row);
    hasScene_ = true;
}

void SceneDescriptionWindow::Clear() {
    descriptionEdit->clear();
    for (int r = 1; r <= kRows; ++r) SetValue(r, QString());
    activeId_.clear();
    hasScene_ = false;
}

void SceneDescriptionWindow::SaveChanges() {
    SceneDatabase* db = list_.Database();
    if (!db || !hasScene_) {
        dialogs_.ShowMessage(QStringLiteral("No scene is open to save."));
        return;
    }
    // The memo's lines are stored joined with CR LF, as the description column holds them.
    QString description = descriptionEdit->toPlainText();
    description.replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
        .replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    const SceneEdit edit{Value(2), Value(3),  Value(4),  Value(5),  Value(6),  Value(7),   Value(8),
                         Value(9), Value(10), Value(11), Value(12), Value(13), description};
    try {
        db->SaveScene(activeId_, edit);
    } catch (const std::exception& e) {
        qCWarning(lcStore) << "scene" << activeId_ << "not saved:" << e.what();
        dialogs_.ShowMessage(QString::fromUtf8(e.what()));
        return;
    }
    hide();
    const int before = list_.Grid().CurrentRow();
    if (!list_.ReadList()) return;
    // The saved scene may have moved in the sort order: the current row follows it, and since it
    // stays the selected scene nothing is activated again (what plays goes on playing).
    const int row = list_.RowOfId(activeId_);
    state_.SelectedRow = row > 0 ? row : before;
    list_.SetRow(state_.SelectedRow);
    list_.ActivateCurrentRow();
}

void SceneDescriptionWindow::DeleteScene() {
    if (!dialogs_.AskYesNo(QStringLiteral("Delete record?"), QStringLiteral("Confirmation")))
        return;
    SceneDatabase* db = list_.Database();
    if (!db || !hasScene_) {
        dialogs_.ShowMessage(QStringLiteral("No scene is open to delete."));
        return;
    }
    const int shown = list_.RowOfId(activeId_);
    const int r = shown > 0 ? shown : list_.Grid().CurrentRow();
    try {
        db->DeleteScene(activeId_);
    } catch (const std::exception& e) {
        qCWarning(lcStore) << "scene" << activeId_ << "not deleted:" << e.what();
        dialogs_.ShowMessage(QString::fromUtf8(e.what()));
        return;
    }
    hide();
    if (!list_.ReadList()) return;
    const int rows = list_.Grid().RowCount();
    // SelectedRow is cleared before the move, so the scene that takes the place is activated once.
    state_.SelectedRow = -1;
    list_.SetRow(r < rows ? r : rows - 1);
    list_.ActivateCurrentRow();
}

}  // namespace orvanta
