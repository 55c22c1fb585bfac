#include "store/SpillFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/UniqueFd.h"
#include "store/DatabaseErrors.h"
#include "store/SqliteBlob.h"

namespace orvanta {

namespace {

[[noreturn]] void ThrowSystem(const char* what, const std::string& path, int error) {
    throw DatabaseReadError(std::string(what) + " " + path + ": " + std::strerror(error));
}

void WriteAll(int fd, const char* data, size_t size, const std::string& path) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) ThrowSystem("Cannot write", path, n < 0 ? errno : ENOSPC);
        data += n;
        size -= static_cast<size_t>(n);
    }
}

}  // namespace

std::unique_ptr<SpillFile> SpillFile::FromBlob(SqliteBlob& blob, const std::string& pattern) {
    std::string name = pattern;
    UniqueFd fd(::mkostemp(name.data(), O_CLOEXEC));
    if (!fd) ThrowSystem("Cannot create", name, errno);
    // Owned from here on: a failure below removes the part written.
    std::unique_ptr<SpillFile> file(new SpillFile(name, 0));
    const int size = blob.Size();
    std::vector<char> piece(static_cast<size_t>(std::min(size, kPiece)));
    for (int offset = 0; offset < size;) {
        const int n = std::min(kPiece, size - offset);
        blob.Read(piece.data(), n, offset);
        WriteAll(fd.get(), piece.data(), static_cast<size_t>(n), name);
        offset += n;
    }
    if (!fd.Close()) ThrowSystem("Cannot write", name, errno);
    file->size_ = size;
    return file;
}

SpillFile::~SpillFile() { ::unlink(path_.c_str()); }

void SpillFile::ForEachPiece(const OnPiece& onPiece) const {
    UniqueFd fd(::open(path_.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd) ThrowSystem("Cannot open", path_, errno);
    // Read once, front to back: the kernel may read ahead as far as it likes.
    ::posix_fadvise(fd.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
    std::vector<char> piece(static_cast<size_t>(std::min<std::int64_t>(size_, kPiece)));
    for (std::int64_t offset = 0; offset < size_;) {
        const auto want = static_cast<size_t>(std::min<std::int64_t>(kPiece, size_ - offset));
        size_t got = 0;
        while (got < want) {
            const ssize_t n = ::read(fd.get(), piece.data() + got, want - got);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) ThrowSystem("Cannot read", path_, errno);
            if (n == 0) throw DatabaseReadError("The file " + path_ + " is shorter than its value");
            got += static_cast<size_t>(n);
        }
        onPiece(piece.data(), static_cast<int>(want), offset);
        offset += static_cast<std::int64_t>(want);
    }
}

std::string SpillFile::ReadAll() const {
    std::string bytes;
    bytes.reserve(static_cast<size_t>(size_));
    ForEachPiece(
        [&](const char* data, int n, std::int64_t) { bytes.append(data, static_cast<size_t>(n)); });
    return bytes;
}

bool SpillFile::SameBytes(const SpillFile& other) const {
    if (size_ != other.size_) return false;
    UniqueFd theirs(::open(other.path_.c_str(), O_RDONLY | O_CLOEXEC));
    if (!theirs) return false;
    bool same = true;
    std::vector<char> piece(static_cast<size_t>(std::min<std::int64_t>(size_, kPiece)));
    ForEachPiece([&](const char* data, int n, std::int64_t offset) {
        if (!same) return;
        const ssize_t got = ::pread(theirs.get(), piece.data(), static_cast<size_t>(n), offset);
        same = got == n && std::memcmp(data, piece.data(), static_cast<size_t>(n)) == 0;
    });
    return same;
}

}  // namespace orvanta
