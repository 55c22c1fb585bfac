#include "scenes/SceneDescriptionWindow.h"

#include <QBrush>
#include <QColor>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTextDocument>
#include <QVBoxLayout>
#include <algorithm>
#include <iterator>
#include <limits>
#include <optional>

#include "platform/Logging.h"
#include "session/FieldCheck.h"
#include "session/SceneSession.h"
#include "store/SceneDatabase.h"
#include "store/ShownText.h"
#include "text/SceneLocation.h"
#include "ui/Dialogs.h"

namespace orvanta {

namespace {

// The design's width, or wider where a caption in the user's language would be cut off.
int FittingWidth(const QWidget* widget, const QString& caption, int width) {
    const int needed = widget->fontMetrics().horizontalAdvance(caption);
    return needed + 8 > width ? needed + 16 : width;
}

// A value that does not fit its field: the text's colour, in the cell and while typed.
const QColor kMisfitColour(0xd0, 0x30, 0x30);

QString MisfitTip(SceneField field) {
    return QCoreApplication::translate("orvanta::SceneDescriptionWindow",
                                       "Not what this field takes: %1. Save asks before storing "
                                       "it as text.")
        .arg(FieldCheck::Takes(field));
}

// The value cells' editor marks a misfit as it is typed, not only once it is entered.
class CheckingDelegate : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        auto* line = qobject_cast<QLineEdit*>(editor);
        if (!line || index.column() != 1) return editor;
        const SceneField field = FieldOfRow(EditorRowAt(index.row()));
        line->setToolTip(FieldCheck::Takes(field));
        connect(line, &QLineEdit::textChanged, line, [line, field](const QString& text) {
            const bool fits = FieldCheck::Fits(field, text);
            line->setToolTip(fits ? FieldCheck::Takes(field) : MisfitTip(field));
            line->setStyleSheet(
                fits ? QString()
                     : QStringLiteral("QLineEdit { color: %1; }").arg(kMisfitColour.name()));
        });
        return editor;
    }
};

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
static_assert(std::size(kKeys) == kEditorRows);

}  // namespace

