/*
 * Replaces a file by writing a temporary beside it and renaming that over the target in Commit.
 * The constructor makes the temporary, Write adds to it, and Commit comes last: it flushes when
 * durable, closes, then renames. Only a successful rename sets committed_; otherwise the
 * destructor removes the temporary.
 */
#include "platform/AtomicFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>

namespace orvanta {

AtomicFileError::AtomicFileError(const std::string& step, const std::string& path, int error)
    : std::runtime_error(step + " " + path + ": " + std::strerror(error)),
      reason_(std::strerror(error)) {}

AtomicFile::AtomicFile(std::string target, Durability durability)
    : target_(std::move(target)), durability_(durability) {
    if (target_.empty()) throw AtomicFileError("Cannot write", "a file without a name", ENOENT);
    // open with O_EXCL and a random suffix rather than mkstemp: the new file gets the mode the
    // umask gives any file, without changing the process's umask under other threads.
    std::random_device seed;
    std::mt19937 random(seed());
    // Up to 100 random names are tried; only a clash with an existing name (EEXIST) leads to
    // another try, and any other error stops the loop at once.
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary_ = target_ + ".part" + std::to_string(random() % 1000000000u);
        fd_.reset(::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
        if (fd_) return;
        if (errno != EEXIST) break;
    }
    // errno is kept here, before the following calls can overwrite it.
    const int error = errno;
    temporary_.clear();  // nothing was made that the destructor should remove
    throw AtomicFileError("Cannot create", target_, error);
}

AtomicFile::~AtomicFile() {
    fd_.reset();
    // After a successful Commit the temporary name no longer exists, since the rename moved it to
    // the target, so it is not unlinked; after a failed Commit it is.
    if (!committed_ && !temporary_.empty()) ::unlink(temporary_.c_str());
}

void AtomicFile::Write(const void* data, std::size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd_.get(), p, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw AtomicFileError("Cannot write", temporary_, errno);
        }
        p += n;
        size -= static_cast<std::size_t>(n);
    }
}

void AtomicFile::Commit() {
    if (durability_ == Durability::Durable && ::fsync(fd_.get()) != 0)
        throw AtomicFileError("Cannot write", temporary_, errno);
    // The close is checked as well as the writes, and it comes before the rename, so the target is
    // never replaced by a file whose close failed.
    if (!fd_.Close()) throw AtomicFileError("Cannot write", temporary_, errno);
    if (::rename(temporary_.c_str(), target_.c_str()) != 0)
        throw AtomicFileError("Cannot replace", target_, errno);
    committed_ = true;
}

void WriteFileAtomically(const std::string& target, std::string_view bytes,
                         AtomicFile::Durability durability) {
    AtomicFile file(target, durability);
    file.Write(bytes);
    file.Commit();
}

}  // namespace orvanta
