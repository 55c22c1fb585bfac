#pragma once
// Starting a companion executable hidden, with an argument vector: never through a shell, so a
// path goes in as one argument whatever characters it holds.
#include <sys/types.h>

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <chrono>
#include <optional>

#include "platform/UniqueFd.h"

namespace orvanta {

// Starts `program` with `arguments` (argv[1..]); returns the child's pid, or -1 when it could not
// be started (the system's reason is logged). The child starts with no signal blocked and every
// signal at its default action, whatever the caller's thread blocks. Every child is reaped as soon
// as it ends, so none stays a zombie; its pid must then be asked about only through the functions
// below. With `errorOutput`, the child's standard error goes into a pipe whose read end
// (non-blocking) is put there; otherwise the child shares ours. When it cannot start, errno holds
// the reason.
pid_t StartProcess(const QString& program, const QStringList& arguments,
                   UniqueFd* errorOutput = nullptr);

// The read ends (non-blocking, close-on-exec) that a child started with them hands back, so that
// an event loop can follow it with socket notifiers: no thread of the caller's and no wait.
struct ProcessPipes {
    UniqueFd output;  // the child's standard output
    UniqueFd errors;  // its standard error
    // Reaches its end (a read gives 0) once the child has ended and been reaped: WaitForProcess
    // then gives its status at once.
    UniqueFd ended;
};

// As above, with the child's standard output and error in pipes and a sign of its end.
pid_t StartProcess(const QString& program, const QStringList& arguments, ProcessPipes& pipes);

// Appends what the non-blocking pipe end `fd` holds now, without waiting; false once its writer
// has closed it.
bool ReadPipe(int fd, QByteArray& into);

// True while a child started by StartProcess has not ended.
bool ProcessRunning(pid_t pid);

// Sends `signal` to a child started by StartProcess that is still running; false when it has
// ended (its pid may then belong to someone else and is never signalled).
bool SignalProcess(pid_t pid, int signal);

// Waits up to `limit` for a child started by StartProcess to end; its wait status (as waitpid
// gives it), or nothing when it is still running at the deadline or is not our child.
std::optional<int> WaitForProcess(pid_t pid, std::chrono::milliseconds limit);

}  // namespace orvanta
