// The way a close takes through the privileged helper, and the message its end gives.
#include "core/CloseRoute.h"

#include <cerrno>

#include "core/CloseRequest.h"
#include "core/Limits.h"
#include "core/Status.h"

namespace tarvex {

CloseRoute ChooseCloseRoute(int directError, const CloseHelperAvailability& availability) {
    const bool helperCanRun =
        !availability.runningAsRoot && availability.helperInstalled && availability.pkexecFound;
    return directError == EPERM && helperCanRun ? CloseRoute::AskHelper : CloseRoute::ShowResult;
}

std::string HelperReportLine(const std::string& output) {
    const std::string line = output.substr(0, output.find('\n'));
    // The helper runs with pkexec's cleared environment, so its texts are plain ASCII; anything
    // else did not come from it and is not shown.
    for (const char c : line) {
        if (c < 0x20 || c > 0x7e) return {};
    }
    return line.substr(0, kErrorTextMax);
}

CloseAnswer AnswerOfHelper(const HelperExit& exit) {
    // Without the helper the direct refusal stands.
    if (!exit.started) return {false, EPERM, {}};
    if (!exit.normalExit) return {false, 0, kNoErrorText};
    switch (exit.exitCode) {
        case close_helper::Closed:
            return {true, 0, {}};
        case close_helper::Usage:
            return {false, EINVAL, {}};
        case close_helper::NotFound:
        case close_helper::Refused:
        case close_helper::Failed: {
            std::string line = HelperReportLine(exit.output);
            return {false, 0, line.empty() ? std::string(kNoErrorText) : std::move(line)};
        }
        case kPkexecDismissed:
            return {false, ECANCELED, {}};
        case kPkexecNotAuthorized:
            return {false, EACCES, {}};
        default:
            return {false, 0, kNoErrorText};
    }
}

}  // namespace tarvex
