// The program in German (the test runs with LANGUAGE=de): the menus speak German, Qt's own
// buttons too, and no text the windows show is English left untranslated or a text that bypasses
// the catalogue. The catalogue itself is checked against the sources with lupdate.
#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTabBar>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QXmlStreamReader>
#include <algorithm>
#include <set>

#include "app/AppFixture.h"
#include "frames/FramesPage.h"
#include "help/AboutDialog.h"
#include "map/SceneMapWindow.h"
#include "playback/ScenePage.h"
#include "playback/SourcePage.h"
#include "scenemaker/NewDatabaseDialog.h"
#include "scenes/SceneDescriptionWindow.h"
#include "tables/TablesPage.h"

namespace orvanta::test {
namespace {

OrvantaApplication* g_app = MakeProgramApplication("app_translation_tests");

QString CataloguePath() {
    return QString::fromLocal8Bit(qgetenv("ORVANTA_SOURCE_DIR")) + "/translations/orvanta_de.ts";
}

struct Entry {
    QString context;
    QString source;
    QString translation;
    QString type;  // "unfinished", "vanished", "obsolete" or empty for a finished one
};

std::vector<Entry> ReadCatalogue(const QString& path) {
    std::vector<Entry> entries;
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    QXmlStreamReader xml(&file);
    QString context;
    Entry entry;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement()) continue;
        if (xml.name() == u"name") {
            context = xml.readElementText();
        } else if (xml.name() == u"message") {
            entry = Entry{context, {}, {}, {}};
        } else if (xml.name() == u"source") {
            entry.source = xml.readElementText();
        } else if (xml.name() == u"translation") {
            entry.type = xml.attributes().value(QStringLiteral("type")).toString();
            entry.translation = xml.readElementText();
            entries.push_back(entry);
        }
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return entries;
}

// A catalogue text as a pattern: each %1..%9 stands for whatever the program put there.
QRegularExpression PatternOf(const QString& text) {
    QStringList parts = text.split(QRegularExpression(QStringLiteral("%[1-9]")));
    for (QString& part : parts) part = QRegularExpression::escape(part);
    const QString pattern = parts.join(QStringLiteral(".*"));
    return QRegularExpression(QRegularExpression::anchoredPattern(pattern),
                              QRegularExpression::DotMatchesEverythingOption);
}

bool MatchesAny(const QString& text, const std::vector<QRegularExpression>& patterns) {
    for (const QRegularExpression& p : patterns)
        if (p.match(text).hasMatch()) return true;
    return false;
}

class Translation : public ProgramFixture {
  protected:
    void ShowPage(int page) { app->mainWindow->pageTabs->setCurrentIndex(page); }

