#include "session/SceneEdits.h"

namespace orvanta {

void SceneEdits::Fill(const SceneKey& key, const SceneList& list, size_t index,
                      const Texts& texts) {
    key_ = key;
    hasScene_ = true;
    filled_ = texts;
    texts_ = texts;
    for (SceneField field : kSceneFields) {
        const std::string_view bytes = list.Bytes(field, index);
        shown_[field].assign(bytes.data(), bytes.size());
    }
}

void SceneEdits::Clear() {
    key_ = SceneKey();
    hasScene_ = false;
    filled_ = {};
    texts_ = {};
    shown_ = {};
}

void SceneEdits::Set(SceneField field, const QString& text) {
    if (field != SceneField::Id) texts_[field] = text;
}

bool SceneEdits::Unsaved() const { return hasScene_ && texts_ != filled_; }

std::vector<FieldEdit> SceneEdits::Changed() const {
    std::vector<FieldEdit> edits;
    if (!hasScene_) return edits;
    // A field the user did not touch is not written at all, so that what the editor cannot show
    // exactly (a blob, invalid UTF-8, CR line breaks) stays.
    for (SceneField field : kSceneFields) {
        if (field == SceneField::Id) continue;
        const QString& text = texts_[field];
        if (text == filled_[field]) continue;
        if (field == SceneField::Description) {
            // The memo's lines are stored joined with CR LF, as the description column holds them.
            QString description = text;
            description.replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
                .replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
            edits.push_back({field, description});
        } else {
            edits.push_back({field, text});
        }
    }
    return edits;
}

std::vector<ShownField> SceneEdits::ShownOf(const std::vector<FieldEdit>& edits) const {
    std::vector<ShownField> shown;
    for (const FieldEdit& edit : edits) shown.push_back({edit.field, shown_[edit.field]});
    return shown;
}

bool SceneEdits::ShownDiffers(const SceneList& list, size_t index) const {
    for (SceneField field : kSceneFields)
        if (list.Bytes(field, index) != shown_[field]) return true;
    return false;
}

void SceneEdits::Discard() { texts_ = filled_; }

void SceneEdits::Saved(const std::vector<FieldEdit>& saved, const Texts& texts) {
    for (const FieldEdit& edit : saved) shown_[edit.field] = edit.text.toStdString();
    filled_ = texts;
}

}  // namespace orvanta
