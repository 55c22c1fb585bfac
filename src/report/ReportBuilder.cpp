#include "report/ReportBuilder.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSet>
#include <QUrl>

#include "text/TextRoutines.h"

namespace orvanta {

QString ReportFileName(const QString& chosen) {
    if (chosen.right(4).compare(QLatin1String("html"), Qt::CaseInsensitive) == 0) return chosen;
    return chosen + QStringLiteral(".html");
}

QString ClipFolderOf(const QString& reportPath) { return reportPath + QStringLiteral(".files"); }

bool IsPlainFileName(const QString& id) {
    if (id.isEmpty() || id == QLatin1String(".") || id == QLatin1String("..")) return false;
    for (const QChar c : id) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':')) return false;
    }
    return true;
}

namespace {
// HTML shows a line break as a space: each one gets a <br> before it.
QString DescriptionHtml(const QString& text) {
    const QString html = EscapeHtml(text);
    QString out;
    out.reserve(html.size());
    for (qsizetype i = 0; i < html.size(); ++i) {
        const QChar c = html[i];
        if (c == QLatin1Char('\r') ||
            (c == QLatin1Char('\n') && (i == 0 || html[i - 1] != QLatin1Char('\r'))))
            out += QLatin1String("<br>");
        out += c;
    }
    return out;
}

QString UrlSegment(const QString& text) {
    // Everything but the unreserved characters is encoded, so a space, "#", "?", "%", "'" or a
    // backslash in a name cannot end the path or turn into a separator in the browser.
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}
}  // namespace

QString ClipAddress(const QString& reportPath, const QString& id, const QString& extension) {
    // Only "/" separates folders here; a backslash is an ordinary character of a Linux file name.
    return EscapeHtml(UrlSegment(QFileInfo(ClipFolderOf(reportPath)).fileName()) +
                      QLatin1Char('/') + UrlSegment(id + extension));
}

std::vector<QString> ClipNames(const OrderedScenes& scenes) {
    const SceneList& list = *scenes.list;
    QSet<QString> taken;
    for (size_t i = 0; i < scenes.Size(); ++i)
        taken.insert(list.Text(SceneField::Id, scenes.At(i)));
    QSet<QString> used;
    std::vector<QString> names;
    for (size_t i = 0; i < scenes.Size(); ++i) {
        const QString id = list.Text(SceneField::Id, scenes.At(i));
        QString name = id;
        // A suffix never takes the name of another row's own id.
        for (int n = 2; used.contains(name) || (name != id && taken.contains(name)); ++n)
            name = id + QLatin1Char('_') + QString::number(n);
        used.insert(name);
        names.push_back(name);
    }
    return names;
}

