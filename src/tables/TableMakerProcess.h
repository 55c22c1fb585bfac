#pragma once
// The table maker (tessello) of this page, run as a watched process: its pages are announced as
// they land, its failure arrives with its own words, and nothing here ever waits for it. A new
// table stops the maker of the previous one first and starts only once that one has ended: the
// old maker removes the pages it wrote when it stops, and they have the same names as the new.
// What a maker writes to its standard error goes to the tables log a line at a time, as it
// arrives. A maker starts through the platform's process starter, with its signals reset: the
// program blocks SIGTERM for itself, and a maker must still stop when asked.
#include <QObject>
#include <QString>
#include <QStringList>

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
    // A maker runs or waits to run (or could not start, and that is not told yet).
    bool Busy() const { return running_ != nullptr || hasPending_ || startFailing_; }
    // The process id of the maker at work, 0 when none is.
    qint64 RunningPid() const;

  signals:
    void pageWritten(int page);
    // All pages are written.
    void finished();
    // The maker could not start or failed: `why` is its own words (its standard error).
    void failed(const QString& why);

  private:
    class Maker;
    void Launch();
    void ReadAnnouncements();
    void Ended(Maker* maker);

    Maker* running_ = nullptr;  // the current maker; stopped ones end on their own
    bool hasPending_ = false;
    bool startFailing_ = false;  // a maker could not start; its failure is on its way
    QString pendingProgram_;
    QStringList pendingArguments_;
    int stopping_ = 0;  // makers asked to stop that have not ended yet
};

}  // namespace orvanta
