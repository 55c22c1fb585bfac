#pragma once
// Finding scenes in the list: which rows of a snapshot a typed filter keeps. Plain data work.
#include <QString>
#include <QStringList>
#include <string>
#include <string_view>
#include <vector>

#include "store/SceneList.h"

namespace orvanta {

class SceneFilter {
  public:
    // Keeps the rows whose scene, title, location, persons or description contain every word of
    // `text` (words split at white space, compared without regard to case). Returns the kept rows
    // as indexes into the list, ascending. An empty text keeps every row and makes the filter
    // inactive.
    const std::vector<int>& Apply(const SceneList& list, const QString& text);
    // Forgets the results: another snapshot of the list is shown.
    void Reset();

    bool Active() const { return !words_.isEmpty(); }
    const std::vector<int>& Rows() const { return rows_; }
    static QStringList Words(const QString& text);

  private:
    // A typed word, ready to be looked for in a cell's bytes.
    struct Word {
        Word(const QString& word);  // NOLINT: made from each word of a list
        bool FoundIn(std::string_view cell) const;
        QString text;
        bool ascii = false;
        std::string lower;  // the ASCII word in lower case
    };
    static bool Matches(const SceneList& list, int row, const std::vector<Word>& words);
    struct Result {
        QStringList words;
        std::vector<int> rows;
    };
    std::vector<int> Scan(const SceneList& list, const QStringList& words) const;

    QStringList words_;
    std::vector<int> rows_;
    bool valid_ = false;  // rows_ belongs to words_ on the list shown now
    // The last few results: deleting what was just typed brings an earlier text back.
    std::vector<Result> recent_;
};

// "312 of 100 000 scenes": the status bar's count while a filter is active.
QString FilterCountText(int shown, int total);

}  // namespace orvanta
