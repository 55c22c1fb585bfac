#pragma once
// Starting a companion executable hidden, with an argument vector: never through a shell, so a
// path goes in as one argument whatever characters it holds.
#include <sys/types.h>

#include <QString>
#include <QStringList>

namespace orvanta {

// Starts `program` with `arguments` (argv[1..]); returns the child's pid, or -1 when it could not
// be started. The caller does not wait; finished children are reaped by later calls.
pid_t StartProcess(const QString& program, const QStringList& arguments);

// Reaps every child started by StartProcess that has ended (no waiting).
void ReapFinishedProcesses();

}  // namespace orvanta
