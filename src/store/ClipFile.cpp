#include "store/ClipFile.h"

#include <QFile>

#include "store/SceneDatabase.h"

namespace orvanta {

namespace {

// A clip that cannot be written fails the scene's video read, with the system's message.
template <typename Step>
void AsReadError(Step&& step) {
    try {
        step();
    } catch (const AtomicFileError& e) {
        throw ClipFileError(e.what());
    }
}

}  // namespace

ClipFile::ClipFile(const QString& target) {
    if (target.isEmpty()) throw ClipFileError("Cannot write a clip: no target file name");
    AsReadError([&] { file_.emplace(QFile::encodeName(target).toStdString()); });
}

ClipFile::~ClipFile() = default;

void ClipFile::Write(const void* data, size_t size) {
    AsReadError([&] { file_->Write(data, size); });
}

void ClipFile::Commit() {
    AsReadError([&] { file_->Commit(); });
}

}  // namespace orvanta