QStringList ReportLines(const OrderedScenes& scenes, const QString& reportPath,
                        const std::vector<QString>& clipNames, bool webCopies) {
    // The captions in the reader's language, looked up once for all the rows.
    const auto caption = [](const char* text) {
        return EscapeHtml(QCoreApplication::translate("orvanta::ReportBuilder", text));
    };
    const QString title = caption(QT_TRANSLATE_NOOP("orvanta::ReportBuilder", "Orvanta Report"));
    const QString sceneCaption = caption(QT_TRANSLATE_NOOP("orvanta::ReportBuilder", "Scene"));
    const QString dateCaption = caption(QT_TRANSLATE_NOOP("orvanta::ReportBuilder", "Date, time"));
    const QString locationCaption =
        caption(QT_TRANSLATE_NOOP("orvanta::ReportBuilder", "Location"));
    const QString personsCaption = caption(QT_TRANSLATE_NOOP("orvanta::ReportBuilder", "Persons"));
    const QString descriptionCaption =
        caption(QT_TRANSLATE_NOOP("orvanta::ReportBuilder", "Description"));
    QStringList lines = {
        QStringLiteral("<!DOCTYPE html>"),
        QStringLiteral("<html>"),
        QStringLiteral("<head>"),
        QStringLiteral("<meta charset='utf-8'>"),
        QStringLiteral("<title>") + title + QStringLiteral("</title>"),
        QStringLiteral("<body>"),
        QStringLiteral("<h1 align=center>") + title + QStringLiteral("</h1>"),
        QStringLiteral("<div align=center><table border=0 width=1000>"),
    };
    const SceneList& list = *scenes.list;
    for (size_t i = 0; i < scenes.Size(); ++i) {
        const size_t row = scenes.At(i);
        const auto cell = [&](SceneField field) { return EscapeHtml(list.Text(field, row)); };
        // Coordinates are the cells' own texts, so "0" counts as present.
        const QString latitude = list.Text(SceneField::Latitude, row);
        const QString longitude = list.Text(SceneField::Longitude, row);
        const QString coordinates = latitude.isEmpty() || longitude.isEmpty()
                                        ? QString()
                                        : QStringLiteral(" LatLon(") + EscapeHtml(latitude) +
                                              QLatin1Char(',') + EscapeHtml(longitude) +
                                              QLatin1Char(')');
        lines << QStringLiteral("<tr><td colspan=2><h3>") + cell(SceneField::Title) +
                     QStringLiteral("</h3></td></tr>")
              << QStringLiteral("<tr><td><b>") + sceneCaption + QStringLiteral("</b></td><td>") +
                     cell(SceneField::Scene) + QStringLiteral("</td></tr>")
              << QStringLiteral("<tr><td><b>") + dateCaption + QStringLiteral("</b></td><td>") +
                     cell(SceneField::Date) + QLatin1Char(' ') + cell(SceneField::Time) +
                     QStringLiteral("</td></tr>")
              << QStringLiteral("<tr><td><b>") + locationCaption + QStringLiteral("</b></td><td>") +
                     cell(SceneField::Location) + coordinates + QStringLiteral("</td></tr>")
              << QStringLiteral("<tr><td><b>") + personsCaption + QStringLiteral("</b></td><td>") +
                     cell(SceneField::Persons) + QStringLiteral("</td></tr>")
              << QStringLiteral("<tr><td colspan=2><b>") + descriptionCaption +
                     QStringLiteral("</b><br>") +
                     DescriptionHtml(list.Text(SceneField::Description, row)) +
                     QStringLiteral("</td></tr>");
        const QString id = i < clipNames.size() ? clipNames[i] : list.Text(SceneField::Id, row);
        if (!webCopies) {
            lines
                << QStringLiteral(
                       "<tr><td colspan=2 align=center><video width=1000 controls><source src='") +
                       ClipAddress(reportPath, id) +
                       QStringLiteral(
                           "' type='video/ogg; codecs=\"theora, vorbis\"'/></video><hr></td></tr>");
            continue;
        }
        // The browser takes the first source it can play: Ogg where it still plays, else WebM.
        lines << QStringLiteral(
                     "<tr><td colspan=2 align=center><video width=1000 controls "
                     "preload=metadata poster='") +
                     ClipAddress(reportPath, id, QStringLiteral(".jpg")) +
                     QStringLiteral("'><source src='") + ClipAddress(reportPath, id) +
                     QStringLiteral(
                         "' type='video/ogg; codecs=\"theora, vorbis\"'/><source src='") +
                     ClipAddress(reportPath, id, QStringLiteral(".webm")) +
                     QStringLiteral(
                         "' type='video/webm; codecs=\"vp8, vorbis\"'/></video><hr></td></tr>");
    }
    lines << QStringLiteral("</table></div>") << QStringLiteral("</body>")
          << QStringLiteral("</html>");
    return lines;
}

QByteArray ReportBytes(const QStringList& lines) {
    QByteArray bytes("\xEF\xBB\xBF");
    for (const QString& line : lines) {
        bytes += line.toUtf8();
        bytes += "\r\n";
    }
    return bytes;
}

}  // namespace orvanta
