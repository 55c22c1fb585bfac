#pragma once
// The scene description window: the active scene's fields, editable, with Save and Delete. What
// is typed goes into the session's edit model (SceneEdits); the session asks about unsaved edits
// before any move away from the scene.
#include <QWidget>

#include "scenes/EditorRows.h"
#include "store/SceneDatabase.h"

class QPlainTextEdit;
class QPushButton;
class QTableWidget;
class QTableWidgetItem;

namespace orvanta {

class Dialogs;
class SceneSession;
struct ListChange;

// Follows the session: filled when a scene is activated, emptied when none is, shown again when
// the edits were saved or discarded. Save and Delete go to the session.
class SceneDescriptionWindow : public QWidget {
    Q_OBJECT
  public:
    SceneDescriptionWindow(SceneSession& session, Dialogs& dialogs, QWidget* parent = nullptr);

    // Fills the editor from the session's list row of the scene being activated, and the
    // session's edits with what it shows; the window is not shown.
    void Fill(const SceneKey& key);
    // Empties the editor: no scene is active.
    void Clear();
    // The id of the scene the editor shows (read at activation).
    const QString& ActiveId() const { return activeKey_.id; }
    // The scene Save and Delete act on: the one the editor was filled for.
    const SceneKey& ActiveKey() const { return activeKey_; }
    QString Value(EditorRow row) const;
    // As the user would type it: the session's edits follow.
    void SetValue(EditorRow row, const QString& text);
    // A place chosen on the map for the active scene: latitude and longitude go into the editor
    // for the user to Save, and the location text (the nearby town or the coordinates) too where
    // the location is one the program wrote; a place name stays. False (nothing changed) without
    // a scene.
    bool PlaceAt(const QString& latitude, const QString& longitude);
    // Whether the row's value is what its field holds (the cell is marked when not).
    bool FitsItsField(EditorRow row) const;
    // Whether the fields differ from the scene's as they were filled.
    bool HasUnsavedEdits() const;

    QTableWidget* valueEditor;
    QPlainTextEdit* descriptionEdit;
    QPushButton* saveButton;    // Save changes
    QPushButton* deleteButton;  // Delete record

  public slots:
    void SaveChanges();
    void DeleteScene();

  private:
    // Puts the session's edits back into the editor (after a save or a discard).
    void ShowEdits();
    void TakeTyped();
    void TakeDeleted(const SceneKey& key);
    void TakeWritten(const ListChange& change);
    void ShowEditMark();
    // Editing, Save and Delete are offered only where the database can be written.
    void ShowWritable();
    // Marks a value cell whose text does not fit its field, and says what the field takes.
    void ShowFit(QTableWidgetItem* item);

    SceneSession& session_;
    Dialogs& dialogs_;
    SceneKey activeKey_;
    bool hasScene_ = false;
    bool filling_ = false;  // the program fills the editor: nothing was typed
    bool hideWhenSaved_ = false;
    bool marking_ = false;  // ShowFit changes an item: its own change is not looked at  // the Save
                            // button was pressed: the window goes once it is saved
};

}  // namespace orvanta
