#pragma once
// The real secto as the tests run it: started as a process, its records parsed, killed when it
// passes the deadline. Plain SQLite on the files it writes comes from the shared scene-database
// fixture.
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QStringList>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <vector>

#include "SceneDatabaseFixture.h"

// Failures show texts as texts.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace orvanta::test {

constexpr int kSectoDeadlineMs = 240000;

inline QString Env(const char* name) { return QString::fromLocal8Bit(std::getenv(name)); }
inline QString SectoPath() { return Env("ORVANTA_BIN_DIR") + "/secto"; }
inline QString Fixture(const QString& name) {
    return Env("ORVANTA_FIXTURE_DIR") + "/scenes/" + name;
}

struct Record {
    QString word;
    QMap<QString, QString> fields;
};

inline QString Unescape(const QString& value) {
    QString out;
    for (int i = 0; i < value.size(); ++i) {
        if (value[i] == '\\' && i + 1 < value.size()) {
            const QChar c = value[++i];
            out += c == 't' ? QChar('\t') : c == 'n' ? QChar('\n') : c == 'r' ? QChar('\r') : c;
        } else {
            out += value[i];
        }
    }
    return out;
}

inline Record ParseRecord(const QString& line) {
    Record record;
    const QStringList parts = line.split('\t');
    record.word = parts.value(0);
    for (int i = 1; i < parts.size(); ++i) {
        const int equals = parts[i].indexOf('=');
        record.fields.insert(parts[i].left(equals), Unescape(parts[i].mid(equals + 1)));
    }
    return record;
}

struct SectoRun {
    int exitCode = -1;  // -1: crashed, or killed at the deadline
    std::vector<Record> records;
    QString out, err;
    std::vector<Record> Of(const QString& word) const {
        std::vector<Record> found;
        for (const auto& r : records)
            if (r.word == word) found.push_back(r);
        return found;
    }
    // The end record's field, "" when there is no end record.
    QString End(const QString& key) const {
        const auto ends = Of("end");
        return ends.empty() ? QString() : ends.back().fields.value(key);
    }
};

// `environment`: NAME=VALUE entries added to (or replacing) this process's own.
inline void StartSecto(QProcess& process, const QStringList& arguments,
                       const QStringList& environment = {}) {
    if (!environment.isEmpty()) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const QString& entry : environment)
            env.insert(entry.section('=', 0, 0), entry.section('=', 1));
        process.setProcessEnvironment(env);
    }
    process.start(SectoPath(), arguments);
}

// Waits for a started secto; one still running at the deadline is killed, and the run says so.
inline SectoRun FinishSecto(QProcess& process, int deadlineMs = kSectoDeadlineMs) {
    SectoRun run;
    if (!process.waitForFinished(deadlineMs)) {
        process.kill();
        process.waitForFinished();
        run.out = QString::fromUtf8(process.readAllStandardOutput());
        run.err = "secto did not finish within " + QString::number(deadlineMs / 1000) +
                  " s; its output:\n" + run.out;
        return run;
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    for (const QString& line : run.out.split('\n', Qt::SkipEmptyParts))
        run.records.push_back(ParseRecord(line));
    return run;
}

inline SectoRun RunSecto(const QStringList& arguments, const QStringList& environment = {},
                         int deadlineMs = kSectoDeadlineMs) {
    QProcess process;
    StartSecto(process, arguments, environment);
    return FinishSecto(process, deadlineMs);
}

}  // namespace orvanta::test
