#pragma once
// A companion's standard error (the pipe StartProcess makes), logged a line at a time to a
// logging category: the companions' own words about a failure belong in the program's log, not
// on a terminal nobody watches. Read as it arrives on the owner's thread, never waited for.
#include <QByteArray>
#include <QLoggingCategory>
#include <memory>

#include "platform/UniqueFd.h"

class QSocketNotifier;

namespace orvanta {

class CompanionErrors {
  public:
    explicit CompanionErrors(const QLoggingCategory& category);
    ~CompanionErrors();  // logs what is left
    CompanionErrors(const CompanionErrors&) = delete;
    CompanionErrors& operator=(const CompanionErrors&) = delete;

    // Reads `readEnd` from now on (what the previous one still held is logged first).
    void Follow(UniqueFd readEnd);
    // Logs what has arrived so far without waiting for more.
    void ReadAvailable();
    // Logs what is left (with a last line that has no line end) and stops reading.
    void Finish();

  private:
    const QLoggingCategory& category_;
    UniqueFd pipe_;
    std::unique_ptr<QSocketNotifier> ready_;
    QByteArray partialLine_;
};

}  // namespace orvanta