    // Every text a person sees in `root` and its children: titles, menus and their items, button
    // and label captions, group titles, tab captions, column headers, the description's keys,
    // list items, placeholders, spin box suffixes, tooltips and the names screen readers speak.
    static void Collect(QWidget* root, std::vector<std::pair<QString, QString>>& seen) {
        const auto add = [&seen](const QObject* where, const QString& text) {
            if (!text.trimmed().isEmpty())
                seen.emplace_back(QString::fromLatin1(where->metaObject()->className()) + ' ' +
                                      where->objectName(),
                                  text);
        };
        QList<QWidget*> widgets = root->findChildren<QWidget*>();
        widgets.prepend(root);
        for (QWidget* w : widgets) {
            if (w->isWindow()) add(w, w->windowTitle());
            add(w, w->toolTip());
            add(w, w->accessibleName());
            if (auto* menu = qobject_cast<QMenu*>(w)) add(w, menu->title());
            if (auto* button = qobject_cast<QAbstractButton*>(w)) add(w, button->text());
            if (auto* label = qobject_cast<QLabel*>(w)) add(w, label->text());
            if (auto* group = qobject_cast<QGroupBox*>(w)) add(w, group->title());
            if (auto* edit = qobject_cast<QLineEdit*>(w)) add(w, edit->placeholderText());
            if (auto* spin = qobject_cast<QSpinBox*>(w)) add(w, spin->suffix());
            if (auto* spin = qobject_cast<QDoubleSpinBox*>(w)) add(w, spin->suffix());
            if (auto* tabs = qobject_cast<QTabBar*>(w))
                for (int i = 0; i < tabs->count(); ++i) add(w, tabs->tabText(i));
            if (auto* box = qobject_cast<QComboBox*>(w))
                for (int i = 0; i < box->count(); ++i) add(w, box->itemText(i));
            if (auto* header = qobject_cast<QHeaderView*>(w); header && header->model())
                for (int i = 0; i < header->count(); ++i)
                    add(w, header->model()->headerData(i, header->orientation()).toString());
            // The keys of the description; its values are the database's.
            if (auto* table = qobject_cast<QTableWidget*>(w))
                for (int r = 0; r < table->rowCount(); ++r)
                    if (table->item(r, 0)) add(w, table->item(r, 0)->text());
        }
        QList<QAction*> actions = root->findChildren<QAction*>();
        actions.append(root->actions());
        for (QAction* action : actions) {
            if (action->isSeparator()) continue;
            add(action, action->text());
            // A tooltip of its own; Qt's default is the text without "&" and "...".
            QString plain = action->text();
            plain.remove(QStringLiteral("...")).remove('&');
            if (action->toolTip() != plain.trimmed()) add(action, action->toolTip());
        }
    }
};

TEST_F(Translation, TheMenusAndQtsOwnButtonsSpeakGerman) {
    const MainWindow& w = *app->mainWindow;
    QStringList menus;
    for (QAction* menu : w.menuBar()->actions()) menus << menu->text();
    EXPECT_EQ(menus, QStringList({"&Datei", "&Bearbeiten", "&Ansicht", "&Fenster", "&Hilfe"}));
    EXPECT_EQ(w.openAction->text(), "Ö&ffnen");
    EXPECT_EQ(w.recentMenu->title(), "&Zuletzt geöffnet");
    EXPECT_EQ(w.exportAction->text(), "Als HTML &exportieren");
    EXPECT_EQ(w.exitAction->text(), "&Beenden");
    EXPECT_EQ(w.undoAction->text(), "Rückgängig");
    EXPECT_EQ(w.pageTabs->tabText(0), "Szenenvideo");
    // A step's name is made by the history and put into the menu's words.
    app->mainWindow->ShowHistorySteps(
        QCoreApplication::translate("orvanta::SceneHistory", "Save of scene %1").arg(12), {});
    EXPECT_EQ(w.undoAction->text(), "Rückgängig: Speichern von Szene 12");
    // Qt's own catalogue for the standard buttons of the message boxes.
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), "Abbrechen")
        << "Qt's German catalogue (qt6-translations-l10n) was not loaded";
}

