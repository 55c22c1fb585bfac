#include "store/SceneFilter.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <algorithm>
#include <array>
#include <thread>

namespace orvanta {

namespace {

constexpr std::array<SceneField, 5> kSearchedFields = {SceneField::Scene, SceneField::Title,
                                                       SceneField::Location, SceneField::Persons,
                                                       SceneField::Description};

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

SceneFilter::Word::Word(const QString& word) : text(word) {
    const QByteArray utf8 = word.toUtf8();
    ascii = IsAscii(std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())));
    if (ascii) lower = utf8.toLower().toStdString();
}

bool SceneFilter::Word::FoundIn(std::string_view cell) const {
    // Both ASCII: folding case is lowering A-Z, done on the bytes without making a QString.
    if (ascii && IsAscii(cell)) {
        const auto at = std::search(
            cell.begin(), cell.end(), lower.begin(), lower.end(),
            [](char c, char w) { return (c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c) == w; });
        return at != cell.end();
    }
    if (cell.size() < static_cast<size_t>(ascii ? lower.size() : 1)) return false;
    return QString::fromUtf8(cell.data(), static_cast<qsizetype>(cell.size()))
        .contains(text, Qt::CaseInsensitive);
}

bool SceneFilter::Matches(const SceneList& list, int row, const std::vector<Word>& words) {
    for (const Word& word : words) {
        bool found = false;
        for (SceneField field : kSearchedFields) {
            if (word.FoundIn(list.Bytes(field, static_cast<size_t>(row)))) {
                found = true;
                break;
            }
        }
        if (!found) return false;
    }
    return true;
}

// Looks at every data row, or at the rows kept so far when the words only narrow them; a long list
// is cut into one piece per core. Reads the list only.
std::vector<int> SceneFilter::Scan(const SceneList& list, const QStringList& words) const {
    const int dataRows = static_cast<int>(list.Size());
    const bool narrowing = valid_ && Narrows(words_, words);
    const std::vector<Word> prepared(words.begin(), words.end());
    const size_t count = narrowing ? rows_.size() : static_cast<size_t>(dataRows);
    auto rowAt = [&](size_t i) { return narrowing ? rows_[i] : static_cast<int>(i); };
    auto scan = [&](size_t from, size_t to, std::vector<int>& out) {
        for (size_t i = from; i < to; ++i) {
            if (Matches(list, rowAt(i), prepared)) out.push_back(rowAt(i));
        }
    };
    constexpr size_t kRowsWorthAThread = 20000;
    const size_t pieces = std::clamp<size_t>(count / kRowsWorthAThread, 1,
                                             std::max(1u, std::thread::hardware_concurrency()));
    std::vector<std::vector<int>> found(pieces);
    {
        std::vector<std::jthread> workers;
        for (size_t p = 1; p < pieces; ++p)
            workers.emplace_back(scan, count * p / pieces, count * (p + 1) / pieces,
                                 std::ref(found[p]));
        scan(0, count / pieces, found[0]);
    }
    std::vector<int> kept = std::move(found[0]);
    for (size_t p = 1; p < pieces; ++p) kept.insert(kept.end(), found[p].begin(), found[p].end());
    return kept;
}

const std::vector<int>& SceneFilter::Apply(const SceneList& list, const QString& text) {
    QStringList words = Words(text);
    if (valid_ && words == words_) return rows_;
    std::vector<int> kept;
    const auto recent = std::find_if(recent_.begin(), recent_.end(),
                                     [&](const Result& r) { return r.words == words; });
    if (words.isEmpty()) {
        kept.resize(list.Size());
        for (size_t r = 0; r < kept.size(); ++r) kept[r] = static_cast<int>(r);
    } else if (recent != recent_.end()) {
        kept = recent->rows;
    } else {
        kept = Scan(list, words);
    }
    if (!words.isEmpty() && recent == recent_.end()) {
        constexpr size_t kKept = 8;
        if (recent_.size() == kKept) recent_.erase(recent_.begin());
        recent_.push_back({words, kept});
    }
    rows_ = std::move(kept);
    words_ = std::move(words);
    valid_ = true;
    return rows_;
}

void SceneFilter::Reset() {
    valid_ = false;
    recent_.clear();
}

QString FilterCountText(int shown, int total) {
    return QCoreApplication::translate("orvanta::SceneFilter", "%1 of %2 scenes")
        .arg(Grouped(shown), Grouped(total));
}

}  // namespace orvanta
