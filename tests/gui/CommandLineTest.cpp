// The command line: answers without a window, refusals with exit code 2.
#include <gtest/gtest.h>

#include "gui/app/CommandLine.h"

namespace tarvex::test {
namespace {

TEST(CommandLineTest, AnswersRunsOrRefuses) {
    // One row per command line: whether the window should start, the exit code, and the text
    // expected on each stream.
    const struct {
        QStringList arguments;
        bool run;
        int exitCode;
        const char* out;  // a part of what is printed on standard output
        const char* err;  // a part of what is printed on standard error
    } cases[] = {
        {{"tarvex"}, true, 0, "", ""},
        {{"tarvex", "--version"}, false, 0, "Tarvex 1.6.0\n", ""},
        {{"tarvex", "-v"}, false, 0, "Tarvex 1.6.0\n", ""},
        {{"tarvex", "--help"}, false, 0, "Usage: tarvex [options]\n", ""},
        {{"tarvex", "-h"}, false, 0, "монитор сетевых подключений", ""},
        {{"tarvex", "--frobnicate"}, false, 2, "", "frobnicate"},
        {{"tarvex", "-x"}, false, 2, "", "tarvex --help"},
        {{"tarvex", "stray"}, false, 2, "", "stray"},
        // QApplication's own options pass through.
        {{"tarvex", "-platform", "offscreen"}, true, 0, "", ""},
        {{"tarvex", "-style=Fusion", "-reverse"}, true, 0, "", ""},
    };
    // The joined arguments name the case in failure messages.
    for (const auto& c : cases) {
        const std::string name = c.arguments.join(' ').toStdString();
        const CommandLineAnswer answer = ParseCommandLine(c.arguments);
        EXPECT_EQ(answer.run, c.run) << name;
        EXPECT_EQ(answer.exitCode, c.exitCode) << name;
        // contains() with an empty string is always true, so "" in a case means the stream is not
        // checked.
        EXPECT_TRUE(answer.out.contains(QString::fromUtf8(c.out)))
            << name << ": " << answer.out.toStdString();
        EXPECT_TRUE(answer.err.contains(QString::fromUtf8(c.err)))
            << name << ": " << answer.err.toStdString();
        // A line that starts the window must print nothing on either stream.
        if (c.run) {
            EXPECT_TRUE(answer.out.isEmpty() && answer.err.isEmpty()) << name;
        }
    }
}

// Qt options such as -platform are accepted, as the cases above show, but must not appear in the
// help. The program's own --help and --agent must.
TEST(CommandLineTest, HelpListsOnlyTheProgramsOwnOptions) {
    const QString help = ParseCommandLine({"tarvex", "--help"}).out;
    EXPECT_FALSE(help.contains(QStringLiteral("platform"))) << help.toStdString();
    EXPECT_TRUE(help.contains(QStringLiteral("--help")));
    EXPECT_TRUE(help.contains(QStringLiteral("--agent")));
}

}  // namespace
}  // namespace tarvex::test
