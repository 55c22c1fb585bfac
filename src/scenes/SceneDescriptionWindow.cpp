#include "scenes/SceneDescriptionWindow.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTextDocument>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/Dialogs.h"
#include "platform/Logging.h"
#include "session/SceneSession.h"
#include "store/SceneDatabase.h"
#include "store/ShownText.h"

namespace orvanta {

namespace {

// The design's width, or wider where a caption in the user's language would be cut off.
int FittingWidth(const QWidget* widget, const QString& caption, int width) {
    const int needed = widget->fontMetrics().horizontalAdvance(caption);
    return needed + 8 > width ? needed + 16 : width;
}

}  // namespace
namespace {

const char* const kKeys[] = {QT_TRANSLATE_NOOP("orvanta::SceneDescriptionWindow", "Id"),
                             QT_TRANSLATE_NOOP("orvanta::SceneDescriptionWindow", "Scene"),
                             QT_TRANSLATE_NOOP("orvanta::SceneDescriptionWindow", "Priority"),
                             QT_TRANSLATE_NOOP("orvanta::SceneDescriptionWindow", "Date"),
                             QT_TRANSLATE_NOOP("orvanta::SceneDescriptionWindow", "Time"),
                             QT_TRANSLATE_NOOP("orvanta::SceneDescriptionWindow", "Title"),
                             QT_TRANSLATE_NOOP("orvanta::SceneDescriptionWindow", "Location"),
                             QT_TRANSLATE_NOOP("orvanta::SceneDescriptionWindow", "Latitude"),
                             QT_TRANSLATE_NOOP("orvanta::SceneDescriptionWindow", "Longitude"),
                             QT_TRANSLATE_NOOP("orvanta::SceneDescriptionWindow", "Persons"),
                             QT_TRANSLATE_NOOP("orvanta::SceneDescriptionWindow", "File"),
                             QT_TRANSLATE_NOOP("orvanta::SceneDescriptionWindow", "Position"),
                             QT_TRANSLATE_NOOP("orvanta::SceneDescriptionWindow", "Duration")};
constexpr int kRows = 13;

// The scenes list column that activation copies into each editor row (1-based rows).
int ColumnOfRow(int row) { return row <= 10 ? row : row + 1; }

}  // namespace

SceneDescriptionWindow::SceneDescriptionWindow(SceneSession& session, Dialogs& dialogs,
                                               QWidget* parent)
    : QWidget(parent, Qt::Window), session_(session), dialogs_(dialogs) {
    setWindowTitle(tr("Scene description"));
    setObjectName(QStringLiteral("description"));
    move(800, 0);
    resize(439, 482);

    valueEditor = new QTableWidget(kRows, 2, this);
    valueEditor->setObjectName(QStringLiteral("valueEditor"));
    valueEditor->setHorizontalHeaderLabels({tr("Key"), tr("Value")});
    valueEditor->verticalHeader()->hide();
    // The values take the width that is left: nothing is wider than the view, so an edited value
    // never scrolls the key column out of sight.
    valueEditor->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Fixed);
    valueEditor->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    valueEditor->setColumnWidth(0, 78);
    valueEditor->setFixedHeight(273);
    // The thirteen rows and the title fit the window height without a scroll bar.
    valueEditor->verticalHeader()->setMinimumSectionSize(18);
    valueEditor->verticalHeader()->setDefaultSectionSize(19);
    valueEditor->horizontalHeader()->setFixedHeight(22);
    valueEditor->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    valueEditor->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    valueEditor->setEditTriggers(QAbstractItemView::AllEditTriggers);
    int keyWidth = 78;
    for (int r = 0; r < kRows; ++r) {
        auto* key = new QTableWidgetItem(
            QCoreApplication::translate("orvanta::SceneDescriptionWindow", kKeys[r]));
        keyWidth = std::max(keyWidth, FittingWidth(valueEditor, key->text(), 78));
        key->setFlags(Qt::ItemIsEnabled);  // keys are not editable
        valueEditor->setItem(r, 0, key);
        auto* value = new QTableWidgetItem();
        // The id names the row; Save never writes it.
        if (r == 0) value->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        valueEditor->setItem(r, 1, value);
    }
    valueEditor->setColumnWidth(0, keyWidth);

    descriptionEdit = new QPlainTextEdit(this);
    descriptionEdit->setObjectName(QStringLiteral("descriptionEdit"));
    descriptionEdit->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    descriptionEdit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("buttonPanel"));
    panel->setFixedHeight(45);
    auto* buttons = new QHBoxLayout(panel);
    buttons->setContentsMargins(3, 3, 3, 3);
    saveButton = new QPushButton(tr("Save changes"), panel);
    saveButton->setObjectName(QStringLiteral("saveButton"));
    saveButton->setFixedSize(FittingWidth(saveButton, saveButton->text(), 100), 39);
    deleteButton = new QPushButton(tr("Delete record"), panel);
    deleteButton->setObjectName(QStringLiteral("deleteButton"));
    deleteButton->setFixedSize(FittingWidth(deleteButton, deleteButton->text(), 100), 39);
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

    // The session says which scene is active and what became of it.
    connect(&session_, &SceneSession::sceneActivation, this, &SceneDescriptionWindow::FillFromRow);
    connect(&session_, &SceneSession::sceneCleared, this, &SceneDescriptionWindow::Clear);
    connect(&session_, &SceneSession::sceneSaved, this, &SceneDescriptionWindow::TakeSaved);
    connect(&session_, &SceneSession::saveFailed, this, [this] {
        hideWhenSaved_ = false;
        saving_.clear();
    });
    connect(&session_, &SceneSession::sceneDeleted, this, &SceneDescriptionWindow::TakeDeleted);
    connect(&session_, &SceneSession::saveConflict, this, &SceneDescriptionWindow::AskToSaveOver);
}

