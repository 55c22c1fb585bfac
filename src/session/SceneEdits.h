#pragma once
// The active scene's unsaved edits: the fields as the editor was filled with them, what it holds
// now, and what the list showed of each (a Save checks the row still holds it). Owned by the
// session, which asks about them before any move away from the scene; the description window
// fills and types into it. Plain data.
#include <QString>
#include <array>
#include <string>
#include <vector>

#include "store/SceneDatabase.h"
#include "store/SceneList.h"

namespace orvanta {

class SceneEdits {
  public:
    using Texts = PerField<QString>;

    // The editor shows row `index` of `list` as `texts` (by field; the description as the memo
    // reads it back). Nothing is unsaved after it.
    void Fill(const SceneKey& key, const SceneList& list, size_t index, const Texts& texts);
    void Clear();

    bool HasScene() const { return hasScene_; }
    const SceneKey& Key() const { return key_; }
    // A field's text as filled (or last saved), and as the editor holds it now.
    const QString& Filled(SceneField field) const { return filled_[field]; }
    const QString& Text(SceneField field) const { return texts_[field]; }
    void Set(SceneField field, const QString& text);
    bool Unsaved() const;
    // The fields whose text differs from the filled one (never the id), the description's line
    // breaks as CR LF as the column holds them.
    std::vector<FieldEdit> Changed() const;
    // What the list showed of each changed field.
    std::vector<ShownField> ShownOf(const std::vector<FieldEdit>& edits) const;
    // The texts go back to the filled ones.
    void Discard();
    // A save of `saved`, whose editor texts were `texts` when it started, has ended well: that is
    // what the scene holds now; what was typed since stays unsaved.
    void Saved(const std::vector<FieldEdit>& saved, const Texts& texts);
    const Texts& Current() const { return texts_; }
    // Whether row `index` of `list` holds other bytes than the list showed when the editor was
    // filled (another writer changed the scene since).
    bool ShownDiffers(const SceneList& list, size_t index) const;

  private:
    SceneKey key_;
    bool hasScene_ = false;
    Texts filled_;
    Texts texts_;
    PerField<std::string> shown_;
};

}  // namespace orvanta
