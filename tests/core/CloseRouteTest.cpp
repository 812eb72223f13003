// A refused close through pkexec and the helper: which way it goes and what its end says.
#include <cerrno>
#include <cstring>

#include "MonitorFixture.h"
#include "core/CloseRequest.h"
#include "core/Limits.h"
#include "core/Status.h"
#include "core/CloseRoute.h"

namespace tarvex::test {
namespace {

// The route is AskHelper only for EPERM when the user is not root and both the helper and pkexec
// are available. Success, ENOENT, EOPNOTSUPP and EACCES always show the direct result.
TEST(CloseRouteTest, OnlyARefusalForWantOfRightsGoesToAHelperThatCanRun) {
    const struct {
        int error;
        bool root, helper, pkexec;
        CloseRoute expected;
    } cases[] = {
        {EPERM, false, true, true, CloseRoute::AskHelper},
        {0, false, true, true, CloseRoute::ShowResult},
        {ENOENT, false, true, true, CloseRoute::ShowResult},  // gone: no password for that
        {EOPNOTSUPP, false, true, true, CloseRoute::ShowResult},
        {EACCES, false, true, true, CloseRoute::ShowResult},
        {EPERM, true, true, true, CloseRoute::ShowResult},  // root: nobody has more rights
        {EPERM, false, false, true, CloseRoute::ShowResult},
        {EPERM, false, true, false, CloseRoute::ShowResult},
        {EPERM, false, false, false, CloseRoute::ShowResult},
    };
    for (const auto& c : cases) {
        // The availability braces are in the order root, helper, pkexec.
        EXPECT_EQ(ChooseCloseRoute(c.error, {c.root, c.helper, c.pkexec}), c.expected)
            << c.error << " root " << c.root << " helper " << c.helper << " pkexec " << c.pkexec;
    }
}

// HelperExit is started, normalExit, exitCode, output. Closed succeeds and ignores the output,
// while NotFound, Refused and Failed show the first line of the output. Empty or escape-laden
// output falls back to kNoErrorText, and Usage maps to EINVAL. pkexec's dismissal and refusal map
// to ECANCELED and EACCES. If pkexec never started, the original EPERM is kept, and a killed
// helper or unknown code gives kNoErrorText.
TEST(CloseRouteTest, EachEndOfTheHelperRunGivesItsAnswer) {
    const std::string noText = kNoErrorText;
    const struct {
        HelperExit exit;
        CloseAnswer expected;
    } cases[] = {
        {{true, true, close_helper::Closed, ""}, {true, 0, ""}},
        {{true, true, close_helper::Closed, "ignored\n"}, {true, 0, ""}},
        // The helper's report is shown as it gave it.
        {{true, true, close_helper::NotFound, "No such file or directory\n"},
         {false, 0, "No such file or directory"}},
        {{true, true, close_helper::Refused, "Operation not supported\nmore\n"},
         {false, 0, "Operation not supported"}},
        {{true, true, close_helper::Failed, "Too many open files"},
         {false, 0, "Too many open files"}},
        {{true, true, close_helper::Refused, ""}, {false, 0, noText}},
        {{true, true, close_helper::Refused, "\x1b[31mred\n"}, {false, 0, noText}},
        {{true, true, close_helper::Usage, "whatever"}, {false, EINVAL, ""}},
        // pkexec's own ends: the prompt dismissed, authorisation refused.
        {{true, true, kPkexecDismissed, ""}, {false, ECANCELED, ""}},
        {{true, true, kPkexecNotAuthorized, "Not authorized\n"}, {false, EACCES, ""}},
        // pkexec could not be started: the program's own refusal stands.
        {{false, false, 0, ""}, {false, EPERM, ""}},
        {{true, false, 9, ""}, {false, 0, noText}},  // killed
        {{true, true, 1, "text\n"}, {false, 0, noText}},
        {{true, true, 255, ""}, {false, 0, noText}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AnswerOfHelper(c.exit), c.expected)
            << c.exit.started << c.exit.normalExit << " code " << c.exit.exitCode << " '"
            << c.exit.output << "'";
    }
}

// Only the first line is kept, cut to kErrorTextMax characters. A line containing a non-ASCII byte
// or a tab yields empty text instead.
TEST(CloseRouteTest, TheReportLineIsCutToAnErrorTextsLength) {
    const std::string line = HelperReportLine(std::string(1000, 'x') + "\nsecond");
    EXPECT_EQ(line, std::string(kErrorTextMax, 'x'));
    EXPECT_EQ(HelperReportLine("caf\xc3\xa9\n"), "");
    EXPECT_EQ(HelperReportLine("tab\there"), "");
}

// The lambdas capture `this`, so the current `availability` is read at close time, and each
// started tuple is recorded instead of running pkexec. The fixture sets up one established entry,
// rebuilds the list and selects row 0.
class HelperRouteTest : public MonitorFixture {
  protected:
    HelperRouteTest() {
        platform.tcp.entries = {Tcp(5, "10.0.0.2", 40000, "10.0.0.9", 443)};
        monitor.RebuildConnectionList();
        monitor.SetPrivilegedClose({[this] { return availability; },
                                    [this](const SocketTuple& c) { started.push_back(c); }});
        view.selected = {0};
    }

