#pragma once
// Starting a companion executable hidden, with an argument vector: never through a shell, so a
// path goes in as one argument whatever characters it holds.
#include <sys/types.h>

#include <QString>
#include <QStringList>

#include "platform/UniqueFd.h"

namespace orvanta {

// Starts `program` with `arguments` (argv[1..]); returns the child's pid, or -1 when it could not
// be started (the system's reason is logged). The caller does not wait; finished children are
// reaped by later calls. With `errorOutput`, the child's standard error goes into a pipe whose
// read end (non-blocking) is put there; otherwise the child shares ours.
pid_t StartProcess(const QString& program, const QStringList& arguments,
                   UniqueFd* errorOutput = nullptr);

// Reaps every child started by StartProcess that has ended (no waiting).
void ReapFinishedProcesses();

}  // namespace orvanta
