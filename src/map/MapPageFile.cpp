#include "map/MapPageFile.h"

#include <QFile>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/AtomicFile.h"

namespace orvanta {

void WriteMapPageFile(const QString& path, QByteArrayView bytes) {
    if (path.isEmpty())
        throw std::runtime_error(
            "Can't write map page file: the workspace has no file name for it");
    try {
        WriteFileAtomically(QFile::encodeName(path).toStdString(),
                            std::string_view(bytes.data(), static_cast<size_t>(bytes.size())));
    } catch (const AtomicFileError& e) {
        throw std::runtime_error("Can't write map page file " + path.toStdString() + ": " +
                                 e.Reason());
    }
}

}  // namespace orvanta
