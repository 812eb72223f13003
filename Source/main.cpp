#include <cstdlib>
#include <iostream>

#include "core/CommandLine.h"
#include "gui/app/Tarvex.h"

int main(int argc, char** argv) {
    const auto environment = [](const char* name) -> std::optional<std::string> {
        const char* value = std::getenv(name);
        return value ? std::optional<std::string>(value) : std::nullopt;
    };
    const std::span<const char* const> args(argv + (argc > 0 ? 1 : 0),
                                            static_cast<std::size_t>(argc > 0 ? argc - 1 : 0));
    if (const auto code = tarvex::HandleCommandLine(args, environment, std::cout, std::cerr)) {
        return *code;
    }
    return tarvex::RunTarvex(argc, argv);
}
