/*
 * Checks the status texts, status icon and row-button states that the list's notifications
 * produce. It also checks which mouse actions and context-menu commands a row offers. Each test
 * drives a handler against a FakeView and reads back its status parts, status log and enabled map.
 * Button checks compare against IsCommandBuilt, so a command that isn't built is expected to stay
 * disabled even where the row would turn it on.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/Commands.h"
#include "core/ListNotifications.h"
#include "fakes/FakeView.h"

namespace tarvex {
namespace {

using test::FakeView;

TEST(ListItemChangedTest, OneSelectedConnectionEnablesTheBuiltRowButtons) {
    FakeView view;
    // With one row selected, part 1 gets the hint for the row's kind and part 2 gets the count. A
    // connection row turns on every row command that is built.
    OnListItemChanged(view, "10.0.0.9:https", 1);
    EXPECT_EQ(view.status[1], "Double click for information or right click for tools");
    EXPECT_EQ(view.statusIcon, StatusIconHint);
    EXPECT_EQ(view.status[2], "1 entry selected");
    for (int command : kRowCommands) {
        ASSERT_EQ(view.enabled.count(command), 1u) << command;
        EXPECT_EQ(view.enabled[command], IsCommandBuilt(command)) << command;
    }
}

TEST(ListItemChangedTest, OneSelectedListenerKeepsTheButtonsAsTheyWere) {
    FakeView view;
    // This first call, with nothing selected, turns the buttons off. The listener's call can then
    // be seen to leave them as they are rather than set them.
    OnListItemChanged(view, "10.0.0.9:https", 0);
    OnListItemChanged(view, "*:*", 1);
    EXPECT_EQ(view.status[1], "*:* means that any remote address and port is accepted");
    EXPECT_EQ(view.statusIcon, StatusIconHint);
    EXPECT_EQ(view.status[2], "1 entry selected");
    for (int command : kRowCommands) EXPECT_FALSE(view.enabled[command]) << command;
}

TEST(ListItemChangedTest, NoneOrSeveralSelectedDisablesTheButtons) {
    for (int selected : {0, 2}) {
        FakeView view;
        OnListItemChanged(view, "10.0.0.9:https", 1);
        // Zero and two selected rows both give Ready, the info icon and the buttons off. Part 2 is
        // removed here so the check below shows that this case never writes the count.
        view.status.erase(2);
        OnListItemChanged(view, "10.0.0.9:https", selected);
        EXPECT_EQ(view.status[1], "Ready");
        EXPECT_EQ(view.statusIcon, StatusIconInfo);
        EXPECT_EQ(view.status.count(2), 0u);
        for (int command : kRowCommands) EXPECT_FALSE(view.enabled[command]) << command;
    }
}

// A selection that moves is reported for the row that lost it first (nothing selected at that
// moment), then for the row that gained it; either may be missing.
TEST(SelectionChangedTest, LostRowFirstThenGainedRow) {
    constexpr const char* kConnection = "10.0.0.9:https";
    constexpr const char* kListener = "*:*";
    constexpr const char* kHint = "Double click for information or right click for tools";
    constexpr const char* kWildcardHint = "*:* means that any remote address and port is accepted";
    // Each expected log holds the lost row's hint, then Ready, because nothing is selected between
    // the two reports. Then come the gained row's hint and the count. The buttons end on only for
    // a gained connection. A gained listener leaves them off, because the lost row's report has
    // already turned them off.
    const struct {
        const char* what;
        const char* lost;    // nullptr: no row lost the selection
        const char* gained;  // nullptr: no row gained it
        int selectedCount;
        bool buttonsBefore;                 // as the previous notification left them
        std::vector<std::string> messages;  // every status text, in order
        bool buttonsEnabled;
    } cases[] = {
        {"connection to listener",
         kConnection,
         kListener,
         1,
         true,
         {kHint, "Ready", kWildcardHint, "1 entry selected"},
         false},
        {"listener to connection",
         kListener,
         kConnection,
         1,
         false,
         {kWildcardHint, "Ready", kHint, "1 entry selected"},
         true},
        {"connection to connection",
         kConnection,
         "10.0.0.5:ssh",
         1,
         true,
         {kHint, "Ready", kHint, "1 entry selected"},
         true},
        {"none to listener",
         nullptr,
         kListener,
         1,
         false,
         {kWildcardHint, "1 entry selected"},
         false},
        {"none to connection", nullptr, kConnection, 1, false, {kHint, "1 entry selected"}, true},
        {"connection to none", kConnection, nullptr, 0, true, {kHint, "Ready"}, false},
        {"listener to none", kListener, nullptr, 0, false, {kWildcardHint, "Ready"}, false},
    };
    for (const auto& c : cases) {
        FakeView view;
        for (int command : kRowCommands) {
            // Sets the buttons as a previous notification would have left them, so each case shows
            // what the two reports do to that starting state.
            view.enabled[command] = c.buttonsBefore && IsCommandBuilt(command);
        }
        // Turns a null pointer into an absent text, the form in which the handler takes a missing
        // row.
        const auto text = [](const char* t) {
            return t ? std::optional<std::string_view>(t) : std::nullopt;
        };
        OnListSelectionChanged(view, text(c.lost), text(c.gained), c.selectedCount);
        EXPECT_EQ(view.statusLog, c.messages) << c.what;
        for (int command : kRowCommands) {
            EXPECT_EQ(view.enabled[command], c.buttonsEnabled && IsCommandBuilt(command))
                << c.what << " " << command;
        }
    }
}

// Which mouse actions on the list act: by the row under the pointer (-1: none) and its column.
TEST(ListMouseTest, DoubleAndRightClickActOnlyOnTheFirstColumnOfARow) {
    using enum ListMouse;
    using enum ListMouseAction;
    // Only a real row (0 or above) in column 0 acts: a double click gives host information and a
    // right click gives the context menu. Any other column, or no row (-1), gives None.
    const struct {
        ListMouse mouse;
        int row, column;
        ListMouseAction action;
    } cases[] = {
        {DoubleClick, 0, 0, HostInformation},
        {DoubleClick, 5, 0, HostInformation},
        {DoubleClick, 0, 1, None},
        {DoubleClick, 0, 2, None},
        {DoubleClick, 0, 3, None},
        {DoubleClick, -1, 0, None},
        {DoubleClick, -1, -1, None},
        {RightClick, 0, 0, ContextMenu},
        {RightClick, 3, 0, ContextMenu},
        {RightClick, 0, 1, None},
        {RightClick, 0, 2, None},
        {RightClick, 0, 3, None},
        {RightClick, -1, -1, None},
        {RightClick, -1, 0, None},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(OnListMouse(c.mouse, c.row, c.column), c.action)
            << static_cast<int>(c.mouse) << " row " << c.row << " column " << c.column;
    }
}

TEST(DoubleClickTest, HostPartOrTheFailureMessage) {
    // A row's host is the text before the colon. The wildcard listener fails silently. The failing
    // cases with a message, including the empty text, have no colon; they put the message in part
    // 1 and set the error icon. On any failure the host stays empty.
    const struct {
        const char* text;
        bool ok;
        const char* host;
        const char* message;  // nullptr: none
    } cases[] = {
        {"10.0.0.9:https", true, "10.0.0.9", nullptr},
        {"example.org:80", true, "example.org", nullptr},
        {"*:*", false, "", nullptr},
        {"0.0.0.0", false, "", "Не мог получить информацию...."},
        {"", false, "", "Не мог получить информацию...."},
    };
    for (const auto& c : cases) {
        FakeView view;
        std::string host;
        EXPECT_EQ(HostOfDoubleClickedRow(view, c.text, host), c.ok) << c.text;
        EXPECT_EQ(host, c.host) << c.text;
        if (c.message) {
            EXPECT_EQ(view.status[1], c.message);
            EXPECT_EQ(view.statusIcon, StatusIconError);
        } else {
            EXPECT_TRUE(view.statusLog.empty()) << c.text;
        }
    }
}

TEST(ContextMenuTest, RemoteCommandsNeedARecordWithARemoteEnd) {
    // The fields are local address, remote address, local port, remote port and a listening flag;
    // the listener has no remote address or port.
    const ConnectionRecord established{1, 2, 3, 4, false};
    const ConnectionRecord listener{1, 0, 3, 0, true};
    const int remoteCommands[] = {cmd::Ping,     cmd::Resolve,         cmd::CopyHost,
                                  cmd::WebQuery, cmd::CloseConnection, cmd::WatchHost};
    // Commands aimed at the remote end are offered only for a non-listening record, and then only
    // when built; a null record gets none of them. FiltersOff depends only on being built, and
    // About is never offered from this menu.
    for (int command : remoteCommands) {
        EXPECT_EQ(ContextCommandOffered(command, &established), IsCommandBuilt(command)) << command;
        EXPECT_FALSE(ContextCommandOffered(command, &listener)) << command;
        EXPECT_FALSE(ContextCommandOffered(command, nullptr)) << command;
    }
    for (const ConnectionRecord* record :
         {&established, &listener, static_cast<const ConnectionRecord*>(nullptr)}) {
        EXPECT_EQ(ContextCommandOffered(cmd::FiltersOff, record), IsCommandBuilt(cmd::FiltersOff));
        EXPECT_FALSE(ContextCommandOffered(cmd::About, record));
    }
}

}  // namespace
}  // namespace tarvex
