#pragma once
#include <QByteArrayView>
#include <QString>

namespace orvanta {

// Replaces the file at `path` with `bytes`: written under a temporary name in the same folder and
// renamed over it, so the browser never reads a half-written page. Throws std::runtime_error with
// a message naming the file and the system's reason when the page cannot be written.
void WriteMapPageFile(const QString& path, QByteArrayView bytes);

}  // namespace orvanta
