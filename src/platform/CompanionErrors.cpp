#include "platform/CompanionErrors.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QString>

namespace orvanta {

CompanionErrors::CompanionErrors(const QLoggingCategory& category) : category_(category) {}

CompanionErrors::~CompanionErrors() { Finish(); }

void CompanionErrors::Follow(UniqueFd readEnd) {
    Finish();
    pipe_ = std::move(readEnd);
    // Without an event loop (a command-line caller) the text is read by ReadAvailable and Finish.
    if (!pipe_ || !QCoreApplication::instance()) return;
    ready_ = std::make_unique<QSocketNotifier>(pipe_.get(), QSocketNotifier::Read);
    QObject::connect(ready_.get(), &QSocketNotifier::activated, [this] { ReadAvailable(); });
}

void CompanionErrors::ReadAvailable() {
    if (!pipe_) return;
    char chunk[4096];
    ssize_t n;
    while ((n = ::read(pipe_.get(), chunk, sizeof chunk)) > 0) {
        partialLine_.append(chunk, n);
        qsizetype end;
        while ((end = partialLine_.indexOf('\n')) >= 0) {
            qCWarning(category_).noquote() << QString::fromLocal8Bit(partialLine_.left(end));
            partialLine_.remove(0, end + 1);
        }
    }
    // At the end of the output (the companion is gone) the notifier would fire for ever.
    if (n == 0 && ready_) ready_->setEnabled(false);
}

void CompanionErrors::Finish() {
    ReadAvailable();
    if (!partialLine_.isEmpty())
        qCWarning(category_).noquote() << QString::fromLocal8Bit(partialLine_);
    partialLine_.clear();
    ready_.reset();
    pipe_.reset();
}

}  // namespace orvanta