SceneDescriptionWindow::SceneDescriptionWindow(SceneSession& session, Dialogs& dialogs,
                                               QWidget* parent)
    : QWidget(parent, Qt::Window), session_(session), dialogs_(dialogs) {
    setWindowTitle(tr("Scene description"));
    setObjectName(QStringLiteral("description"));
    move(800, 0);
    resize(439, 482);

    valueEditor = new QTableWidget(kEditorRows, 2, this);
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
    valueEditor->setItemDelegateForColumn(1, new CheckingDelegate(valueEditor));
    int keyWidth = 78;
    for (int r = 0; r < kEditorRows; ++r) {
        auto* key = new QTableWidgetItem(
            QCoreApplication::translate("orvanta::SceneDescriptionWindow", kKeys[r]));
        keyWidth = std::max(keyWidth, FittingWidth(valueEditor, key->text(), 78));
        key->setFlags(Qt::ItemIsEnabled);  // keys are not editable
        valueEditor->setItem(r, 0, key);
        auto* value = new QTableWidgetItem();
        // The id names the row; Save never writes it.
        if (EditorRowAt(r) == EditorRow::Id)
            value->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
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
    connect(valueEditor, &QTableWidget::itemChanged, this, &SceneDescriptionWindow::ShowFit);
    connect(valueEditor, &QTableWidget::itemChanged, this, &SceneDescriptionWindow::TakeTyped);
    // Every change of the text, not only of the modified flag: text typed and deleted again leaves
    // the document modified but the scene's description unchanged.
    connect(descriptionEdit->document(), &QTextDocument::contentsChanged, this,
            &SceneDescriptionWindow::TakeTyped);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(valueEditor);
    layout->addWidget(descriptionEdit, 1);
    layout->addWidget(panel);

    // The session says which scene is active and what became of it.
    connect(&session_, &SceneSession::sceneActivation, this, &SceneDescriptionWindow::Fill);
    connect(&session_, &SceneSession::sceneCleared, this, &SceneDescriptionWindow::Clear);
    connect(&session_, &SceneSession::editsReset, this, &SceneDescriptionWindow::ShowEdits);
    connect(&session_, &SceneSession::sceneSaved, this, [this] {
        if (hideWhenSaved_ && !HasUnsavedEdits()) hide();
        hideWhenSaved_ = false;
    });
    connect(&session_, &SceneSession::saveFailed, this, [this] { hideWhenSaved_ = false; });
    connect(&session_, &SceneSession::sceneDeleted, this, &SceneDescriptionWindow::TakeDeleted);
    connect(&session_, &SceneSession::databaseOpened, this, &SceneDescriptionWindow::ShowWritable);
    connect(&session_, &SceneSession::listChanged, this, &SceneDescriptionWindow::TakeWritten);
}

void SceneDescriptionWindow::TakeWritten(const ListChange& change) {
    // Another writer's change shows at once; what the user typed is never overwritten (a Save of
    // it finds the row changed and asks).
    if (change.cause != ListChange::Cause::Written || !hasScene_ || HasUnsavedEdits()) return;
    const SceneEdits& edits = session_.Edits();
    if (!edits.HasScene()) return;
    const std::optional<size_t> row = session_.List()->Find(activeKey_);
    if (row && edits.ShownDiffers(*session_.List(), *row)) Fill(activeKey_);
}

QString SceneDescriptionWindow::Value(EditorRow row) const {
    return valueEditor->item(TableRowOf(row), 1)->text();
}

void SceneDescriptionWindow::SetValue(EditorRow row, const QString& text) {
    valueEditor->item(TableRowOf(row), 1)->setText(text);
}

bool SceneDescriptionWindow::PlaceAt(const QString& latitude, const QString& longitude) {
    if (!hasScene_ || session_.ReadOnly()) return false;
    // A place's name says more than its numbers: only a text the program wrote itself (nothing,
    // coordinates, or the town named for the scene's previous point) is replaced.
    constexpr double kNone = std::numeric_limits<double>::quiet_NaN();
    const std::optional<double> oldLatitude =
        FieldCheck::Number(SceneField::Latitude, Value(EditorRow::Latitude));
    const std::optional<double> oldLongitude =
        FieldCheck::Number(SceneField::Longitude, Value(EditorRow::Longitude));
    const std::optional<double> newLatitude = FieldCheck::Number(SceneField::Latitude, latitude);
    const std::optional<double> newLongitude = FieldCheck::Number(SceneField::Longitude, longitude);
    if (newLatitude && newLongitude &&
        IsMadeLocationText(Value(EditorRow::Location), oldLatitude.value_or(kNone),
                           oldLongitude.value_or(kNone)))
        SetValue(EditorRow::Location, SceneLocationText(*newLatitude, *newLongitude));
    SetValue(EditorRow::Latitude, latitude);
    SetValue(EditorRow::Longitude, longitude);
    return true;
}

void SceneDescriptionWindow::Fill(const SceneKey& key) {
    const SceneList& list = *session_.List();
    const std::optional<size_t> found = list.Find(key);
    const size_t index = found.value_or(list.Size());  // outside the list: every field empty
    const QString description = list.Text(SceneField::Description, index);
    filling_ = true;
    // An edit of a part would store the part, so a description too long to lay out is shown in
    // part and cannot be edited here; left unmodified, Save never writes it.
    const bool whole = description.size() <= kMemoCharacters;
    descriptionEdit->setReadOnly(!whole || session_.ReadOnly());
    descriptionEdit->setPlainText(whole ? description : ShownText(description, kMemoCharacters));
    SceneEdits::Texts texts;
    for (int r = 0; r < kEditorRows; ++r) {
        const EditorRow row = EditorRowAt(r);
        const QString text = list.Text(FieldOfRow(row), index);
        SetValue(row, ShownText(text));
        // The same for a field cut for display; the id is never editable.
        const bool editable = row != EditorRow::Id && text.size() <= kShownCharacters;
        valueEditor->item(r, 1)->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable |
                                          (editable ? Qt::ItemIsEditable : Qt::NoItemFlags));
        texts[FieldOfRow(row)] = Value(row);
    }
    texts[SceneField::Description] = descriptionEdit->toPlainText();
    filling_ = false;
    activeKey_ = key;
    hasScene_ = true;
    session_.Edits().Fill(key, list, index, texts);
    ShowWritable();
    ShowEditMark();
}

