#include "app/CommandLine.h"

#include <QCommandLineParser>
#include <QFileInfo>

#include "platform/FileNameBytes.h"

namespace orvanta {
namespace {

struct Parser {
    QCommandLineParser parser;
    QCommandLineOption help{{QStringLiteral("h"), QStringLiteral("help")}};
    QCommandLineOption version{QStringLiteral("version")};

    Parser() {
        parser.addOption(help);
        parser.addOption(version);
    }
};

}  // namespace

QStringList CommandLineArguments(int argc, const char* const* argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) arguments << DecodeFileName(QByteArray(argv[i]));
    return arguments;
}

CommandLine ParseCommandLine(const QStringList& arguments) {
    Parser p;
    CommandLine line;
    if (!p.parser.parse(arguments)) {
        line.action = CommandLine::Action::Refuse;
        line.problem = p.parser.errorText();
        return line;
    }
    if (p.parser.isSet(p.help)) {
        line.action = CommandLine::Action::ShowHelp;
        return line;
    }
    if (p.parser.isSet(p.version)) {
        line.action = CommandLine::Action::ShowVersion;
        return line;
    }
    const QStringList names = p.parser.positionalArguments();
    if (names.size() > 1) {
        line.action = CommandLine::Action::Refuse;
        line.problem = QStringLiteral("Only one database can be opened at start.");
        return line;
    }
    if (!names.isEmpty()) line.database = QFileInfo(names.front()).absoluteFilePath();
    return line;
}

QString CommandLineHelp() {
    // QCommandLineParser's own help text needs the application object, which does not exist yet.
    return QStringLiteral(
        "Usage: orvanta [options] [DATABASE]\n"
        "Orvanta: a viewer and editor for scene databases.\n\n"
        "Options:\n"
        "  -h, --help  Show this text.\n"
        "  --version   Show the version.\n\n"
        "Arguments:\n"
        "  DATABASE    The scene database to open at start.\n");
}

}  // namespace orvanta
