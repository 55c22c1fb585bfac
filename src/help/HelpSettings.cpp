#include "help/HelpSettings.h"

#include "platform/Settings.h"

namespace orvanta {
namespace {

// A setting stored or exported empty would open nothing at all; the default is more useful.
QString NonEmptySetting(const char* name, const char* fallback) {
    const QString value =
        Setting(QString::fromLatin1(name), QString::fromLatin1(fallback)).trimmed();
    return value.isEmpty() ? QString::fromLatin1(fallback) : value;
}

}  // namespace

QString OnlineHelpAddress() {
    return NonEmptySetting("OnlineHelpAddress", kDefaultOnlineHelpAddress);
}
QString AboutLinkText() { return NonEmptySetting("AboutLinkText", kDefaultAboutLinkText); }
QString AboutLinkAddress() { return NonEmptySetting("AboutLinkAddress", kDefaultAboutLinkAddress); }

}  // namespace orvanta
