// The manual that Help > Manual opens: present beside the built executables, the same as its
// source, and every link and picture in it resolving.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QUrl>

namespace {

QString EnvPath(const char* name) { return QString::fromLocal8Bit(qgetenv(name)); }

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

struct Manual {
    QString folder;
    QString html;
};

Manual BuiltManual() {
    const QString bin = EnvPath("ORVANTA_BIN_DIR");
    return {bin, QString::fromUtf8(ReadAll(bin + QStringLiteral("/Orvanta.html")))};
}

QStringList Attributes(const QString& html, const QString& attribute) {
    QStringList values;
    const QRegularExpression re(
        QStringLiteral(R"re(\b%1\s*=\s*(?:"([^"]*)"|'([^']*)'))re").arg(attribute),
        QRegularExpression::CaseInsensitiveOption);
    for (auto it = re.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        values << (m.capturedStart(1) >= 0 ? m.captured(1) : m.captured(2));
    }
    return values;
}

QSet<QString> Ids(const QString& html) {
    QSet<QString> ids;
    for (const QString& id : Attributes(html, QStringLiteral("id"))) ids.insert(id);
    return ids;
}

bool IsExternal(const QString& link) {
    const QString scheme = QUrl(link).scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https") ||
           scheme == QLatin1String("mailto");
}

TEST(Manual, BesideTheExecutableAndSameAsItsSource) {
    const QString bin = EnvPath("ORVANTA_BIN_DIR");
    const QString source = EnvPath("ORVANTA_SOURCE_DIR");
    ASSERT_FALSE(bin.isEmpty() || source.isEmpty()) << "run through ctest";
    const QByteArray built = ReadAll(bin + QStringLiteral("/Orvanta.html"));
    ASSERT_FALSE(built.isEmpty()) << "no manual in " << bin.toStdString();
    EXPECT_EQ(built, ReadAll(source + QStringLiteral("/resources/manual/Orvanta.html")))
        << "the copy beside the executable is stale";
    EXPECT_TRUE(built.contains("<meta charset=\"utf-8\">"));
}

TEST(Manual, EveryLinkResolves) {
    const Manual manual = BuiltManual();
    ASSERT_FALSE(manual.html.isEmpty());
    const QSet<QString> ids = Ids(manual.html);
    const QStringList links = Attributes(manual.html, QStringLiteral("href"));
    ASSERT_FALSE(links.isEmpty());
    for (const QString& link : links) {
        SCOPED_TRACE(link.toStdString());
        ASSERT_FALSE(link.isEmpty());
        if (IsExternal(link)) continue;
        const QUrl url(link);
        ASSERT_TRUE(url.isRelative()) << "only relative links reach files beside the manual";
        if (!url.path().isEmpty()) {
            EXPECT_TRUE(QFileInfo::exists(QDir(manual.folder).filePath(url.path())))
                << "missing file";
        } else {
            EXPECT_TRUE(ids.contains(url.fragment())) << "no such anchor";
        }
    }
}

TEST(Manual, EveryPictureIsASmallPngBesideTheManual) {
    const Manual manual = BuiltManual();
    ASSERT_FALSE(manual.html.isEmpty());
    for (const QString& src : Attributes(manual.html, QStringLiteral("src"))) {
        SCOPED_TRACE(src.toStdString());
        const QUrl url(src);
        ASSERT_TRUE(url.isRelative() && !url.path().isEmpty()) << "pictures ship with the manual";
        const QString path = QDir(manual.folder).filePath(url.path());
        ASSERT_TRUE(QFileInfo(path).isFile()) << "missing picture";
        EXPECT_LT(QFileInfo(path).size(), 100 * 1024) << "keep screenshots small";
        EXPECT_TRUE(ReadAll(path).startsWith("\x89PNG\r\n\x1a\n")) << "not a PNG";
    }
}

}  // namespace
