/*
 * Parses the arguments with a QCommandLineParser that knows this program's options and Qt's, and
 * turns the outcome into a CommandLineAnswer. A parse error or any positional argument refuses the
 * run with kUsageExitCode and a message for standard error. --help or --version end the run with
 * text for standard output, and otherwise the default answer lets it run. Qt's options are
 * registered but hidden, so they are accepted without showing in the help, and the arguments are
 * left for QApplication.
 */
#include "gui/app/CommandLine.h"

#include <QCommandLineParser>

#include "core/Agent.h"
#include "core/BuildInfo.h"
#include "core/Texts.h"
#include "gui/util/QtText.h"

namespace tarvex {

namespace {

// The options QApplication takes itself; with a value where it takes one.
const QStringList kQtOptionsWithValue = {
    QStringLiteral("platform"),
    QStringLiteral("platformpluginpath"),
    QStringLiteral("platformtheme"),
    QStringLiteral("plugin"),
    QStringLiteral("qwindowgeometry"),
    QStringLiteral("qwindowicon"),
    QStringLiteral("qwindowtitle"),
    QStringLiteral("display"),
    QStringLiteral("name"),
    QStringLiteral("title"),
    QStringLiteral("visual"),
    QStringLiteral("geometry"),
    QStringLiteral("style"),
    QStringLiteral("stylesheet"),
    QStringLiteral("session"),
    QStringLiteral("qmljsdebugger"),
};
const QStringList kQtFlags = {QStringLiteral("reverse"), QStringLiteral("nograb"),
                              QStringLiteral("dograb"), QStringLiteral("sync"),
                              QStringLiteral("widgetcount")};

}  // namespace

CommandLineAnswer ParseCommandLine(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(ToQString(kCommandLineDescription));
    // Reads "-platform" as one long option rather than the flags p, l, a…, which is what Qt's
    // single-dash options need.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  ToQString(kHelpOptionText));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     ToQString(kVersionOptionText));
    parser.addOption(help);
    parser.addOption(version);
    // Run before this parser is reached (main.cpp); listed here so the help names it.
    parser.addOption(
        QCommandLineOption(QString::fromUtf8(kAgentOption + 2), ToQString(kAgentOptionText)));
    for (const QString& name : kQtOptionsWithValue) {
        // With a value name, the parser takes the next argument as the value, so "-display :0"
        // leaves no ":0" to be refused as positional.
        QCommandLineOption option(name, QString(), QStringLiteral("value"));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
    for (const QString& name : kQtFlags) {
        QCommandLineOption option(name);
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }

    CommandLineAnswer answer;
    const QString program = arguments.value(0, QStringLiteral("tarvex"));
    // parse() rather than process(): an unknown option only returns false, and the message is
    // built here.
    if (!parser.parse(arguments)) {
        answer.run = false;
        answer.exitCode = kUsageExitCode;
        answer.err = QStringLiteral("%1: %2\n%3\n")
                         .arg(program, parser.errorText(), ToQString(kCommandLineTryHelp));
        return answer;
    }
    if (!parser.positionalArguments().isEmpty()) {
        answer.run = false;
        answer.exitCode = kUsageExitCode;
        answer.err = QStringLiteral("%1: %2 %3\n%4\n")
                         .arg(program, ToQString(kCommandLineUnexpected),
                              parser.positionalArguments().join(QLatin1Char(' ')),
                              ToQString(kCommandLineTryHelp));
        return answer;
    }
    // Help is checked before version, so both given yields the help text.
    if (parser.isSet(help)) {
        answer.run = false;
        // The usage line names the command users type, whatever started this process.
        const QString text = parser.helpText();
        answer.out =
            QStringLiteral("Usage: tarvex [options]") + text.mid(text.indexOf(QLatin1Char('\n')));
        return answer;
    }
    if (parser.isSet(version)) {
        answer.run = false;
        answer.out =
            QStringLiteral("%1 %2\n").arg(ToQString(kProductName), ToQString(build_info::kVersion));
        return answer;
    }
    // No option to answer: run stays true with exit code 0 and no text.
    return answer;
}

}  // namespace tarvex
