/*
 * Chooses between the agent and the windowed program from the command line. When the agent option
 * is present, every other argument goes to RunAgent before any Qt object exists. Otherwise the
 * full argument list goes through ParseCommandLine, then a display check, and only after both does
 * RunTarvex start the window.
 */
#include <QStringList>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "agent/AgentLoop.h"
#include "core/Agent.h"
#include "core/CommandLine.h"
#include "gui/app/CommandLine.h"
#include "gui/app/StandardDescriptors.h"
#include "gui/app/Tarvex.h"

int main(int argc, char** argv) {
    const tarvex::ClosedAtStart closed = tarvex::GuardStandardDescriptors();

    // The agent runs without a display and without Qt: nothing of the window starts.
    std::vector<std::string> agentArgs;
    bool agent = false;
    for (int i = 1; i < argc; ++i) {
        // Only the first agent option selects the agent; a repeat is passed to RunAgent as an
        // ordinary argument.
        if (std::string(argv[i]) == tarvex::kAgentOption && !agent) {
            agent = true;
        } else {
            agentArgs.emplace_back(argv[i]);
        }
    }
    if (agent) return tarvex::RunAgent(agentArgs, closed.output);

    // --help, --version and refused options first: they need no display.
    QStringList arguments;
    // Unlike agentArgs, this list keeps argv[0].
    for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    if (const tarvex::CommandLineAnswer answer = tarvex::ParseCommandLine(arguments); !answer.run) {
        std::cout << answer.out.toStdString();
        std::cerr << answer.err.toStdString();
        return answer.exitCode;
    }

    const auto environment = [](const char* name) -> std::optional<std::string> {
        const char* value = std::getenv(name);
        return value ? std::optional<std::string>(value) : std::nullopt;
    };
    // The span skips argv[0]; with argc 0 it is empty rather than starting past the end.
    const std::span<const char* const> args(argv + (argc > 0 ? 1 : 0),
                                            static_cast<std::size_t>(argc > 0 ? argc - 1 : 0));
    // A code here means the display check refused, and main exits with it.
    if (const auto code = tarvex::CheckDisplay(args, environment, std::cerr)) {
        return *code;
    }
    return tarvex::RunTarvex(argc, argv);
}
