#include "store/SceneDescriptionWindow.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QTextDocument>
#include <QVBoxLayout>

#include "platform/Dialogs.h"
#include "platform/Logging.h"
#include "state/AppState.h"
#include "store/SceneDatabase.h"
#include "store/SceneHistory.h"
#include "store/ScenesListWindow.h"
#include "store/ShownText.h"

namespace orvanta {
namespace {

const char* const kKeys[] = {"Id",    "Scene",    "Priority", "Date",      "Time",
                             "Title", "Location", "Latitude", "Longitude", "Persons",
                             "File",  "Position", "Duration"};
constexpr int kRows = 13;

// The scenes list column that activation copies into each editor row (1-based rows).
int ColumnOfRow(int row) { return row <= 10 ? row : row + 1; }

// The columns a save writes: the undo snapshot takes only these, never the clip.
std::vector<QString> EditedColumns(const std::vector<FieldEdit>& edits) {
    std::vector<QString> columns;
    for (const FieldEdit& edit : edits) columns.push_back(SceneDatabase::FieldColumn(edit.field));
    return columns;
}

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
        auto* value = new QTableWidgetItem();
        // The id names the row; Save never writes it.
        if (r == 0) value->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        valueEditor->setItem(r, 1, value);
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
    connect(valueEditor, &QTableWidget::itemChanged, this, &SceneDescriptionWindow::ShowEditMark);
    // Every change of the text, not only of the modified flag: text typed and deleted again leaves
    // the document modified but the scene's description unchanged.
    connect(descriptionEdit->document(), &QTextDocument::contentsChanged, this,
            &SceneDescriptionWindow::ShowEditMark);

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

bool SceneDescriptionWindow::PlaceAt(const QString& latitude, const QString& longitude) {
    if (!hasScene_) return false;
    SetValue(SceneColumn::Location, latitude + QLatin1Char(',') + longitude);
    SetValue(SceneColumn::Latitude, latitude);
    SetValue(SceneColumn::Longitude, longitude);
    return true;
}

void SceneDescriptionWindow::FillFromCurrentRow() {
    const SceneGrid& grid = list_.Grid();
    const int row = grid.CurrentRow();
    const QString description = grid.Cell(SceneColumn::Description, row);
    // An edit of a part would store the part, so a description too long to lay out is shown in
    // part and cannot be edited here; left unmodified, Save never writes it.
    const bool whole = description.size() <= kMemoCharacters;
    descriptionEdit->setReadOnly(!whole);
    descriptionEdit->setPlainText(whole ? description : ShownText(description, kMemoCharacters));
    for (int r = 1; r <= kRows; ++r) {
        const QString text = grid.Cell(ColumnOfRow(r), row);
        SetValue(r, ShownText(text));
        // The same for a field cut for display; the id is never editable.
        const bool editable = r > 1 && text.size() <= kShownCharacters;
        valueEditor->item(r - 1, 1)->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable |
                                              (editable ? Qt::ItemIsEditable : Qt::NoItemFlags));
    }
    activeKey_ = list_.CurrentKey();
    hasScene_ = true;
    filledDescription_ = description;
    KeepAsFilled();
}

void SceneDescriptionWindow::Clear() {
    descriptionEdit->setReadOnly(false);
    descriptionEdit->clear();
    for (int r = 1; r <= kRows; ++r) SetValue(r, QString());
    activeKey_ = SceneKey();
    hasScene_ = false;
    filledDescription_.clear();
    KeepAsFilled();
}

void SceneDescriptionWindow::KeepAsFilled() {
    for (int r = 1; r <= kRows; ++r) filled_[static_cast<size_t>(r)] = Value(r);
    if (DescriptionEdited()) filledDescription_ = descriptionEdit->toPlainText();
    descriptionEdit->document()->setModified(false);
    filledMemo_ = descriptionEdit->toPlainText();
    ShowEditMark();
}

bool SceneDescriptionWindow::DescriptionEdited() const {
    // The flag first: a memo nobody typed in costs no comparison.
    return descriptionEdit->document()->isModified() &&
           descriptionEdit->toPlainText() != filledMemo_;
}

bool SceneDescriptionWindow::HasUnsavedEdits() const {
    if (!hasScene_) return false;
    if (DescriptionEdited()) return true;
    for (int r = 2; r <= kRows; ++r)
        if (Value(r) != filled_[static_cast<size_t>(r)]) return true;
    return false;
}

void SceneDescriptionWindow::ShowEditMark() {
    setWindowTitle(HasUnsavedEdits() ? QStringLiteral("Scene description *")
                                     : QStringLiteral("Scene description"));
}

UnsavedEdits SceneDescriptionWindow::SettleEdits() {
    if (!HasUnsavedEdits()) return UnsavedEdits::Clean;
    switch (dialogs_.AskSaveDiscardCancel(
        QStringLiteral("Save changes to scene %1?").arg(activeKey_.id))) {
        case Dialogs::SaveAnswer::Save:
            return SaveEdits() ? UnsavedEdits::Saved : UnsavedEdits::Kept;
        case Dialogs::SaveAnswer::Discard:
            DiscardEdits();
            return UnsavedEdits::Clean;
        case Dialogs::SaveAnswer::Cancel:
            break;
    }
    return UnsavedEdits::Kept;
}

void SceneDescriptionWindow::DiscardEdits() {
    for (int r = 2; r <= kRows; ++r) SetValue(r, filled_[static_cast<size_t>(r)]);
    if (DescriptionEdited()) descriptionEdit->setPlainText(filledDescription_);
    KeepAsFilled();
}

std::vector<FieldEdit> SceneDescriptionWindow::ChangedFields() const {
    std::vector<FieldEdit> edits;
    // Row 1 is the id, never written. A field the user did not touch is not written at all, so
    // that what the editor cannot show exactly (a blob, invalid UTF-8, CR line breaks) stays.
    for (int r = 2; r <= kRows; ++r) {
        const QString text = Value(r);
        if (text != filled_[static_cast<size_t>(r)]) edits.push_back({ColumnOfRow(r) - 1, text});
    }
    if (DescriptionEdited()) {
        // The memo's lines are stored joined with CR LF, as the description column holds them.
        QString description = descriptionEdit->toPlainText();
        description.replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
            .replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
        edits.push_back({SceneField::Description, description});
    }
    return edits;
}

void SceneDescriptionWindow::SaveChanges() {
    if (!SaveEdits()) return;
    hide();
    const int before = list_.Grid().CurrentRow();
    if (!list_.ReadList()) return;
    // The saved scene may have moved in the sort order: the current row follows it, and since it
    // stays the selected scene nothing is activated again (what plays goes on playing).
    const int row = list_.RowOfKey(activeKey_);
    state_.SelectedRow = row > 0 ? row : before;
    list_.SetRow(state_.SelectedRow);
    list_.ActivateCurrentRow();
}

bool SceneDescriptionWindow::SaveEdits() {
    SceneDatabase* db = list_.Database();
    if (!db || !hasScene_) {
        dialogs_.ShowMessage(QStringLiteral("No scene is open to save."));
        return false;
    }
    if (list_.StepRunning()) {
        // The history's connection is busy with the step, and the save is recorded there.
        dialogs_.ShowMessage(list_.HistorySteps()->RunningText() +
                             QStringLiteral(" has not ended yet; nothing was saved"));
        return false;
    }
    const std::vector<FieldEdit> edits = ChangedFields();
    SceneHistory* history = edits.empty() ? nullptr : list_.History();
    SceneHistory::Pending pending;
    if (history) {
        try {
            pending = history->BeginSave(activeKey_, EditedColumns(edits));
        } catch (const std::exception& e) {
            // Without the values before, the save could not be undone (the history logged why).
            dialogs_.ShowMessage(QString::fromUtf8(e.what()) +
                                 QStringLiteral("; nothing was saved"));
            return false;
        }
    }
    SaveResult saved;
    try {
        saved = db->SaveScene(activeKey_, edits);
    } catch (const AmbiguousSceneError& e) {
        qCWarning(lcStore) << "save refused:" << e.what();
        dialogs_.ShowMessage(QString::fromUtf8(e.what()) + QStringLiteral("; nothing was saved"));
        return false;
    } catch (const std::exception& e) {
        qCWarning(lcStore) << "save failed:" << e.what();
        dialogs_.ShowMessage(QString::fromUtf8(e.what()));
        return false;
    }
    if (!saved.found) {
        // The edits stay in the editor, so the user can still copy them somewhere.
        dialogs_.ShowMessage(
            QStringLiteral("The scene was not found in the database; nothing was saved"));
        return false;
    }
    KeepAsFilled();
    if (history) {
        try {
            history->CommitSave(std::move(pending));
        } catch (const std::exception& e) {
            qCWarning(lcStore) << "save not recorded for undo:" << e.what();
            dialogs_.ShowMessage(QStringLiteral("The save cannot be undone: ") +
                                 QString::fromUtf8(e.what()));
        }
        list_.AnnounceHistory();
    }
    return true;
}

void SceneDescriptionWindow::DeleteScene() {
    // One step at a time: the running one shows in the scenes list's status bar.
    if (list_.StepRunning()) return;
    // The question names the scene it is about: the window may stand far from the list.
    const QString scene = QStringLiteral("\n\n%1 (id %2)").arg(Value(6), activeKey_.id);
    if (!dialogs_.AskYesNo(QStringLiteral("Delete record?") + (hasScene_ ? scene : QString()),
                           QStringLiteral("Confirmation")))
        return;
    SceneDatabase* db = list_.Database();
    if (!db || !hasScene_) {
        dialogs_.ShowMessage(QStringLiteral("No scene is open to delete."));
        return;
    }
    const int shown = list_.RowOfKey(activeKey_);
    const int r = shown > 0 ? shown : list_.Grid().CurrentRow();
    if (HistoryWorker* steps = list_.HistorySteps(); steps && list_.History()) {
        // The copy of the row (its clip included) and the delete run on the history's thread, as
        // one transaction: the windows keep answering while a long clip is copied.
        const SceneKey row = activeKey_;
        QPointer<SceneDescriptionWindow> self(this);
        steps->Run(
            QStringLiteral("Deleting scene %1...").arg(activeKey_.id),
            [row](SceneHistory& history) { return history.Delete(row); },
            [self, r](const HistoryWorker::Outcome& outcome) {
                if (!self) return;
                if (outcome.error) {
                    // The history logged SQLite's words.
                    self->dialogs_.ShowMessage(*outcome.error +
                                               QStringLiteral("; nothing was deleted"));
                    return;
                }
                self->list_.AnnounceHistory();
                self->ShowDeleted(r);
            });
        return;
    }
    int deleted = 0;
    try {
        deleted = db->DeleteScene(activeKey_);
    } catch (const AmbiguousSceneError& e) {
        qCWarning(lcStore) << "delete refused:" << e.what();
        dialogs_.ShowMessage(QString::fromUtf8(e.what()) + QStringLiteral("; nothing was deleted"));
        return;
    } catch (const std::exception& e) {
        qCWarning(lcStore) << "delete failed:" << e.what();
        dialogs_.ShowMessage(QString::fromUtf8(e.what()));
        return;
    }
    if (deleted == 0) {
        dialogs_.ShowMessage(
            QStringLiteral("The scene was not found in the database; nothing was deleted"));
        return;
    }
    ShowDeleted(r);
}

void SceneDescriptionWindow::ShowDeleted(int r) {
    // Edits of the deleted scene have nothing left to be saved to.
    DiscardEdits();
    hide();
    if (!list_.ReadList()) return;
    const int rows = list_.Grid().RowCount();
    // SelectedRow is cleared before the move, so the scene that takes the place is activated once.
    state_.SelectedRow = -1;
    list_.SetRow(r < rows ? r : rows - 1);
    list_.ActivateCurrentRow();
}

}  // namespace orvanta
