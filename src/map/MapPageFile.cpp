#include "map/MapPageFile.h"

#include <QCoreApplication>
#include <QFile>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/AtomicFile.h"

namespace orvanta {

void WriteMapPageFile(const QString& path, QByteArrayView bytes) {
    if (path.isEmpty())
        throw std::runtime_error(
            QCoreApplication::translate("orvanta::MapPageFile",
                                        "Can't write map page file: the workspace has no file "
                                        "name for it")
                .toStdString());
    try {
        WriteFileAtomically(QFile::encodeName(path).toStdString(),
                            std::string_view(bytes.data(), static_cast<size_t>(bytes.size())));
    } catch (const AtomicFileError& e) {
        throw std::runtime_error(
            QCoreApplication::translate("orvanta::MapPageFile", "Can't write map page file %1: %2")
                .arg(path, QString::fromLocal8Bit(e.Reason()))
                .toStdString());
    }
}

}  // namespace orvanta