void SceneDescriptionWindow::Clear() {
    filling_ = true;
    descriptionEdit->setReadOnly(false);
    descriptionEdit->clear();
    for (int r = 0; r < kEditorRows; ++r) SetValue(EditorRowAt(r), QString());
    filling_ = false;
    activeKey_ = SceneKey();
    hasScene_ = false;
    ShowEditMark();
}

void SceneDescriptionWindow::TakeTyped() {
    if (filling_ || !hasScene_) return;
    SceneEdits& edits = session_.Edits();
    for (int r = 0; r < kEditorRows; ++r) {
        const EditorRow row = EditorRowAt(r);
        if (row != EditorRow::Id) edits.Set(FieldOfRow(row), Value(row));
    }
    // The flag first: a memo nobody typed in costs no comparison.
    if (descriptionEdit->document()->isModified())
        edits.Set(SceneField::Description, descriptionEdit->toPlainText());
    ShowEditMark();
}

void SceneDescriptionWindow::ShowEdits() {
    const SceneEdits& edits = session_.Edits();
    if (!hasScene_ || !edits.HasScene()) return;
    filling_ = true;
    for (int r = 0; r < kEditorRows; ++r) {
        const EditorRow row = EditorRowAt(r);
        if (row != EditorRow::Id && Value(row) != edits.Text(FieldOfRow(row)))
            SetValue(row, edits.Text(FieldOfRow(row)));
    }
    const QString& memo = edits.Text(SceneField::Description);
    if (descriptionEdit->toPlainText() != memo) descriptionEdit->setPlainText(memo);
    descriptionEdit->document()->setModified(memo != edits.Filled(SceneField::Description));
    filling_ = false;
    ShowEditMark();
}

void SceneDescriptionWindow::ShowWritable() {
    // Said at once, not by SQLite's "attempt to write a readonly database" at Save.
    const bool writable = !session_.ReadOnly();
    const QString why = writable ? QString() : session_.ReadOnlyReason();
    valueEditor->setEditTriggers(writable ? QAbstractItemView::AllEditTriggers
                                          : QAbstractItemView::NoEditTriggers);
    valueEditor->setToolTip(why);
    if (!writable) descriptionEdit->setReadOnly(true);
    descriptionEdit->setToolTip(why);
    for (QPushButton* button : {saveButton, deleteButton}) {
        button->setEnabled(writable);
        button->setToolTip(why);
    }
}

void SceneDescriptionWindow::ShowFit(QTableWidgetItem* item) {
    if (item->column() != 1 || marking_) return;
    const SceneField field = FieldOfRow(EditorRowAt(item->row()));
    const bool fits = FieldCheck::Fits(field, item->text());
    // The marks change the item too: their own change is not looked at again.
    marking_ = true;
    item->setToolTip(fits ? FieldCheck::Takes(field) : MisfitTip(field));
    item->setData(Qt::ForegroundRole, fits ? QVariant() : QVariant(QBrush(kMisfitColour)));
    marking_ = false;
}

bool SceneDescriptionWindow::FitsItsField(EditorRow row) const {
    return FieldCheck::Fits(FieldOfRow(row), Value(row));
}

bool SceneDescriptionWindow::HasUnsavedEdits() const {
    return hasScene_ && session_.Edits().Unsaved();
}

void SceneDescriptionWindow::ShowEditMark() {
    setWindowTitle(HasUnsavedEdits() ? tr("Scene description *") : tr("Scene description"));
}

void SceneDescriptionWindow::SaveChanges() {
    if (!hasScene_ || !session_.IsOpen()) {
        dialogs_.ShowMessage(tr("No scene is open to save."));
        return;
    }
    if (session_.SaveEdits()) hideWhenSaved_ = true;
}

void SceneDescriptionWindow::DeleteScene() {
    // One step at a time: the running one shows in the scenes list's status bar.
    if (session_.StepRunning()) return;
    // The question names the scene it is about: the window may stand far from the list.
    const QString scene = tr("\n\n%1 (id %2)").arg(Value(EditorRow::Title), activeKey_.id);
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
    // Edits of the deleted scene had nothing left to be saved to (the session dropped them).
    hide();
}

}  // namespace orvanta
