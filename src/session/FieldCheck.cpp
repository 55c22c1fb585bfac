#include "session/FieldCheck.h"

#include <QCoreApplication>
#include <QDate>
#include <QRegularExpression>
#include <QTime>

namespace orvanta {

namespace {

struct Range {
    double low;
    double high;
    bool whole;  // no fraction
};

std::optional<Range> RangeOf(SceneField field) {
    constexpr double kAny = 1e308;
    switch (field) {
        case SceneField::Latitude:
            return Range{-90, 90, false};
        case SceneField::Longitude:
            return Range{-180, 180, false};
        case SceneField::Position:
        case SceneField::Duration:
            return Range{0, kAny, false};
        case SceneField::Priority:
            return Range{-kAny, kAny, true};
        default:
            return std::nullopt;
    }
}

QString Tr(const char* text) { return QCoreApplication::translate("orvanta::FieldCheck", text); }

}  // namespace

std::optional<double> FieldCheck::Number(SceneField field, const QString& text) {
    // The store decides what becomes a number; the check follows it rather than a second rule.
    const StoredValue stored = SceneDatabase::ValueForText(field, StoredValue{}, text);
    if (stored.type == StoredValue::Type::Integer) return static_cast<double>(stored.integer);
    if (stored.type == StoredValue::Type::Real) return stored.real;
    return std::nullopt;
}

bool FieldCheck::Fits(SceneField field, const QString& text) {
    if (text.isEmpty()) return true;
    if (const std::optional<Range> range = RangeOf(field)) {
        const std::optional<double> number = Number(field, text);
        return number && *number >= range->low && *number <= range->high &&
               (!range->whole || *number == static_cast<double>(static_cast<long long>(*number)));
    }
    // As the scene maker and the database's other rows write them: 2024-03-09 and 14:05:00.
    if (field == SceneField::Date) {
        static const QRegularExpression form(QStringLiteral(R"(^\d{4}-\d{2}-\d{2}$)"));
        return form.match(text).hasMatch() && QDate::fromString(text, Qt::ISODate).isValid();
    }
    if (field == SceneField::Time) {
        static const QRegularExpression form(QStringLiteral(R"(^\d{2}:\d{2}(:\d{2})?$)"));
        return form.match(text).hasMatch() &&
               QTime::fromString(
                   text, text.size() == 5 ? QStringLiteral("HH:mm") : QStringLiteral("HH:mm:ss"))
                   .isValid();
    }
    return true;
}

QString FieldCheck::Takes(SceneField field) {
    switch (field) {
        case SceneField::Latitude:
            return Tr(
                QT_TRANSLATE_NOOP("orvanta::FieldCheck", "A number from -90 to 90, with . or ,"));
        case SceneField::Longitude:
            return Tr(
                QT_TRANSLATE_NOOP("orvanta::FieldCheck", "A number from -180 to 180, with . or ,"));
        case SceneField::Position:
        case SceneField::Duration:
            return Tr(
                QT_TRANSLATE_NOOP("orvanta::FieldCheck", "Seconds: a number from 0, with . or ,"));
        case SceneField::Priority:
            return Tr(QT_TRANSLATE_NOOP("orvanta::FieldCheck", "A whole number"));
        case SceneField::Date:
            return Tr(QT_TRANSLATE_NOOP("orvanta::FieldCheck", "A date as 2024-03-09"));
        case SceneField::Time:
            return Tr(QT_TRANSLATE_NOOP("orvanta::FieldCheck", "A time as 14:05:00"));
        default:
            return QString();
    }
}

QString FieldCheck::Name(SceneField field) {
    static const char* const names[] = {QT_TRANSLATE_NOOP("orvanta::FieldCheck", "Id"),
                                        QT_TRANSLATE_NOOP("orvanta::FieldCheck", "Scene"),
                                        QT_TRANSLATE_NOOP("orvanta::FieldCheck", "Priority"),
                                        QT_TRANSLATE_NOOP("orvanta::FieldCheck", "Date"),
                                        QT_TRANSLATE_NOOP("orvanta::FieldCheck", "Time"),
                                        QT_TRANSLATE_NOOP("orvanta::FieldCheck", "Title"),
                                        QT_TRANSLATE_NOOP("orvanta::FieldCheck", "Location"),
                                        QT_TRANSLATE_NOOP("orvanta::FieldCheck", "Latitude"),
                                        QT_TRANSLATE_NOOP("orvanta::FieldCheck", "Longitude"),
                                        QT_TRANSLATE_NOOP("orvanta::FieldCheck", "Persons"),
                                        QT_TRANSLATE_NOOP("orvanta::FieldCheck", "Description"),
                                        QT_TRANSLATE_NOOP("orvanta::FieldCheck", "File"),
                                        QT_TRANSLATE_NOOP("orvanta::FieldCheck", "Position"),
                                        QT_TRANSLATE_NOOP("orvanta::FieldCheck", "Duration")};
    static_assert(std::size(names) == kSceneFieldCount);
    return Tr(names[FieldIndex(field)]);
}

std::vector<FieldEdit> FieldCheck::Misfits(const std::vector<FieldEdit>& edits) {
    std::vector<FieldEdit> misfits;
    for (const FieldEdit& edit : edits)
        if (!Fits(edit.field, edit.text)) misfits.push_back(edit);
    return misfits;
}

}  // namespace orvanta
