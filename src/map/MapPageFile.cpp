#include "map/MapPageFile.h"

#include <stdlib.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>

namespace orvanta {

namespace {

[[noreturn]] void Fail(const QString& path, int error) {
    throw std::runtime_error("Can't write map page file " + path.toStdString() + ": " +
                             std::strerror(error));
}

// Closes the descriptor and removes the temporary file unless the rename has taken it over.
class TemporaryFile {
  public:
    explicit TemporaryFile(std::string name) : name_(std::move(name)), fd_(mkstemp(name_.data())) {}
    ~TemporaryFile() {
        if (fd_ >= 0) ::close(fd_);
        if (!kept_) ::unlink(name_.c_str());
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    int Fd() const { return fd_; }
    const std::string& Name() const { return name_; }
    bool Close() {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }
    void Keep() { kept_ = true; }

  private:
    std::string name_;
    int fd_;
    bool kept_ = false;
};

}  // namespace

void WriteMapPageFile(const QString& path, QByteArrayView bytes) {
    if (path.isEmpty())
        throw std::runtime_error(
            "Can't write map page file: the workspace has no file name for it");
    const std::string target = QFile::encodeName(path).toStdString();

    TemporaryFile temp(target + ".XXXXXX");
    if (temp.Fd() < 0) {
        temp.Keep();  // mkstemp made nothing to remove
        Fail(path, errno);
    }
    const char* data = bytes.data();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(temp.Fd(), data, static_cast<size_t>(left));
        if (written < 0) {
            if (errno == EINTR) continue;
            Fail(path, errno);
        }
        data += written;
        left -= written;
    }
    if (!temp.Close()) Fail(path, errno);
    if (::rename(temp.Name().c_str(), target.c_str()) != 0) Fail(path, errno);
    temp.Keep();
}

}  // namespace orvanta
