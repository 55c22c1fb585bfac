#pragma once
// The per-user workspace folder and the instance number of a running orvanta.
#include <QString>

#include "platform/UniqueFd.h"

namespace orvanta {

// Holds the lock that marks an instance number as in use for as long as the process runs.
// The lock is an flock on a file in the workspace, so a crashed instance leaves no false sign.
class InstanceLock {
  public:
    InstanceLock() = default;
    explicit InstanceLock(UniqueFd fd) : fd_(std::move(fd)) {}
    bool held() const { return static_cast<bool>(fd_); }

  private:
    UniqueFd fd_;
};

struct Workspace {
    QString dir;             // the workspace folder with a trailing "/"; empty when unusable
    int instanceNumber = 0;  // 0..999, not in use by another running instance of this user
    InstanceLock lock;       // keeps instanceNumber ours while we run
    UniqueFd folder;         // the folder as checked at start; its files are removed through it
    QString error;           // why the folder cannot be used (empty when it can)
};

// The base folder: $TEMP, else $XDG_RUNTIME_DIR, else $TMPDIR, else /tmp.
QString WorkspaceBase();
// The workspace folder, without a trailing "/": "Orvanta-<uid>" in the base (a folder shared by
// all users could be made first by any one of them, and would refuse every other).
QString WorkspaceFolder();

// Creates the workspace (mode 0700, a real folder owned by the user), draws a free instance
// number and locks it, then empties the folder of plain files of instances that no longer run.
Workspace PrepareWorkspace();

// At a clean exit: removes the instance's own plain files (its clip, table pages, map page,
// undo copies: every name of its number) and its lock file, then gives up the number, so that a
// big clip does not stay on the disk until the next start. The files of other instances stay.
void EndWorkspace(Workspace& workspace);

// The instance number a workspace file name belongs to ("12.ogv", "12_3.jpg", "12.html" -> 12),
// or -1 when the name is not of that form.
int InstanceNumberOfFileName(const QString& fileName);

}  // namespace orvanta
