#pragma once
// The program's few settings (MapServiceKey, OnlineHelpAddress, AboutLinkText, AboutLinkAddress).
// Stored with QSettings in the user's configuration folder; an environment variable of the same
// name overrides the stored value. No secret is ever built into the program.
#include <QString>

namespace orvanta {

// The setting's value: the environment variable if set, else the stored value, else `fallback`.
QString Setting(const QString& name, const QString& fallback = QString());
// Stores a value for the next sessions (choices the program remembers for the user).
void StoreSetting(const QString& name, const QString& value);

}  // namespace orvanta
