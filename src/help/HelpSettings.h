#pragma once
// The help settings and our own defaults for them: the project's pages, empty while the project
// has none (then there is no link to show or follow). Each is read when it is used, so a changed
// setting or environment variable applies without a restart.
#include <QString>

#include "help/ProjectAddresses.h"

namespace orvanta {

inline constexpr const char* kDefaultOnlineHelpAddress = kProjectHelpAddress;
inline constexpr const char* kDefaultAboutLinkText = kProjectHomepage;
inline constexpr const char* kDefaultAboutLinkAddress = kProjectHomepage;

// Web address of the online help (setting OnlineHelpAddress).
QString OnlineHelpAddress();
// Text of the about box's link label (setting AboutLinkText).
QString AboutLinkText();
// Address that the about box's link label opens (setting AboutLinkAddress).
QString AboutLinkAddress();

}  // namespace orvanta
