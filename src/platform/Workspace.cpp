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
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "platform/UniqueFd.h"

namespace orvanta {

namespace {

constexpr int kInstanceNumbers = 1000;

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

// Takes the lock of `number` without waiting; empty when another running instance holds it.
UniqueFd TryLockNumber(int dirFd, int number) {
    const std::string name = LockFileName(number);
    for (int attempt = 0; attempt < 3; ++attempt) {
        UniqueFd fd(::openat(dirFd, name.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!fd || ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) return {};
        if (StillNamed(dirFd, fd.get(), name)) return fd;
    }
    return {};
}

// Removes the lock files of instances that are not running. Each is removed while locked by us,
// so no instance can be holding it; one that opened it meanwhile sees it gone and tries again.
void RemoveEndedLocks(int dirFd, const std::vector<std::string>& hiddenNames, int ownNumber) {
    for (const std::string& name : hiddenNames) {
        const int number = name.starts_with(".instance-")
                               ? InstanceNumberOfFileName(QFile::decodeName(name.c_str() + 10))
                               : -1;
        if (number < 0 || number == ownNumber || name != LockFileName(number)) continue;
        UniqueFd fd(::openat(dirFd, name.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC));
        if (!fd || ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) continue;
        if (StillNamed(dirFd, fd.get(), name)) ::unlinkat(dirFd, name.c_str(), 0);
    }
}

// Whether a running instance holds the lock of `number`. A missing lock file means no instance
// has used the number since the folder was made; a probe that fails otherwise counts as in use,
// so a doubt keeps files rather than deleting them.
bool NumberInUse(int dirFd, int number) {
    UniqueFd fd(::openat(dirFd, LockFileName(number).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd) return errno != ENOENT;
    if (::flock(fd.get(), LOCK_SH | LOCK_NB) == 0) return false;  // released when fd closes
    return true;
}

// Draws numbers at random until one is free; after many misses, walks all of them from a random
// start, so that a nearly full range still finds the free ones. -1 when all are in use.
int DrawFreeNumber(int dirFd, UniqueFd& lock) {
    std::random_device seed;
    std::mt19937 random(seed());
    std::uniform_int_distribution<int> draw(0, kInstanceNumbers - 1);
    for (int attempt = 0; attempt < 64; ++attempt) {
        const int number = draw(random);
        if ((lock = TryLockNumber(dirFd, number))) return number;
    }
    const int start = draw(random);
    for (int i = 0; i < kInstanceNumbers; ++i) {
        const int number = (start + i) % kInstanceNumbers;
        if ((lock = TryLockNumber(dirFd, number))) return number;
    }
    return -1;
}

// The names in the folder (without "." and ".."); empty when it cannot be read.
std::vector<std::string> FolderNames(int dirFd) {
    std::vector<std::string> names;
    UniqueFd listFd(::dup(dirFd));
    if (!listFd) return names;
    DIR* dir = ::fdopendir(listFd.get());
    if (!dir) return names;
    listFd.release();  // the directory stream owns it now
    // The copy shares its position with the folder's descriptor, left at the end by a listing
    // before.
    ::rewinddir(dir);
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..") names.emplace_back(name);
    }
    ::closedir(dir);
    return names;
}

// Deletes the plain files of the folder except hidden ones and those of running instances, then
// the lock files of the instances that are not running. What cannot be deleted stays, silently.
// Works relative to the folder's descriptor, so that a folder swapped for a link after the checks
// never redirects a deletion.
void EmptyWorkspace(int dirFd, int ownNumber) {
    std::vector<std::string> names, hiddenNames;
    for (std::string& name : FolderNames(dirFd))
        (name[0] == '.' ? hiddenNames : names).push_back(std::move(name));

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

// Why the folder did not open as a folder: a link, something else, or the system's reason.
QString OpenFailure(const QString& dir, int error) {
    struct stat st;
    if (::lstat(QFile::encodeName(dir).constData(), &st) == 0 && S_ISLNK(st.st_mode))
        return QStringLiteral("The workspace folder %1 is a link, not a folder").arg(dir);
    if (error == ENOTDIR) return QStringLiteral("The workspace folder %1 is not a folder").arg(dir);
    return SystemError(QStringLiteral("Cannot open the workspace folder"), dir, error);
}

// Refuses a folder of another user and tightens our own to mode 0700 (an older umask, a hand-made
// folder): we own it, so we may, and from now on nobody else can add, read or replace files in
// it. Returns why the folder cannot be used, or nothing.
QString RestrictToOwner(int dirFd, const QString& dir) {
    struct stat st;
    if (::fstat(dirFd, &st) != 0)
        return SystemError(QStringLiteral("Cannot examine the workspace folder"), dir, errno);
    if (st.st_uid != ::geteuid())
        return QStringLiteral("The workspace folder %1 belongs to another user").arg(dir);
    if ((st.st_mode & 07777) != 0700 && ::fchmod(dirFd, 0700) != 0)
        return SystemError(QStringLiteral("Cannot restrict the workspace folder"), dir, errno);
    return {};
}

// Makes the folder if missing and opens it without following a link. Something else may stand in
// for it, so it is used only once checked; empty, with `error` set, when it cannot be used.
UniqueFd OpenOwnFolder(const QString& dir, QString& error) {
    const QByteArray path = QFile::encodeName(dir);
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST) {
        error = SystemError(QStringLiteral("Cannot create the workspace folder"), dir, errno);
        return {};
    }
    UniqueFd folder(::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder) {
        error = OpenFailure(dir, errno);
        return {};
    }
    error = RestrictToOwner(folder.get(), dir);
    if (!error.isEmpty()) return {};
    return folder;
}

}  // namespace

namespace {
// The base folder a variable names, if one does.
std::optional<QString> NamedBase() {
    for (const char* name : {"TEMP", "XDG_RUNTIME_DIR", "TMPDIR"}) {
        const char* value = std::getenv(name);
        if (value && *value) return QFile::decodeName(value);
    }
    return std::nullopt;
}
}  // namespace

QString WorkspaceBase() { return NamedBase().value_or(QStringLiteral("/tmp")); }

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

QString WorkspaceFolder() {
    QString base = WorkspaceBase();
    // The names made from the folder must not change meaning when the current folder does.
    if (QDir::isRelativePath(base)) base = QDir::current().absoluteFilePath(base);
    while (base.size() > 1 && base.endsWith(u'/')) base.chop(1);
    // The user's own name in every base: a base shared by several users (TMPDIR=/tmp is common)
    // must neither refuse the second user nor let one user make the folder first for another.
    return (base == QStringLiteral("/") ? QString() : base) + QStringLiteral("/Orvanta-") +
           QString::number(::geteuid());
}

Workspace PrepareWorkspace() {
    Workspace ws;
    const QString dir = WorkspaceFolder();
    // Until a number is locked, a random one names the instance's files (which then fail visibly).
    ws.instanceNumber = static_cast<int>(std::random_device()() % kInstanceNumbers);
    UniqueFd folder = OpenOwnFolder(dir, ws.error);
    if (!folder) return ws;
    UniqueFd lock;
    const int number = DrawFreeNumber(folder.get(), lock);
    if (number < 0) {
        ws.error =
            QStringLiteral("Every instance number is in use in the workspace folder %1").arg(dir);
        return ws;
    }
    ws.instanceNumber = number;
    ws.lock = InstanceLock(std::move(lock));
    // Only now, with our number locked, can no other starting instance take it while we empty.
    EmptyWorkspace(folder.get(), number);
    ws.dir = dir + QStringLiteral("/");
    ws.folder = std::move(folder);
    return ws;
}

void EndWorkspace(Workspace& ws) {
    if (ws.folder && ws.lock.held()) {
        const int dirFd = ws.folder.get();
        for (const std::string& name : FolderNames(dirFd)) {
            struct stat st;
            if (InstanceNumberOfFileName(QFile::decodeName(name.c_str())) == ws.instanceNumber &&
                ::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                S_ISREG(st.st_mode))
                ::unlinkat(dirFd, name.c_str(), 0);
        }
        // Removed while still locked by us, as start-up removes an ended instance's lock file.
        ::unlinkat(dirFd, LockFileName(ws.instanceNumber).c_str(), 0);
    }
    ws.lock = InstanceLock();
    ws.folder.reset();
    ws.dir.clear();
}

}  // namespace orvanta
