/*
 * Finds the shared memories of this user's frame servers by listing /dev/shm and collects the base
 * names behind the command, result and frame prefixes. For each base other than the caller's own,
 * it claims that base's presence lock. Only when the claim succeeds are the three memories
 * unlinked, and the claim is given back at the end of the loop pass.
 */
#include "StaleObjects.h"

#include <dirent.h>
#include <sys/mman.h>

#include <memory>
#include <set>
#include <string_view>

#include "platform/PresenceLock.h"
#include "platform/SharedMemory.h"
#include "protocol/FrameServerProtocol.h"

namespace pellux {
namespace {

struct DirCloser {
    void operator()(DIR* dir) const { closedir(dir); }
};

}  // namespace

int RemoveStaleObjects(const std::string& ownBaseName) {
    // Every frame server memory is named "/orvanta-<uid>-<prefix><base>"; /dev/shm lists them.
    const std::string user = orvanta::UserScopedName("").substr(1);
    const std::string prefixes[] = {orvanta::FrameServerCommandName(""),
                                    orvanta::FrameServerResultName(""),
                                    orvanta::FrameServerFrameName("")};
    // A set, so a base seen under several prefixes is handled once.
    std::set<std::string> bases;
    {
        std::unique_ptr<DIR, DirCloser> dir(opendir("/dev/shm"));
        // Without a listing nothing is removed.
        if (!dir) return 0;
        while (const dirent* entry = readdir(dir.get())) {
            const std::string_view name(entry->d_name);
            if (!name.starts_with(user)) continue;
            for (const std::string& prefix : prefixes) {
                const std::string_view rest = name.substr(user.size());
                // A name that is only the prefix has no base and is skipped.
                if (rest.starts_with(prefix) && rest.size() > prefix.size())
                    bases.emplace(rest.substr(prefix.size()));
            }
        }
    }
    int removed = 0;
    for (const std::string& base : bases) {
        if (base == ownBaseName) continue;
        // Holding the name proves that no server of it runs or is starting; a server that starts
        // later makes its memories anew.
        std::string error;
        const orvanta::PresenceLock claim =
            orvanta::PresenceLock::Claim(orvanta::FrameServerPresenceName(base), error);
        // The claim fails while a server holds the name.
        if (!claim) continue;
        for (const std::string& prefix : prefixes)
            if (shm_unlink(orvanta::UserScopedName(prefix + base).c_str()) == 0) ++removed;
    }
    return removed;
}

}  // namespace pellux
