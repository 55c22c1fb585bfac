#pragma once
// The program's command line: orvanta [--help] [--version] [DATABASE]. Read before the
// application object exists, so that --help and --version answer without a display.
#include <QString>
#include <QStringList>

namespace orvanta {

struct CommandLine {
    enum class Action { Run, ShowHelp, ShowVersion, Refuse };
    Action action = Action::Run;
    QString database;  // absolute; empty when none was named
    QString problem;   // for Refuse: what is wrong, in one line
};

// main's arguments as texts, each by its bytes (FileNameBytes.h): a database name that is not
// UTF-8 comes through whole.
QStringList CommandLineArguments(int argc, const char* const* argv);

// `arguments` as main receives them, the program's own path first.
CommandLine ParseCommandLine(const QStringList& arguments);

// The help text (usage line and options).
QString CommandLineHelp();

}  // namespace orvanta
