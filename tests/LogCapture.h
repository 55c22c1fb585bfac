#pragma once
// Collects what the program logs while it lives (through qInstallMessageHandler), so a test can
// check that a failure shown to the user left its detail in the log. Messages still go on to the
// handler that was installed before, so they show in the test's output too.
#include <QMutex>
#include <QMutexLocker>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <string>
#include <utility>
#include <vector>

class LogCapture {
  public:
    LogCapture() {
        Current() = this;
        previous_ = qInstallMessageHandler(&LogCapture::Handle);
    }
    ~LogCapture() {
        qInstallMessageHandler(previous_);
        Current() = nullptr;
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // Whether a message of `category` holding `text` was logged.
    bool Has(const QString& category, const QString& text) const {
        QMutexLocker lock(&mutex_);
        for (const auto& [c, m] : entries_)
            if (c == category && m.contains(text)) return true;
        return false;
    }
    // Everything logged, one "category: message" a line (for the failure output).
    std::string Text() const {
        QMutexLocker lock(&mutex_);
        QStringList lines;
        for (const auto& [c, m] : entries_) lines << c + QStringLiteral(": ") + m;
        return lines.join(QLatin1Char('\n')).toStdString();
    }

  private:
    static LogCapture*& Current() {
        static LogCapture* current = nullptr;
        return current;
    }
    static void Handle(QtMsgType type, const QMessageLogContext& context, const QString& message) {
        if (LogCapture* capture = Current()) {
            QMutexLocker lock(&capture->mutex_);
            capture->entries_.emplace_back(QString::fromLatin1(context.category), message);
        }
        if (LogCapture* capture = Current(); capture && capture->previous_)
            capture->previous_(type, context, message);
    }

    mutable QMutex mutex_;
    std::vector<std::pair<QString, QString>> entries_;
    QtMessageHandler previous_ = nullptr;
};
