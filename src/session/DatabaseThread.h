#pragma once
// The session's database thread and what lives on it: the open database's connection and its undo
// history's. Only jobs the session posts to the thread touch them, one after another.
#include <QObject>
#include <memory>

#include "platform/WorkerThread.h"
#include "store/SceneDatabase.h"
#include "store/SceneHistory.h"

namespace orvanta {

class DatabaseConnections : public QObject {
    Q_OBJECT
  public:
    std::unique_ptr<SceneDatabase> database;
    std::unique_ptr<SceneHistory> history;  // null without a workspace, or when it failed
};

class DatabaseThread : public WorkerThread<DatabaseConnections> {
  public:
    DatabaseThread() : WorkerThread("scene database") {}
};

}  // namespace orvanta
