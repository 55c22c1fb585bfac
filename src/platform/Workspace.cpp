#include "platform/Workspace.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace orvanta {

namespace {

constexpr int kInstanceNumbers = 1000;

// Closes a descriptor when it goes out of scope.
class Fd {
  public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

  private:
    int fd_;
};

std::string LockFileName(int number) { return ".instance-" + std::to_string(number) + ".lock"; }

QString SystemError(const QString& what, const QString& path, int error) {
    return what + QStringLiteral(" ") + path + QStringLiteral(": ") +
           QString::fromLocal8Bit(std::strerror(error));
}

// Whether `fd` is still the file named `name` in the folder: a start-up may remove the lock file
// of an ended instance between another's open and its lock, and a lock on a removed file would
// guard nothing.
bool StillNamed(int dirFd, int fd, const std::string& name) {
    struct stat held, named;
    return ::fstat(fd, &held) == 0 &&
           ::fstatat(dirFd, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
           held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

// Takes the lock of `number` without waiting; -1 when another running instance holds it.
int TryLockNumber(int dirFd, int number) {
    const std::string name = LockFileName(number);
    for (int attempt = 0; attempt < 3; ++attempt) {
        Fd fd(::openat(dirFd, name.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (fd.get() < 0) return -1;
        if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) return -1;
        if (StillNamed(dirFd, fd.get(), name)) return fd.release();
    }
    return -1;
}

// Removes the lock files of instances that are not running. Each is removed while locked by us,
// so no instance can be holding it; one that opened it meanwhile sees it gone and tries again.
void RemoveEndedLocks(int dirFd, const std::vector<std::string>& hiddenNames, int ownNumber) {
    for (const std::string& name : hiddenNames) {
        const int number = name.starts_with(".instance-")
                               ? InstanceNumberOfFileName(QFile::decodeName(name.c_str() + 10))
                               : -1;
        if (number < 0 || number == ownNumber || name != LockFileName(number)) continue;
        Fd fd(::openat(dirFd, name.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC));
        if (fd.get() < 0 || ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) continue;
        if (StillNamed(dirFd, fd.get(), name)) ::unlinkat(dirFd, name.c_str(), 0);
    }
}

// Whether a running instance holds the lock of `number`. A missing lock file means no instance
// has used the number since the folder was made; a probe that fails otherwise counts as in use,
// so a doubt keeps files rather than deleting them.
bool NumberInUse(int dirFd, int number) {
    Fd fd(::openat(dirFd, LockFileName(number).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (fd.get() < 0) return errno != ENOENT;
    if (::flock(fd.get(), LOCK_SH | LOCK_NB) == 0) return false;  // released when fd closes
    return true;
}

// Draws numbers at random until one is free; after many misses, walks all of them from a random
// start, so that a nearly full range still finds the free ones. -1 when all are in use.
int DrawFreeNumber(int dirFd, int& lockFd) {
    std::random_device seed;
    std::mt19937 random(seed());
    std::uniform_int_distribution<int> draw(0, kInstanceNumbers - 1);
    for (int attempt = 0; attempt < 64; ++attempt) {
        const int number = draw(random);
        if ((lockFd = TryLockNumber(dirFd, number)) >= 0) return number;
    }
    const int start = draw(random);
    for (int i = 0; i < kInstanceNumbers; ++i) {
        const int number = (start + i) % kInstanceNumbers;
        if ((lockFd = TryLockNumber(dirFd, number)) >= 0) return number;
    }
    return -1;
}

// Deletes the plain files of the folder except hidden ones and those of running instances, then
// the lock files of the instances that are not running. What cannot be deleted stays, silently.
// Works relative to the folder's descriptor, so that a folder swapped for a link after the checks
// never redirects a deletion.
void EmptyWorkspace(int dirFd, int ownNumber) {
    const int listFd = ::dup(dirFd);
    if (listFd < 0) return;
    DIR* dir = ::fdopendir(listFd);
    if (!dir) {
        ::close(listFd);
        return;
    }
    std::vector<std::string> names, hiddenNames;
    while (const dirent* entry = ::readdir(dir)) {
        (entry->d_name[0] == '.' ? hiddenNames : names).emplace_back(entry->d_name);
    }
    ::closedir(dir);

    std::map<int, bool> inUse;
    for (const std::string& name : names) {
        struct stat st;
        if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
            continue;
        const int number = InstanceNumberOfFileName(QFile::decodeName(name.c_str()));
        if (number >= 0 && number != ownNumber) {
            auto known = inUse.find(number);
            if (known == inUse.end())
                known = inUse.emplace(number, NumberInUse(dirFd, number)).first;
            if (known->second) continue;
        }
        ::unlinkat(dirFd, name.c_str(), 0);
    }
    RemoveEndedLocks(dirFd, hiddenNames, ownNumber);
}

}  // namespace

InstanceLock::~InstanceLock() {
    if (fd_ >= 0) ::close(fd_);
}

InstanceLock& InstanceLock::operator=(InstanceLock&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

QString WorkspaceBase() {
    for (const char* name : {"TEMP", "XDG_RUNTIME_DIR", "TMPDIR"}) {
        const char* value = std::getenv(name);
        if (value && *value) return QFile::decodeName(value);
    }
    return QStringLiteral("/tmp");
}

int InstanceNumberOfFileName(const QString& fileName) {
    // Instance numbers are written in decimal without leading zeros: "7", "12", "999", "0".
    int digits = 0;
    while (digits < fileName.size() && fileName[digits] >= u'0' && fileName[digits] <= u'9')
        ++digits;
    if (digits == 0 || digits > 3 || digits == fileName.size()) return -1;
    if (digits > 1 && fileName[0] == u'0') return -1;
    const QChar next = fileName[digits];
    if (next != u'.' && next != u'_') return -1;
    return fileName.left(digits).toInt();
}

Workspace PrepareWorkspace() {
    Workspace ws;
    QString base = WorkspaceBase();
    // The names made from the folder must not change meaning when the current folder does.
    if (QDir::isRelativePath(base)) base = QDir::current().absoluteFilePath(base);
    while (base.size() > 1 && base.endsWith(u'/')) base.chop(1);
    const QString dir =
        (base == QStringLiteral("/") ? QString() : base) + QStringLiteral("/Orvanta");
    const QByteArray path = QFile::encodeName(dir);

    // Something else may stand in for the folder, so nothing is used before it has been checked.
    std::random_device seed;
    ws.instanceNumber = static_cast<int>(seed() % kInstanceNumbers);
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST) {
        ws.error = SystemError(QStringLiteral("Cannot create the workspace folder"), dir, errno);
        return ws;
    }
    Fd dirFd(::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (dirFd.get() < 0) {
        const int error = errno;
        struct stat st;
        if (::lstat(path.constData(), &st) == 0 && S_ISLNK(st.st_mode))
            ws.error = QStringLiteral("The workspace folder %1 is a link, not a folder").arg(dir);
        else if (error == ENOTDIR)
            ws.error = QStringLiteral("The workspace folder %1 is not a folder").arg(dir);
        else
            ws.error = SystemError(QStringLiteral("Cannot open the workspace folder"), dir, error);
        return ws;
    }
    struct stat st;
    if (::fstat(dirFd.get(), &st) != 0) {
        ws.error = SystemError(QStringLiteral("Cannot examine the workspace folder"), dir, errno);
        return ws;
    }
    if (st.st_uid != ::geteuid()) {
        ws.error = QStringLiteral("The workspace folder %1 belongs to another user").arg(dir);
        return ws;
    }
    // Our own folder with a looser mode (an older umask, a hand-made folder) is tightened: we own
    // it, so we may, and from now on nobody else can add, read or replace files in it.
    if ((st.st_mode & 07777) != 0700 && ::fchmod(dirFd.get(), 0700) != 0) {
        ws.error = SystemError(QStringLiteral("Cannot restrict the workspace folder"), dir, errno);
        return ws;
    }

    int lockFd = -1;
    const int number = DrawFreeNumber(dirFd.get(), lockFd);
    if (number < 0) {
        ws.error =
            QStringLiteral("Every instance number is in use in the workspace folder %1").arg(dir);
        return ws;
    }
    ws.instanceNumber = number;
    ws.lock = InstanceLock(lockFd);
    // Only now, with our number locked, can no other starting instance take it while we empty.
    EmptyWorkspace(dirFd.get(), number);
    ws.dir = dir + QStringLiteral("/");
    return ws;
}

}  // namespace orvanta
