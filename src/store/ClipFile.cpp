#include "store/ClipFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>
#include <cstring>
#include <random>
#include <string>

#include "store/SceneDatabase.h"

namespace orvanta {

namespace {

[[noreturn]] void Fail(const char* what, const QByteArray& path, int error) {
    throw ClipFileError(std::string(what) + " " + path.toStdString() + ": " + std::strerror(error));
}

}  // namespace

ClipFile::ClipFile(const QString& target) : target_(QFile::encodeName(target)) {
    if (target_.isEmpty()) throw ClipFileError("Cannot write a clip: no target file name");
    // "<target>.part<random>": beside the target (so the rename stays on one file system) and
    // still named after the instance number, so that a crash leaves nothing the next start keeps.
    std::random_device seed;
    std::mt19937 random(seed());
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary_ = target_ + ".part" + QByteArray::number(random() % 1000000000u);
        fd_ = ::open(temporary_.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd_ >= 0) return;
        if (errno != EEXIST) Fail("Cannot create", temporary_, errno);
    }
    Fail("Cannot create", temporary_, EEXIST);
}

ClipFile::~ClipFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!committed_) ::unlink(temporary_.constData());
}

void ClipFile::Write(const void* data, size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd_, p, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            Fail("Cannot write", temporary_, errno);
        }
        p += n;
        size -= static_cast<size_t>(n);
    }
}

void ClipFile::Commit() {
    const int fd = fd_;
    fd_ = -1;
    // close reports delayed write errors (a full disk on some file systems), so it is checked.
    if (::close(fd) != 0) Fail("Cannot write", temporary_, errno);
    if (::rename(temporary_.constData(), target_.constData()) != 0)
        Fail("Cannot replace", target_, errno);
    committed_ = true;
}

}  // namespace orvanta
