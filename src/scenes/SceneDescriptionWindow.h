#pragma once
// The scene description window: the active scene's fields, editable, with Save and Delete.
#include <QWidget>
#include <array>
#include <string>
#include <vector>

#include "scenes/ScenesListWindow.h"
#include "store/SceneDatabase.h"

class QPlainTextEdit;
class QPushButton;
class QTableWidget;

namespace orvanta {

class Dialogs;
class SceneSession;

// Follows the session: filled when a scene is activated, emptied when none is, marked clean when
// its scene was saved. Save and Delete go to the session.
class SceneDescriptionWindow : public QWidget, public EditsSettler {
    Q_OBJECT
  public:
    SceneDescriptionWindow(SceneSession& session, Dialogs& dialogs, QWidget* parent = nullptr);

    // Fills the editor from the grid row of the scene being activated; the window is not shown.
    void FillFromRow(const SceneKey& key, int row);
    // Empties the editor: no scene is active.
    void Clear();
    // The id of the scene the editor shows (read at activation).
    const QString& ActiveId() const { return activeKey_.id; }
    // The row Save and Delete act on: the one the editor was filled from.
    const SceneKey& ActiveKey() const { return activeKey_; }
    QString Value(int row) const;  // row 1..13 of the value list
    void SetValue(int row, const QString& text);
    // A place chosen on the map for the active scene: latitude and longitude go into the editor
    // for the user to Save, and the location text "lat,lng" too where the location is empty or
    // coordinates already; a place name stays. False (nothing changed) without a scene.
    bool PlaceAt(const QString& latitude, const QString& longitude);
    // Whether the fields differ from the scene's as they were filled.
    bool HasUnsavedEdits() const;
    // Asks "Save changes to scene <id>?" when there are unsaved edits and does what the answer
    // says (a save is started, not waited for); nothing is asked without them.
    UnsavedEdits SettleEdits() override;

    QTableWidget* valueEditor;
    QPlainTextEdit* descriptionEdit;
    QPushButton* saveButton;    // Save changes
    QPushButton* deleteButton;  // Delete record

  public slots:
    void SaveChanges();
    void DeleteScene();

  private:
    // The fields whose text differs from what the editor was filled with.
    std::vector<FieldEdit> ChangedFields() const;
    void KeepAsFilled();
    // Has the session write the edits (with their undo step); false, with the user told why,
    // when it could not start.
    bool SaveEdits();
    void DiscardEdits();
    void TakeSaved(const SceneKey& key);
    // Another writer changed the row since it was shown: asks before saving over it.
    void AskToSaveOver(const SceneKey& key);
    void TakeDeleted(const SceneKey& key);
    void ShowEditMark();
    // Whether the memo's text differs from what it was filled with.
    bool DescriptionEdited() const;

    SceneSession& session_;
    Dialogs& dialogs_;
    SceneKey activeKey_;
    std::array<QString, 14> filled_;  // the editor's texts as filled, by value row (1..13)
    QString filledDescription_;
    QString filledMemo_;  // the memo's text as filled (a long description is shown in part)
    // Each field's text as the list showed it when the editor was filled (or saved), by field:
    // a Save checks that the row still holds it.
    std::array<std::string, SceneField::Count> shown_;
    std::vector<FieldEdit> saving_;  // the edits of the Save running
    // The editor's texts when the running Save started: what the scene holds once it is saved.
    // What is typed meanwhile stays an unsaved edit.
    std::array<QString, 14> savingValues_;
    QString savingMemo_;
    bool savingMemoEdited_ = false;
    bool hasScene_ = false;
    bool hideWhenSaved_ = false;  // the Save button was pressed: the window goes once it is saved
};

}  // namespace orvanta
