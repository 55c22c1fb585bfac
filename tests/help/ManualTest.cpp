// The manuals that Help > Manual opens (English and German): present beside the built
// executables, the same as their sources, and every link and picture in them resolving; the
// German one quotes the program's texts as the German catalogue translates them.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QUrl>
#include <QXmlStreamReader>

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

Manual BuiltManual(const QString& name = QStringLiteral("Orvanta.html")) {
    const QString bin = EnvPath("ORVANTA_BIN_DIR");
    return {bin, QString::fromUtf8(ReadAll(bin + QLatin1Char('/') + name))};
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

// Each manual with the language it declares.
class EveryManual : public ::testing::TestWithParam<std::pair<const char*, const char*>> {
  protected:
    QString Name() const { return QString::fromLatin1(GetParam().first); }
};

TEST_P(EveryManual, BesideTheExecutableAndSameAsItsSource) {
    const QString bin = EnvPath("ORVANTA_BIN_DIR");
    const QString source = EnvPath("ORVANTA_SOURCE_DIR");
    ASSERT_FALSE(bin.isEmpty() || source.isEmpty()) << "run through ctest";
    const QByteArray built = ReadAll(bin + QLatin1Char('/') + Name());
    ASSERT_FALSE(built.isEmpty()) << "no manual in " << bin.toStdString();
    EXPECT_EQ(built, ReadAll(source + QStringLiteral("/resources/manual/") + Name()))
        << "the copy beside the executable is stale";
    EXPECT_TRUE(built.contains("<meta charset=\"utf-8\">"));
    EXPECT_TRUE(built.contains(QByteArray("<html lang=\"") + GetParam().second + "\">"));
}

// The translation keeps the English manual's anchors, so that links into it land in the same
// place whatever the language, and shows the same pictures.
TEST(GermanManual, HasTheEnglishManualsAnchorsAndPictures) {
    const QString english = BuiltManual().html;
    const QString html = BuiltManual(QStringLiteral("Orvanta.de.html")).html;
    ASSERT_FALSE(english.isEmpty() || html.isEmpty());
    EXPECT_EQ(Ids(html), Ids(english));
    EXPECT_EQ(Attributes(html, QStringLiteral("src")), Attributes(english, QStringLiteral("src")));
}

TEST_P(EveryManual, EveryLinkResolves) {
    const Manual manual = BuiltManual(Name());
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

TEST_P(EveryManual, EveryPictureIsASmallPngBesideTheManual) {
    const Manual manual = BuiltManual(Name());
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

// The German catalogue: each message's English text and its German (one per plural form).
struct Message {
    QString english;
    QStringList german;
};

QList<Message> Catalogue(const QString& path) {
    QList<Message> messages;
    QXmlStreamReader xml(ReadAll(path));
    QString text;
    bool plural = false;
    while (!xml.atEnd()) {
        xml.readNext();
        const QStringView name = xml.name();
        if (xml.isStartElement()) {
            if (name == QLatin1String("message")) messages.append(Message{});
            if (name == QLatin1String("translation")) plural = false;
            if (name == QLatin1String("numerusform")) plural = true;
            text.clear();
        } else if (xml.isCharacters()) {
            text += xml.text();
        } else if (xml.isEndElement() && !messages.isEmpty()) {
            if (name == QLatin1String("source")) messages.last().english = text;
            if (name == QLatin1String("numerusform") ||
                (name == QLatin1String("translation") && !plural))
                messages.last().german << text;
        }
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return messages;
}

// As a user sees a program text: the accelerator marks gone, a multi-line message by its first
// line (without a closing colon).
QString Shown(QString text) {
    text = text.remove(QLatin1Char('&')).section(QLatin1Char('\n'), 0, 0).trimmed();
    if (text.endsWith(QLatin1Char(':'))) text.chop(1);
    return text;
}

// Every German text as a pattern, each %1 standing for any text (the manual writes "…" or an
// example there).
QList<QRegularExpression> GermanTexts(const QList<Message>& catalogue) {
    QList<QRegularExpression> texts;
    for (const Message& message : catalogue) {
        for (const QString& german : message.german) {
            const QString shown = Shown(german);
            if (shown.isEmpty()) continue;
            QString pattern = QRegularExpression::escape(shown);
            pattern.replace(QRegularExpression(QStringLiteral(R"(\\%\d)")), QStringLiteral(".+"));
            texts << QRegularExpression(QRegularExpression::anchoredPattern(pattern));
        }
    }
    return texts;
}

// The English texts whose German differs: one of them in the German manual is a quote left
// untranslated.
QSet<QString> EnglishTexts(const QList<Message>& catalogue) {
    QSet<QString> texts;
    for (const Message& message : catalogue)
        if (!message.german.isEmpty() && Shown(message.german[0]) != Shown(message.english))
            texts.insert(Shown(message.english));
    return texts;
}

// What a reader sees of a piece of the manual's markup.
QString Plain(QString html) {
    html.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
    html.replace(QStringLiteral("&gt;"), QStringLiteral(">"))
        .replace(QStringLiteral("&lt;"), QStringLiteral("<"))
        .replace(QStringLiteral("&nbsp;"), QStringLiteral(" "))
        .replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    return html.simplified();
}

QStringList Captures(const QString& html, const QString& pattern) {
    QStringList found;
    const QRegularExpression re(pattern, QRegularExpression::DotMatchesEverythingOption);
    for (auto it = re.globalMatch(html); it.hasNext();) found << it.next().captured(1);
    return found;
}

// The German manual names menus, buttons and messages as the program shows them in German. The
// quotes are found by the manual's markup: the menu paths in bold ("Datei > Öffnen"), and the
// tables of menu items, sort orders, buttons and messages, by their first heading. Texts the
// catalogue does not have (Qt's own buttons, the window caption, examples) are not quotes of it.
TEST(GermanManual, QuotesTheProgramsGermanTexts) {
    const QString source = EnvPath("ORVANTA_SOURCE_DIR");
    const QString catalogue = source + QStringLiteral("/translations/orvanta_de.ts");
    const QList<Message> messages = Catalogue(catalogue);
    const QList<QRegularExpression> german = GermanTexts(messages);
    const QSet<QString> english = EnglishTexts(messages);
    const QString html = BuiltManual(QStringLiteral("Orvanta.de.html")).html;
    ASSERT_FALSE(german.isEmpty() || english.isEmpty() || html.isEmpty());
    const auto translated = [&](const QString& quote) {
        for (const QRegularExpression& text : german)
            if (text.match(quote).hasMatch()) return true;
        return false;
    };
    // A cell may quote several texts: "A / B" for alternatives, "A, B" for items side by side;
    // a parenthesis after a quote is the manual's own (a shortcut, a range).
    const auto expectQuoted = [&](const QString& quote) {
        SCOPED_TRACE(quote.toStdString());
        const QString text =
            Plain(QString(quote).remove(QRegularExpression(QStringLiteral(R"(\s*\([^)]*\))"))));
        ASSERT_FALSE(text.isEmpty());
        if (translated(text)) return;
        for (const QString& alternative : text.split(QStringLiteral(" / "))) {
            if (translated(alternative)) continue;
            for (const QString& item : alternative.split(QStringLiteral(", ")))
                EXPECT_TRUE(translated(item))
                    << "not the catalogue's German: " << item.toStdString();
        }
    };

    const QStringList menuPaths = Captures(html, QStringLiteral("<b>([^<]*&gt;[^<]*)</b>"));
    ASSERT_FALSE(menuPaths.isEmpty());
    for (const QString& path : menuPaths)
        for (const QString& step : Plain(path).split(QStringLiteral(" > "))) expectQuoted(step);

    // First heading of the table -> its columns that quote the program.
    const std::pair<const char*, QList<int>> quoting[] = {
        {"Menü", {0, 1}}, {"Menüeintrag", {0}}, {"Schaltfläche", {0}}, {"Meldung", {0}}};
    for (const auto& [heading, columns] : quoting) {
        SCOPED_TRACE(heading);
        bool seen = false;
        for (const QString& table : Captures(html, QStringLiteral("<table>(.*?)</table>"))) {
            const QStringList rows = Captures(table, QStringLiteral("<tr>(.*?)</tr>"));
            if (rows.isEmpty() ||
                Plain(Captures(rows[0], QStringLiteral("<th>(.*?)</th>")).value(0)) !=
                    QString::fromUtf8(heading))
                continue;
            seen = true;
            for (const QString& row : rows.mid(1)) {
                const QStringList cells = Captures(row, QStringLiteral("<td>(.*?)</td>"));
                for (int column : columns) expectQuoted(cells.value(column));
            }
        }
        EXPECT_TRUE(seen) << "no such table";
    }

    // Any other bold text may be the manual's own words, but not the program's English.
    for (const QString& bold : Captures(html, QStringLiteral("<b>(.*?)</b>"))) {
        EXPECT_FALSE(english.contains(Plain(bold))) << "left in English: " << bold.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, EveryManual,
                         ::testing::Values(std::pair{"Orvanta.html", "en"},
                                           std::pair{"Orvanta.de.html", "de"}));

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
        QString::fromUtf8(ReadAll(source + "/src/ui/QtDialogs.cpp")),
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
