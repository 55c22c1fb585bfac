#include "store/SceneFilter.h"

#include <QRegularExpression>
#include <array>

namespace orvanta {

namespace {

constexpr std::array<int, 5> kSearchedColumns = {SceneColumn::Scene, SceneColumn::Title,
                                                 SceneColumn::Location, SceneColumn::Persons,
                                                 SceneColumn::Description};

// Every row that matches the new words also matched the old ones when each old word lies inside
// one of the new words: typing on only narrows, so only the rows kept so far need a look.
bool Narrows(const QStringList& from, const QStringList& to) {
    if (from.isEmpty()) return false;
    for (const QString& old : from) {
        bool inside = false;
        for (const QString& word : to) {
            if (word.contains(old, Qt::CaseInsensitive)) {
                inside = true;
                break;
            }
        }
        if (!inside) return false;
    }
    return true;
}

QString Grouped(int n) {
    QString digits = QString::number(n);
    for (qsizetype at = digits.size() - 3; at > 0 && digits[at - 1].isDigit(); at -= 3)
        digits.insert(at, QLatin1Char(' '));
    return digits;
}

}  // namespace

QStringList SceneFilter::Words(const QString& text) {
    static const QRegularExpression space(QStringLiteral("\\s+"));
    return text.split(space, Qt::SkipEmptyParts);
}

bool SceneFilter::Matches(const SceneGrid& grid, int row, const QStringList& words) {
    for (const QString& word : words) {
        bool found = false;
        for (int column : kSearchedColumns) {
            if (grid.Cell(column, row).contains(word, Qt::CaseInsensitive)) {
                found = true;
                break;
            }
        }
        if (!found) return false;
    }
    return true;
}

const std::vector<int>& SceneFilter::Apply(const SceneGrid& grid, const QString& text) {
    const QStringList words = Words(text);
    if (valid_ && words == words_) return rows_;
    const int dataRows = grid.HasDataRows() ? grid.RowCount() - 1 : 0;
    std::vector<int> kept;
    if (words.isEmpty()) {
        kept.resize(static_cast<size_t>(dataRows));
        for (int r = 0; r < dataRows; ++r) kept[static_cast<size_t>(r)] = r + 1;
    } else if (valid_ && Narrows(words_, words)) {
        kept.reserve(rows_.size());
        for (int row : rows_) {
            if (Matches(grid, row, words)) kept.push_back(row);
        }
    } else {
        for (int row = 1; row <= dataRows; ++row) {
            if (Matches(grid, row, words)) kept.push_back(row);
        }
    }
    rows_ = std::move(kept);
    words_ = words;
    valid_ = true;
    return rows_;
}

void SceneFilter::Reset() { valid_ = false; }

QString FilterCountText(int shown, int total) {
    return QStringLiteral("%1 of %2 scenes").arg(Grouped(shown), Grouped(total));
}

}  // namespace orvanta
