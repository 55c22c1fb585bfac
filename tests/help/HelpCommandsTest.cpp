#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSettings>
#include <QTemporaryDir>
#include <functional>

#include "help/HelpCommands.h"
#include "help/HelpSettings.h"
#include "ui/ScriptedDialogs.h"

namespace orvanta {
namespace {

const char* const kSettingNames[] = {"OnlineHelpAddress", "AboutLinkText", "AboutLinkAddress"};

// Settings land in a private folder, and no variable of the caller's environment leaks in.
class HelpSettingsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(config_.isValid());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config_.path());
        for (const char* name : kSettingNames) qunsetenv(name);
    }
    void TearDown() override {
        for (const char* name : kSettingNames) qunsetenv(name);
    }
    void Store(const char* name, const QString& value) {
        QSettings settings(QStringLiteral("Orvanta"), QStringLiteral("Orvanta"));
        settings.setValue(QString::fromLatin1(name), value);
        settings.sync();
    }
    QTemporaryDir config_;
};

TEST_F(HelpSettingsTest, StoredValueThenEnvironmentOverride) {
    struct Case {
        const char* name;
        std::function<QString()> read;
        const char* fallback;
    };
    const Case cases[] = {{"OnlineHelpAddress", OnlineHelpAddress, kDefaultOnlineHelpAddress},
                          {"AboutLinkText", AboutLinkText, kDefaultAboutLinkText},
                          {"AboutLinkAddress", AboutLinkAddress, kDefaultAboutLinkAddress}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.read(), QString::fromLatin1(c.fallback));
        Store(c.name, QStringLiteral("https://stored.example/%1").arg(QLatin1String(c.name)));
        EXPECT_EQ(c.read(), QStringLiteral("https://stored.example/%1").arg(QLatin1String(c.name)));
        qputenv(c.name, "https://env.example/x?a=1&b=2");
        EXPECT_EQ(c.read(), QStringLiteral("https://env.example/x?a=1&b=2"));
        // An empty override would open nothing; the default stands in.
        qputenv(c.name, "");
        EXPECT_EQ(c.read(), QString::fromLatin1(c.fallback));
    }
    EXPECT_TRUE(QFileInfo::exists(config_.path() + QStringLiteral("/Orvanta/Orvanta.conf")));
}

TEST_F(HelpSettingsTest, OnlineHelpOpensTheSettingsAddress) {
    AppState state;
    RecordingOpener opener;
    ScriptedDialogs dialogs;
    HelpCommands help(state, opener, dialogs);
    help.OpenOnlineHelp();
    Store("OnlineHelpAddress", QStringLiteral("https://stored.example/help"));
    help.OpenOnlineHelp();
    qputenv("OnlineHelpAddress", "https://env.example/help");
    help.OpenOnlineHelp();
    QStringList expected{QStringLiteral("https://stored.example/help"),
                         QStringLiteral("https://env.example/help")};
    // The project's own address, when it has one, is the default; without one the desktop is
    // handed nothing and the user is told where an address would go.
    const QString projectHelp = QString::fromLatin1(kDefaultOnlineHelpAddress);
    if (!projectHelp.isEmpty()) expected.prepend(projectHelp);
    EXPECT_EQ(opener.opened, expected);
    EXPECT_EQ(dialogs.messages, projectHelp.isEmpty()
                                    ? QStringList{"No address is set for the on-line help (setting "
                                                  "OnlineHelpAddress)."}
                                    : QStringList{});
}

