#pragma once
// Which way a close goes when the program itself may not end the connection, and what the
// privileged helper's end means for the message.

#include <string>

namespace tarvex {

// What the machine offers for a close with rights the program lacks.
struct CloseHelperAvailability {
    bool runningAsRoot = false;    // then nobody has more rights to lend
    bool helperInstalled = false;  // the helper executable is in the program's folder
    bool pkexecFound = false;      // pkexec was found on PATH
};

enum class CloseRoute {
    ShowResult,  // the direct close's own result is the answer
    AskHelper,   // the close goes through pkexec and the helper; its end is the answer
};

// Only a refusal for want of rights (EPERM) is worth the helper, and only when it can be run.
CloseRoute ChooseCloseRoute(int directError, const CloseHelperAvailability& availability);

// How the pkexec run ended, as plain values.
struct HelperExit {
    bool started = false;     // false: pkexec could not be started
    bool normalExit = false;  // false: ended by a signal
    int exitCode = 0;
    std::string output;  // what it wrote on standard output (bounded by the reader)
};

// The close's answer. When it failed: `text` is the text to show, or, when empty, the system's
// text for `systemError`.
struct CloseAnswer {
    bool closed = false;
    int systemError = 0;
    std::string text;

    bool operator==(const CloseAnswer&) const = default;
};

// Exit codes pkexec itself uses.
inline constexpr int kPkexecDismissed = 126;      // the user dismissed the authentication
inline constexpr int kPkexecNotAuthorized = 127;  // not authorised, or pkexec failed

// The answer a finished helper run gives.
CloseAnswer AnswerOfHelper(const HelperExit& exit);

// The first line of a helper's output, printable characters of valid UTF-8 only, cut to the
// length of an error text; empty when nothing is left.
std::string HelperReportLine(const std::string& output);

}  // namespace tarvex
