#pragma once
// What the fields of numbers, dates and times are meant to hold, checked on the text a person
// types. A misfit is not refused (a database may hold anything in any column): the editor marks
// it and Save asks before storing it as text. Plain logic, no widgets.
#include <QString>
#include <optional>
#include <vector>

#include "store/SceneDatabase.h"

namespace orvanta {

class FieldCheck {
  public:
    // Whether `text` is what `field` holds: nothing (an empty field) always is, and so is any
    // text in a field without a rule (title, persons, ...). A number fits where it will be stored
    // as one (the decimal point or comma, as Save reads it) and lies in the field's range.
    static bool Fits(SceneField field, const QString& text);
    // What the field takes, for people ("a number from -90 to 90, with . or ,"); empty for a
    // field without a rule.
    static QString Takes(SceneField field);
    // The field's name for people ("Latitude").
    static QString Name(SceneField field);
    // The edits whose text does not fit their field.
    static std::vector<FieldEdit> Misfits(const std::vector<FieldEdit>& edits);
    // The number a coordinate or other number field's text stands for, as Save would store it.
    static std::optional<double> Number(SceneField field, const QString& text);
};

}  // namespace orvanta
