#pragma once
// The table maker (tessello) of this page, run as a watched process: its pages are announced as
// they land, its failure arrives with its own words, and nothing here ever waits for it. A new
// table stops the maker of the previous one first and starts only once that one has ended: the
// old maker removes the pages it wrote when it stops, and they have the same names as the new.
// What a maker writes to its standard error goes to the tables log a line at a time, as it
// arrives.
#include <QObject>
#include <QString>
#include <QStringList>

class QProcess;
class QTimer;

namespace orvanta {

class TableMakerProcess : public QObject {
    Q_OBJECT
  public:
    explicit TableMakerProcess(QObject* parent = nullptr);
    // A maker must not outlive the page that waits for its pages: it is killed.
    ~TableMakerProcess() override;

    // Starts `program` hidden with `arguments`, once a maker still at work has ended.
    void Start(const QString& program, const QStringList& arguments);
    // Asks a maker at work to stop (it removes the pages it wrote), kills it when it has not
    // ended a second later; returns at once. A start still waiting for the old maker is dropped.
    void Stop();
    // A maker runs or waits to run.
    bool Busy() const { return running_ != nullptr || hasPending_; }

  signals:
    void pageWritten(int page);
    // All pages are written.
    void finished();
    // The maker could not start or failed: `why` is its own words (its standard error).
    void failed(const QString& why);

  private:
    void Launch();
    void ReadAnnouncements();
    // Logs the complete lines `process` has written to its standard error so far (all of it,
    // a last line without its end too, when `ended`) and keeps them for its failure message.
    void ReadErrors(QProcess* process, bool ended);
    void Ended(QProcess* process, int exitCode, bool crashed);

    QProcess* running_ = nullptr;  // the current maker; stopped ones end on their own
    bool hasPending_ = false;
    QString pendingProgram_;
    QStringList pendingArguments_;
    int stopping_ = 0;  // makers asked to stop that have not ended yet
};

}  // namespace orvanta