QString SceneDescriptionWindow::Value(int row) const {
    return valueEditor->item(row - 1, 1)->text();
}

void SceneDescriptionWindow::SetValue(int row, const QString& text) {
    valueEditor->item(row - 1, 1)->setText(text);
}

bool SceneDescriptionWindow::PlaceAt(const QString& latitude, const QString& longitude) {
    if (!hasScene_) return false;
    // A place's name says more than its numbers; only coordinates (or nothing) are replaced.
    static const QRegularExpression coordinates(
        QStringLiteral(R"(^\s*[-+]?\d+(\.\d*)?\s*,\s*[-+]?\d+(\.\d*)?\s*$)"));
    const QString location = Value(SceneColumn::Location);
    if (location.trimmed().isEmpty() || coordinates.match(location).hasMatch())
        SetValue(SceneColumn::Location, latitude + QLatin1Char(',') + longitude);
    SetValue(SceneColumn::Latitude, latitude);
    SetValue(SceneColumn::Longitude, longitude);
    return true;
}

void SceneDescriptionWindow::FillFromRow(const SceneKey& key, int row) {
    const SceneGrid& grid = session_.Grid();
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
    for (int field = 0; field < SceneField::Count; ++field) {
        const std::string_view bytes = grid.CellBytes(field + 1, row);
        shown_[static_cast<size_t>(field)].assign(bytes.data(), bytes.size());
    }
    activeKey_ = key;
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
    setWindowTitle(HasUnsavedEdits() ? tr("Scene description *") : tr("Scene description"));
}

UnsavedEdits SceneDescriptionWindow::SettleEdits() {
    if (!HasUnsavedEdits()) return UnsavedEdits::Clean;
    switch (dialogs_.AskSaveDiscardCancel(tr("Save changes to scene %1?").arg(activeKey_.id))) {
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
    if (SaveEdits()) hideWhenSaved_ = true;
}

bool SceneDescriptionWindow::SaveEdits() {
    if (!session_.IsOpen() || !hasScene_) {
        dialogs_.ShowMessage(tr("No scene is open to save."));
        return false;
    }
    if (session_.StepRunning()) {
        // The step's connection is busy, and the save would be recorded after it.
        dialogs_.ShowMessage(
            tr("%1 has not ended yet; nothing was saved").arg(session_.StepText()));
        return false;
    }
    std::vector<FieldEdit> edits = ChangedFields();
    std::vector<ShownField> shown;
    for (const FieldEdit& edit : edits)
        shown.push_back({edit.field, shown_[static_cast<size_t>(edit.field)]});
    if (!session_.Save(activeKey_, edits, std::move(shown))) return false;
    saving_ = std::move(edits);
    for (int r = 1; r <= kRows; ++r) savingValues_[static_cast<size_t>(r)] = Value(r);
    savingMemo_ = descriptionEdit->toPlainText();
    savingMemoEdited_ = DescriptionEdited();
    return true;
}

void SceneDescriptionWindow::AskToSaveOver(const SceneKey& key) {
    if (!hasScene_ || key.rowid != activeKey_.rowid || key.id != activeKey_.id) return;
    if (!dialogs_.AskYesNo(tr("Scene %1 was changed by another program since it was "
                              "shown. Save over it?")
                               .arg(key.id),
                           tr("Confirmation"))) {
        saving_.clear();
        return;  // the edits stay in the editor
    }
    // Told to: the same edits, unchecked.
    if (!session_.Save(activeKey_, saving_)) saving_.clear();
}

void SceneDescriptionWindow::TakeSaved(const SceneKey& key) {
    if (!hasScene_ || key.rowid != activeKey_.rowid || key.id != activeKey_.id) return;
    // What was saved is what the row now shows.
    for (const FieldEdit& edit : saving_)
        shown_[static_cast<size_t>(edit.field)] = edit.text.toStdString();
    saving_.clear();
    // The editor was open while the save ran: what was typed since is still to be saved.
    filled_ = savingValues_;
    if (savingMemoEdited_) filledDescription_ = savingMemo_;
    filledMemo_ = savingMemo_;
    descriptionEdit->document()->setModified(descriptionEdit->toPlainText() != filledMemo_);
    ShowEditMark();
    if (hideWhenSaved_ && !HasUnsavedEdits()) hide();
    hideWhenSaved_ = false;
}

void SceneDescriptionWindow::DeleteScene() {
    // One step at a time: the running one shows in the scenes list's status bar.
    if (session_.StepRunning()) return;
    // The question names the scene it is about: the window may stand far from the list.
    const QString scene = tr("\n\n%1 (id %2)").arg(Value(6), activeKey_.id);
    if (!dialogs_.AskYesNo(tr("Delete record?") + (hasScene_ ? scene : QString()),
                           tr("Confirmation")))
        return;
    if (!session_.IsOpen() || !hasScene_) {
        dialogs_.ShowMessage(tr("No scene is open to delete."));
        return;
    }
    // The copy of the row (its clip included) and the delete run on the session's thread.
    session_.Delete(activeKey_);
}

void SceneDescriptionWindow::TakeDeleted(const SceneKey& key) {
    if (!hasScene_ || key.rowid != activeKey_.rowid || key.id != activeKey_.id) return;
    // Edits of the deleted scene have nothing left to be saved to.
    DiscardEdits();
    hide();
}

}  // namespace orvanta
