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

// What the program does is in the manual, by the names the program shows; the messages it quotes
// are the program's own words, taken from the sources that show them.
TEST(Manual, DescribesWhatTheProgramDoesAndQuotesItsCurrentMessages) {
    const QString source = EnvPath("ORVANTA_SOURCE_DIR");
    const QString html = BuiltManual().html;
    ASSERT_FALSE(html.isEmpty() || source.isEmpty());
    const QString sources[] = {
        QString::fromUtf8(ReadAll(source + "/src/playback/GraphLifecycle.cpp")),
        QString::fromUtf8(ReadAll(source + "/src/frames/FramesPage.cpp")),
        QString::fromUtf8(ReadAll(source + "/src/frames/FrameServerChannel.cpp")),
        QString::fromUtf8(ReadAll(source + "/src/app/MainWindow.cpp")),
        QString::fromUtf8(ReadAll(source + "/src/map/SceneMapWindow.cpp")),
        QString::fromUtf8(ReadAll(source + "/src/platform/QtDialogs.cpp")),
        QString::fromUtf8(ReadAll(source + "/src/scenes/ScenesListWindow.cpp")),
    };
    const auto inSources = [&](const QString& text) {
        for (const QString& file : sources)
            if (file.contains(text)) return true;
        return false;
    };
    // Said by the program and explained by the manual.
    const char* shown[] = {"GStreamer could not decode it",
                           "GStreamer could not open it",
                           "GStreamer's playbin would not go to PLAYING",
                           "the frame server is not running",
                           "the frame server gave no answer",
                           "Can't run Pellux!",
                           "New scene database from videos...",
                           "Open &Recent",
                           "Scene &description",
                           "Scene &map",
                           "Set location of scene",
                           "Also make web-playable copies (WebM) and poster pictures",
                           "Find scenes"};
    for (const char* text : shown) {
        SCOPED_TRACE(text);
        EXPECT_TRUE(inSources(QString::fromUtf8(text))) << "the program no longer says it";
        EXPECT_TRUE(html.contains(QString::fromUtf8(text).remove('&'))) << "the manual does not";
    }
    // Features described by name.
    for (const char* text : {"<code>secto</code>", "secto --help", "id=\"new-database\"",
                             "id=\"find\"", "Edit &gt; Undo", "Open Recent", ".webm</code>",
                             "<kbd>Shift</kbd>+<kbd>M</kbd>", "Tab</kbd>"}) {
        SCOPED_TRACE(text);
        EXPECT_TRUE(html.contains(QString::fromUtf8(text)));
    }
    // Words of earlier versions that the program no longer says or does.
    for (const char* text :
         {"never creates", "hdshow", "Error code:", "the map window is empty;"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(html.contains(QString::fromUtf8(text)));
    }
}

}  // namespace
