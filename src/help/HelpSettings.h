#pragma once
// The help settings and our own defaults for them: the project's pages. Each is read when it is
// used, so a changed setting or environment variable applies without a restart.
#include <QString>

namespace orvanta {

inline constexpr const char* kDefaultOnlineHelpAddress = "https://orvanta.example.org/help";
inline constexpr const char* kDefaultAboutLinkText = "orvanta.example.org";
inline constexpr const char* kDefaultAboutLinkAddress = "https://orvanta.example.org/";

// Web address of the online help (setting OnlineHelpAddress).
QString OnlineHelpAddress();
// Text of the about box's link label (setting AboutLinkText).
QString AboutLinkText();
// Address that the about box's link label opens (setting AboutLinkAddress).
QString AboutLinkAddress();

}  // namespace orvanta
