#pragma once
// The running table maker of this page, if any. A new table stops the maker of the previous one
// first: it would otherwise go on writing the old clip's pages over the new table's files.
#include <sys/types.h>

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>

#include "platform/UniqueFd.h"

class QSocketNotifier;

namespace orvanta {

class TableMakerProcess {
  public:
    TableMakerProcess();
    ~TableMakerProcess();  // a maker must not outlive the page that waits for its pages
    TableMakerProcess(const TableMakerProcess&) = delete;
    TableMakerProcess& operator=(const TableMakerProcess&) = delete;

    // Asks a maker still at work to stop (it removes the pages it wrote) and waits briefly for it.
    void Stop();
    // Starts `program` hidden with `arguments`; not waited for. False when it could not start.
    // What the maker writes to its standard error goes to the tables log, a line at a time.
    bool Start(const QString& program, const QStringList& arguments);

  private:
    void ReadErrors();
    void StopReadingErrors();

    pid_t pid_ = -1;
    UniqueFd errors_;
    std::unique_ptr<QSocketNotifier> errorsReady_;
    QByteArray partialLine_;
};

}  // namespace orvanta
