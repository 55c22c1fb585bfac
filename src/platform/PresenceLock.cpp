#include "platform/PresenceLock.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/SharedMemory.h"

namespace orvanta {
namespace {

constexpr off_t kOwnerByte = 0;
constexpr off_t kReadyByte = 1;

bool SetLock(int fd, short type, off_t byte) {
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = byte;
    fl.l_len = 1;
    return fcntl(fd, F_OFD_SETLK, &fl) == 0;
}

bool SameObject(int fd, const std::string& fullName) {
    struct stat mine {};
    if (fstat(fd, &mine) != 0) return false;
    const UniqueFd again(shm_open(fullName.c_str(), O_RDONLY, 0));
    if (!again) return false;
    struct stat named {};
    return fstat(again.get(), &named) == 0 && named.st_ino == mine.st_ino &&
           named.st_dev == mine.st_dev;
}

}  // namespace

PresenceLock::~PresenceLock() { Release(); }

PresenceLock::PresenceLock(PresenceLock&& other) noexcept
    : fd_(std::move(other.fd_)), fullName_(std::move(other.fullName_)) {}

PresenceLock& PresenceLock::operator=(PresenceLock&& other) noexcept {
    if (this != &other) {
        Release();
        fd_ = std::move(other.fd_);
        fullName_ = std::move(other.fullName_);
    }
    return *this;
}

void PresenceLock::Release() {
    if (!fd_) return;
    Withdraw();
    // Removed while byte 0 is still ours, so a successor never loses its fresh object to us.
    shm_unlink(fullName_.c_str());
    fd_.reset();
}

PresenceLock PresenceLock::Claim(std::string_view name, std::string& error) {
    PresenceLock lock;
    const std::string full = UserScopedName(name);
    // A predecessor that is ending removes the name after we opened it; then our lock would sit
    // on an object nobody can find, so we check and try again a few times.
    for (int attempt = 0; attempt < 5; ++attempt) {
        UniqueFd fd(shm_open(full.c_str(), O_RDWR | O_CREAT, 0600));
        if (!fd) {
            error = "shm_open " + full + ": " + std::strerror(errno);
            return lock;
        }
        struct stat st {};
        if (fstat(fd.get(), &st) != 0 || st.st_uid != geteuid()) {
            error = "the object " + full + " is not this user's own";
            return lock;
        }
        if (!SetLock(fd.get(), F_WRLCK, kOwnerByte)) {
            const int saved = errno;
            error = (saved == EAGAIN || saved == EACCES)
                        ? "another server holds " + full
                        : "lock " + full + ": " + std::strerror(saved);
            return lock;
        }
        if (SameObject(fd.get(), full)) {
            fchmod(fd.get(), 0600);
            lock.fd_ = std::move(fd);
            lock.fullName_ = full;
            return lock;
        }
    }
    error = "the object " + full + " keeps changing";
    return lock;
}

bool PresenceLock::MarkReady() { return fd_ && SetLock(fd_.get(), F_WRLCK, kReadyByte); }

void PresenceLock::Withdraw() {
    if (fd_) SetLock(fd_.get(), F_UNLCK, kReadyByte);
}

bool PresenceHeld(std::string_view name) {
    const std::string full = UserScopedName(name);
    const UniqueFd fd(shm_open(full.c_str(), O_RDONLY, 0));
    if (!fd) return false;
    struct stat st {};
    bool held = false;
    if (fstat(fd.get(), &st) == 0 && st.st_uid == geteuid()) {
        // F_OFD_GETLK reports a conflicting lock without taking one, so testing never gets in
        // the way of a server that is just starting.
        struct flock fl {};
        fl.l_type = F_WRLCK;
        fl.l_whence = SEEK_SET;
        fl.l_start = kReadyByte;
        fl.l_len = 1;
        held = fcntl(fd.get(), F_OFD_GETLK, &fl) == 0 && fl.l_type != F_UNLCK;
    }
    return held;
}

}  // namespace orvanta
