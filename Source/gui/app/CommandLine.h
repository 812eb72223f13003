#pragma once
// The command line: --help and --version answer on the terminal and end the run before any
// window (no display is needed); an unknown option is refused. Qt's own options (-platform,
// -display, ...) pass through to QApplication.

#include <QString>
#include <QStringList>

namespace tarvex {

// Exit code of a refused command line, as command-line tools use it.
inline constexpr int kUsageExitCode = 2;

struct CommandLineAnswer {
    bool run = true;  // false: the run ends here with `exitCode`
    int exitCode = 0;
    QString out;  // for standard output
    QString err;  // for standard error
};

// `arguments` as main received them, the program's name first.
CommandLineAnswer ParseCommandLine(const QStringList& arguments);

}  // namespace tarvex
