#pragma once
// A database file moved away, replaced or deleted while a connection has it open. SQLite then
// refuses every write with "attempt to write a readonly database" (SQLITE_READONLY_DBMOVED),
// which names neither the cause nor the place: these do. No Qt, as the rest of the SQLite layer.
#include <sys/types.h>

#include <optional>
#include <string>

namespace orvanta {

// Which file a name stood for when it was opened.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
};

// The file `path` names now; nothing when it names none.
std::optional<FileIdentity> IdentityOfPath(const std::string& path);

// Where the open file `opened` is now, read from this process's own descriptors
// (/proc/self/fd): its path, or nothing when it has no name any more (deleted) or no descriptor
// of ours holds it.
std::optional<std::string> OpenFileLocation(const FileIdentity& opened);

// The message for a write refused because the file opened as `path` is no longer there:
// moved (and where to), replaced by another file, or deleted. `opened` is unknown when the
// connection's file was never identified.
std::string MovedDatabaseMessage(const std::string& path,
                                 const std::optional<FileIdentity>& opened);

}  // namespace orvanta
