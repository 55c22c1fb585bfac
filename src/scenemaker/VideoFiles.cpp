#include "scenemaker/VideoFiles.h"

#include <QCollator>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <algorithm>

namespace orvanta {
namespace {

constexpr const char* kVideoExtensions[] = {"mp4", "mov",  "m4v", "mkv", "avi", "webm", "ogv",
                                            "mts", "m2ts", "3gp", "wmv", "mpg", "mpeg", "ts"};

// The next run of digits or of other characters of `text` from `at`.
QStringView NextRun(QStringView text, qsizetype at) {
    const bool digits = text[at].isDigit();
    qsizetype end = at;
    while (end < text.size() && text[end].isDigit() == digits) ++end;
    return text.mid(at, end - at);
}

// Natural order: runs of digits compare by their value ("2" before "10"), the rest as the
// collator says (the user's language, case ignored). QCollator's own numeric mode is not
// available in every locale (the C locale has none).
int NaturalCompare(QStringView a, QStringView b, const QCollator& collator) {
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const QStringView x = NextRun(a, i), y = NextRun(b, j);
        i += x.size();
        j += y.size();
        int c = 0;
        if (x[0].isDigit() && y[0].isDigit()) {
            auto value = [](QStringView run) {
                while (run.size() > 1 && run[0] == '0') run = run.mid(1);
                return run;
            };
            const QStringView u = value(x), v = value(y);
            c = u.size() != v.size() ? (u.size() < v.size() ? -1 : 1) : u.compare(v);
        } else {
            c = collator.compare(x, y);
        }
        if (c != 0) return c;
    }
    if (i < a.size() || j < b.size()) return i < a.size() ? 1 : -1;
    return a.compare(b);  // equal but for case or leading zeros: still one order
}

}  // namespace

bool IsVideoFileName(const QString& name) {
    const QString suffix = QFileInfo(name).suffix();
    return std::any_of(std::begin(kVideoExtensions), std::end(kVideoExtensions),
                       [&](const char* e) { return suffix.compare(e, Qt::CaseInsensitive) == 0; });
}

QString VideoFileFilter() {
    // Both cases: the file dialog's patterns match case-sensitively on this platform.
    QStringList patterns;
    for (const char* e : kVideoExtensions) {
        patterns << QStringLiteral("*.") + e;
        patterns << QStringLiteral("*.") + QString::fromLatin1(e).toUpper();
    }
    return QCoreApplication::translate("orvanta::VideoFiles", "Videos (%1);;All files (*)")
        .arg(patterns.join(' '));
}

QStringList VideosInFolder(const QString& folder, const std::atomic<bool>& abandon) {
    // Compared a path part at a time, so that a folder's files stay together.
    QList<QStringList> found;
    const QDir root(folder);
    QDirIterator it(folder, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext() && !abandon) {
        const QString path = it.next();
        if (!IsVideoFileName(path)) continue;
        found << root.relativeFilePath(path).split('/');
    }
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::sort(found.begin(), found.end(), [&](const QStringList& a, const QStringList& b) {
        const qsizetype common = std::min(a.size(), b.size());
        for (qsizetype i = 0; i < common; ++i) {
            // A folder's own files come before those of its subfolders.
            const bool aFile = i + 1 == a.size(), bFile = i + 1 == b.size();
            if (aFile != bFile) return aFile;
            if (const int c = NaturalCompare(a[i], b[i], collator); c != 0) return c < 0;
        }
        return a.size() < b.size();
    });
    QStringList files;
    for (const QStringList& parts : found) files << root.filePath(parts.join('/'));
    return files;
}

void VideoSearch::Expand(const QStringList& paths) {
    QStringList files;
    for (const QString& path : paths) {
        if (abandon) break;
        if (QFileInfo(path).isDir())
            files << VideosInFolder(path, abandon);
        else
            files << path;
    }
    emit Found(paths, files);
}

}  // namespace orvanta
