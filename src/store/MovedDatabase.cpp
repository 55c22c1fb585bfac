#include "store/MovedDatabase.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string_view>

namespace orvanta {

std::optional<FileIdentity> IdentityOfPath(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return FileIdentity{st.st_dev, st.st_ino};
}

std::optional<std::string> OpenFileLocation(const FileIdentity& opened) {
    const std::unique_ptr<DIR, int (*)(DIR*)> fds(::opendir("/proc/self/fd"), &::closedir);
    if (!fds) return std::nullopt;
    while (const dirent* entry = ::readdir(fds.get())) {
        if (entry->d_name[0] == '.') continue;
        const std::string link = std::string("/proc/self/fd/") + entry->d_name;
        struct stat st;
        // stat follows the link to the open file itself, named or not.
        if (::stat(link.c_str(), &st) != 0 || st.st_dev != opened.device ||
            st.st_ino != opened.inode)
            continue;
        char target[4096];
        const ssize_t length = ::readlink(link.c_str(), target, sizeof target - 1);
        if (length <= 0) continue;
        const std::string_view name(target, static_cast<size_t>(length));
        // The kernel's mark of a file whose last name is gone.
        if (st.st_nlink == 0 || name.ends_with(" (deleted)")) return std::nullopt;
        return std::string(name);
    }
    return std::nullopt;
}

std::string MovedDatabaseMessage(const std::string& path,
                                 const std::optional<FileIdentity>& opened) {
    const std::string file = "The database file " + path;
    const std::optional<FileIdentity> now = IdentityOfPath(path);
    const std::optional<std::string> moved = opened ? OpenFileLocation(*opened) : std::nullopt;
    if (moved && *moved != path) {
        if (now)
            return file +
                   " was replaced by another file while it was open; the database that "
                   "was open is now " +
                   *moved + ": open it there to change it";
        return file + " was moved to " + *moved + " while it was open: open it there to change it";
    }
    if (opened && now) {
        if (now->device != opened->device || now->inode != opened->inode)
            return file +
                   " was replaced by another file while it was open; the database that "
                   "was open is deleted: open the file again to change it";
    }
    if (opened && !moved && !now)
        return file + " was deleted (or moved where it cannot be found) while it was open";
    return file + " was moved away or replaced while it was open: open it again to change it";
}

}  // namespace orvanta