TEST(HelpCommands, ManualOpensTheFileBesideTheExecutable) {
    const QByteArray binDir = qgetenv("ORVANTA_BIN_DIR");
    ASSERT_FALSE(binDir.isEmpty()) << "run through ctest (ORVANTA_BIN_DIR)";
    // The English manual, whatever language the caller's desktop asks for.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::English));
    AppState state;
    state.ExeDir = QString::fromLocal8Bit(binDir);
    RecordingOpener opener;
    ScriptedDialogs dialogs;
    HelpCommands(state, opener, dialogs).OpenManual();
    ASSERT_EQ(opener.opened.size(), 1);
    EXPECT_EQ(opener.opened[0], state.ExeDir + QStringLiteral("/Orvanta.html"));
    EXPECT_TRUE(QFileInfo(opener.opened[0]).isFile()) << opener.opened[0].toStdString();
    EXPECT_TRUE(dialogs.messages.isEmpty());

    // Without the manual anywhere the user is told where the install puts it.
    state.ExeDir = QStringLiteral("/nonexistent/lib/orvanta");
    HelpCommands(state, opener, dialogs).OpenManual();
    EXPECT_EQ(opener.opened.size(), 1) << "nothing is handed to the desktop";
    EXPECT_EQ(dialogs.messages, QStringList{"The manual is missing:\n/nonexistent/share/doc/"
                                            "orvanta/Orvanta.html"});
    QLocale::setDefault(saved);
}

// Help > Manual speaks the user's language when a manual in it lies beside the executable, and
// falls back to English otherwise, as the program's own texts do.
TEST(HelpCommands, ManualOpensInTheUsersLanguage) {
    const QByteArray binDir = qgetenv("ORVANTA_BIN_DIR");
    ASSERT_FALSE(binDir.isEmpty()) << "run through ctest (ORVANTA_BIN_DIR)";
    AppState state;
    state.ExeDir = QString::fromLocal8Bit(binDir);
    const QLocale saved;
    const struct {
        QLocale::Language language;
        const char* manual;
    } cases[] = {{QLocale::German, "Orvanta.de.html"},
                 {QLocale::English, "Orvanta.html"},
                 {QLocale::French, "Orvanta.html"}};  // no French manual
    for (const auto& c : cases) {
        SCOPED_TRACE(c.manual);
        QLocale::setDefault(QLocale(c.language));
        ASSERT_EQ(QLocale(QLocale().uiLanguages().value(0)).language(), c.language);
        RecordingOpener opener;
        ScriptedDialogs dialogs;
        HelpCommands(state, opener, dialogs).OpenManual();
        ASSERT_EQ(opener.opened.size(), 1);
        EXPECT_EQ(opener.opened[0].toStdString(),
                  (state.ExeDir + '/' + QLatin1String(c.manual)).toStdString());
        EXPECT_TRUE(dialogs.messages.isEmpty());
    }
    QLocale::setDefault(saved);
}

// Installed, the program is <prefix>/lib/orvanta/orvanta and the manual is documentation in
// <prefix>/share/doc/orvanta; a build tree's manual beside the executable comes first, whole.
TEST(HelpCommands, ManualOfAnInstallIsInTheDocFolder) {
    QTemporaryDir prefix;
    ASSERT_TRUE(prefix.isValid());
    const QString program = prefix.filePath("lib/orvanta"),
                  doc = prefix.filePath("share/doc/orvanta");
    ASSERT_TRUE(QDir().mkpath(program) && QDir().mkpath(doc));
    const auto put = [](const QString& path) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    };
    put(doc + "/Orvanta.html");
    put(doc + "/Orvanta.de.html");
    AppState state;
    state.ExeDir = program;
    const QLocale saved;
    const auto opened = [&](QLocale::Language language) {
        QLocale::setDefault(QLocale(language));
        RecordingOpener opener;
        ScriptedDialogs dialogs;
        HelpCommands(state, opener, dialogs).OpenManual();
        EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join('\n').toStdString();
        return opener.opened.value(0);
    };
    EXPECT_EQ(opened(QLocale::English), doc + "/Orvanta.html");
    EXPECT_EQ(opened(QLocale::German), doc + "/Orvanta.de.html");
    // A build tree's English manual beside the executable wins over the installed German one.
    put(program + "/Orvanta.html");
    EXPECT_EQ(opened(QLocale::German), program + "/Orvanta.html");
    QLocale::setDefault(saved);
}

}  // namespace
}  // namespace orvanta
