// tarvex-close-helper: ends one TCP connection named on its command line, nothing else. It is
// run as root through pkexec when the program's own close is refused for want of rights. The
// request is checked in full before the kernel is asked anything; no shell, no files and no
// environment are used. Exit codes and texts: close_helper::Exit in core/CloseRequest.h.
#include <errno.h>
#include <stdio.h>
#include <string.h>

#include <string_view>
#include <vector>

#include "core/CloseRequest.h"
#include "platform/linux/SockDestroy.h"

namespace {

int Report(int code, int error) {
    // The helper's locale is "C" (it never sets one): the kernel's refusal in plain English.
    fprintf(stdout, "%s\n", strerror(error));
    return code;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace tarvex;
    std::vector<std::string_view> arguments;
    for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
    const auto connection = ParseCloseRequest(arguments);
    if (!connection) {
        fputs(close_helper::kUsage, stderr);
        return close_helper::Usage;
    }
    using Step = TcpDestroyResult::Step;
    const TcpDestroyResult result = DestroyTcpConnection(*connection);
    switch (result.failed) {
        case Step::None:
            return close_helper::Closed;
        case Step::Open:
            return Report(close_helper::Failed, result.error);
        case Step::Find:
            return Report(result.error == ENOENT ? close_helper::NotFound : close_helper::Failed,
                          result.error);
        case Step::Destroy:
            return Report(result.error == ENOENT ? close_helper::NotFound : close_helper::Refused,
                          result.error);
    }
    return close_helper::Failed;
}
