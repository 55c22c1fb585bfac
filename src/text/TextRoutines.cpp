#include "text/TextRoutines.h"

#include <QCoreApplication>
#include <cstdio>

namespace orvanta {

QString IntegerText(std::int32_t n) { return QString::number(n); }

QString ReplaceAll(const QString& pattern, const QString& replacement, const QString& text) {
    if (pattern.isEmpty()) return text;
    QString result;
    result.reserve(text.size());
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = text.indexOf(pattern, from, Qt::CaseSensitive);
        if (at < 0) break;
        result.append(QStringView(text).mid(from, at - from));
        result.append(replacement);
        from = at + pattern.size();
    }
    result.append(QStringView(text).mid(from));
    return result;
}

namespace {

// One pass over `text`, each character replaced by what `escape` gives for it (null: kept). A
// text with nothing to escape is handed back shared, without a copy: the map page and the report
// escape every field of every scene, and most have nothing to escape.
template <typename Escape>
QString EscapeEach(const QString& text, Escape escape) {
    qsizetype first = 0;
    while (first < text.size() && !escape(text[first])) ++first;
    if (first == text.size()) return text;
    QString result;
    result.reserve(text.size() + text.size() / 8 + 8);
    result.append(QStringView(text).left(first));
    for (qsizetype i = first; i < text.size(); ++i) {
        if (const char* replacement = escape(text[i]))
            result.append(QLatin1String(replacement));
        else
            result.append(text[i]);
    }
    return result;
}

}  // namespace

QString EscapeQuotes(const QString& text) {
    return EscapeEach(text, [](QChar c) -> const char* {
        switch (c.unicode()) {
            case '\\':
                return "\\\\";
            case '\r':
                return "\\r";
            case '\n':
                return "\\n";
            case '\'':
                return "\\'";
            case '"':
                return "\\\"";
            case '<':
                return "\\u003C";
            default:
                return nullptr;
        }
    });
}

QString EscapeHtml(const QString& text) {
    return EscapeEach(text, [](QChar c) -> const char* {
        switch (c.unicode()) {
            case '&':
                return "&amp;";
            case '<':
                return "&lt;";
            case '>':
                return "&gt;";
            case '"':
                return "&quot;";
            case '\'':
                return "&#39;";
            default:
                return nullptr;
        }
    });
}

QString GroupDigits(std::int32_t n) {
    const QString digits = IntegerText(n);
    QString result;
    int taken = 0;
    for (qsizetype i = digits.size() - 1; i >= 0; --i) {
        result.prepend(digits[i]);
        if (++taken % 3 == 0) result.prepend(QLatin1Char(' '));
    }
    if (result.startsWith(QLatin1Char(' '))) result.remove(0, 1);
    return result;
}

QString FormatDuration(std::int32_t s) {
    QString text;
    std::int32_t r = s;
    if (s < 3600) {
        text = QStringLiteral("0:");
    } else {
        text = IntegerText(s / 3600) + QLatin1Char(':');
        r = s % 3600;
    }
    std::int32_t seconds = r;
    if (r < 60) {
        text += QStringLiteral("00:");
    } else {
        const std::int32_t m = r / 60;
        seconds = r % 60;
        if (m < 10) text += QLatin1Char('0');
        text += IntegerText(m) + QLatin1Char(':');
    }
    if (seconds < 10) text += QLatin1Char('0');
    text += IntegerText(seconds);
    return text + QLatin1Char(' ') +
           QCoreApplication::translate("orvanta::FormatDuration", "(%1 sec)").arg(GroupDigits(s));
}

QString FileNameOf(const QString& path) {
    for (qsizetype i = path.size() - 1; i >= 0; --i) {
        if (path[i] == QLatin1Char('\\') || path[i] == QLatin1Char('/')) return path.mid(i + 1);
    }
    return path;
}

QString FolderOf(const QString& path) {
    const qsizetype at = path.lastIndexOf(QLatin1Char('\\'));
    return at < 0 ? path : path.left(at);
}

QString NumberText(double value) {
    // Qt's own conversion ignores the C locale, so the point stays whatever the user's locale.
    return QString::number(value, 'g', 15);
}

}  // namespace orvanta