TEST_F(Translation, NoShownTextIsEnglishOrOutsideTheCatalogue) {
    const std::vector<Entry> catalogue = ReadCatalogue(CataloguePath());
    ASSERT_FALSE(catalogue.empty());
    std::vector<QRegularExpression> german;
    std::vector<QRegularExpression> english;  // sources whose German differs
    for (const Entry& e : catalogue) {
        german.push_back(PatternOf(e.translation));
        if (e.translation != e.source) english.push_back(PatternOf(e.source));
    }

    // Everything shown once: a database open with its first scene active, every page loaded, the
    // other windows, the about box and the scene maker's dialog open.
    ASSERT_TRUE(app->scenesList->OpenFile(db));
    ASSERT_TRUE(Settle());
    ASSERT_NE(app->session->Active(), nullptr);
    ShowPage(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return app->framesPage->Loaded(); }, 60000))
        << dialogs.messages.join('|').toStdString();
    ShowPage(2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return app->tablesPage->Loaded(); }, 60000));
    ShowPage(3);
    ASSERT_TRUE(app->sourcePage->Loaded()) << dialogs.messages.join('|').toStdString();
    app->mainWindow->descriptionAction->trigger();
    app->mainWindow->mapAction->trigger();
    app->mainWindow->newDatabaseAction->trigger();
    ASSERT_TRUE(app->newDatabase);
    app->aboutDialog->show();

    // What may be shown as it is: the database's own values (cells, its file name in the
    // title and the recent files), the program's name, Qt's own texts, and numbers, times,
    // sizes and percentages.
    std::set<QString> data;
    for (int r = 1; r <= Shown().Rows(); ++r)
        for (int c = 0; c < kListColumns; ++c) data.insert(Shown().Cell(ColumnAt(c), r));
    data.insert("Orvanta");
    data.insert("Orvanta - " + db);
    data.insert("&1 " + db);  // File > Open Recent
    // Texts Qt's own widgets bring, translated by Qt's catalogue: the page tabs' scroll buttons.
    for (const char* text : {"Scroll Left", "Scroll Right"})
        data.insert(QCoreApplication::translate("QTabBar", text));
    const QRegularExpression numbers(QStringLiteral(R"(^[-+\d\s.,:/%x@]+$)"));

    std::vector<std::pair<QString, QString>> seen;
    std::vector<QWidget*> windows = app->PlacedWindows();
    windows.push_back(app->aboutDialog.get());
    windows.push_back(app->newDatabase.get());
    for (QWidget* window : windows) Collect(window, seen);
    for (const QString& message : dialogs.messages) seen.emplace_back("message", message);
    // The walk reached every window (the texts of the last ones opened among them).
    const auto shown = [&seen](const QString& text) {
        return std::any_of(seen.begin(), seen.end(),
                           [&](const auto& s) { return s.second == text; });
    };
    EXPECT_TRUE(shown("Szenenbeschreibung") && shown("Szenen erstellen") &&
                shown("Ü&ber Orvanta") && shown("&Kartentyp") && shown("Bildtabelle der Szene"));

    QStringList english_left, outside;
    for (const auto& [where, text] : seen) {
        if (MatchesAny(text, german) || data.count(text) || numbers.match(text).hasMatch())
            continue;
        (MatchesAny(text, english) ? english_left : outside) << where + ": " + text;
    }
    EXPECT_TRUE(english_left.isEmpty()) << "untranslated:\n"
                                        << english_left.join('\n').toStdString();
    EXPECT_TRUE(outside.isEmpty()) << "not in the catalogue:\n" << outside.join('\n').toStdString();
    app->aboutDialog->hide();
}

// The catalogue holds every text the sources mark for translation, each one translated, and
// nothing the sources no longer have: lupdate run over the sources into a copy changes nothing.
TEST(TranslationCatalogue, HoldsEveryMarkedTextTranslated) {
    const QString lupdate = QString::fromLocal8Bit(qgetenv("ORVANTA_LUPDATE"));
    ASSERT_FALSE(lupdate.isEmpty());
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString copy = dir.filePath("orvanta_de.ts");
    ASSERT_TRUE(QFile::copy(CataloguePath(), copy));
    QProcess run;
    run.setProcessChannelMode(QProcess::MergedChannels);
    run.start(lupdate,
              {"-locations", "none", QString::fromLocal8Bit(qgetenv("ORVANTA_SOURCE_DIR")) + "/src",
               "-ts", copy});
    ASSERT_TRUE(run.waitForFinished(300000));
    const QString said = QString::fromLocal8Bit(run.readAll());
    ASSERT_EQ(run.exitCode(), 0) << said.toStdString();

    const std::vector<Entry> before = ReadCatalogue(CataloguePath());
    const std::vector<Entry> after = ReadCatalogue(copy);
    QStringList unfinished;
    for (const Entry& e : after)
        if (!e.type.isEmpty() || e.translation.isEmpty())
            unfinished << e.type + " " + e.context + ": " + e.source;
    EXPECT_TRUE(unfinished.isEmpty()) << unfinished.join('\n').toStdString() << "\n"
                                      << said.toStdString();
    EXPECT_EQ(after.size(), before.size()) << said.toStdString();
    // A translation keeps the source's place markers, so no argument is lost or doubled.
    const QRegularExpression marker(QStringLiteral("%[1-9]"));
    for (const Entry& e : after) {
        QStringList in, out;
        for (auto m = marker.globalMatch(e.source); m.hasNext();) in << m.next().captured();
        for (auto m = marker.globalMatch(e.translation); m.hasNext();) out << m.next().captured();
        in.sort();
        out.sort();
        in.removeDuplicates();
        out.removeDuplicates();
        EXPECT_EQ(in, out) << e.context.toStdString() << ": " << e.source.toStdString();
    }
}

}  // namespace
}  // namespace orvanta::test