    // The order is not root, helper present, pkexec present, so an EPERM close goes to the helper
    // by default.
    CloseHelperAvailability availability{false, true, true};
    std::vector<SocketTuple> started;
};

// A direct close refused with EPERM hands the tuple to the helper. The status and the list stay
// untouched until OnPrivilegedCloseDone reports back, and each report then sets the status and
// icon and triggers one rebuild.
TEST_F(HelperRouteTest, ARefusalForRightsWaitsForTheHelperThenShowsItsAnswer) {
    platform.setTcpEntryError = EPERM;
    const int shown = view.rowsShown;
    monitor.OnCloseCommand();
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(CloseRequestArguments(started[0]),
              (std::vector<std::string>{"tcp4", "10.0.0.2", "40000", "10.0.0.9", "443"}));
    // Nothing is said and nothing rebuilt while the prompt may be open.
    EXPECT_EQ(view.status[1], "");
    EXPECT_EQ(view.rowsShown, shown);

    // The helper ended it.
    platform.tcp.entries.clear();
    monitor.OnPrivilegedCloseDone({true, true, close_helper::Closed, ""});
    EXPECT_EQ(view.status[1], "Успешное завершение подключения         ");
    EXPECT_EQ(view.statusIcon, StatusIconDone);
    EXPECT_EQ(view.rowsShown, shown + 1);
    EXPECT_TRUE(view.rows.empty());

    // A refused authorisation: the system's text for it, and the list rebuilt anyway.
    platform.tcp.entries = {Tcp(5, "10.0.0.2", 40000, "10.0.0.9", 443)};
    // Even a refused authorisation rebuilds: rowsShown reaches shown + 2, and the restored entry
    // is listed again. The status gives the failure prefix followed by the system's text for
    // EACCES.
    monitor.OnPrivilegedCloseDone({true, true, kPkexecNotAuthorized, ""});
    EXPECT_EQ(view.status[1], std::string("Неудача завершения: ") + std::strerror(EACCES));
    EXPECT_EQ(view.statusIcon, StatusIconError);
    EXPECT_EQ(view.rowsShown, shown + 2);
    EXPECT_EQ(view.rows.size(), 1u);
}

// In each case the direct refusal is shown at once, no helper is started, and exactly one rebuild
// follows.
TEST_F(HelperRouteTest, WithoutAHelperOrAsRootTheDirectAnswerIsShownAtOnce) {
    const struct {
        int error;
        CloseHelperAvailability availability;
        const char* message;
    } cases[] = {
        {EPERM, {false, false, true}, "Неудача завершения: Operation not permitted"},
        {EPERM, {false, true, false}, "Неудача завершения: Operation not permitted"},
        {EPERM, {true, true, true}, "Неудача завершения: Operation not permitted"},
        {ENOENT, {false, true, true}, "Неудача завершения: No such file or directory"},
    };
    for (const auto& c : cases) {
        platform.setTcpEntryError = c.error;
        availability = c.availability;
        // The row is reselected, and rowsShown is measured per case, so every case closes the same
        // row and counts only its own rebuild.
        view.selected = {0};
        const int shown = view.rowsShown;
        monitor.OnCloseCommand();
        EXPECT_TRUE(started.empty());
        EXPECT_EQ(view.status[1], c.message);
        EXPECT_EQ(view.rowsShown, shown + 1);
    }
}

}  // namespace
}  // namespace tarvex::test
