#include <gtest/gtest.h>

#include "core/Commands.h"
#include "core/ListNotifications.h"
#include "fakes/FakeView.h"

namespace tarvex {
namespace {

using test::FakeView;

TEST(ListItemChangedTest, OneSelectedConnectionEnablesTheBuiltRowButtons) {
    FakeView view;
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
        view.status.erase(2);
        OnListItemChanged(view, "10.0.0.9:https", selected);
        EXPECT_EQ(view.status[1], "Ready");
        EXPECT_EQ(view.statusIcon, StatusIconInfo);
        EXPECT_EQ(view.status.count(2), 0u);
        for (int command : kRowCommands) EXPECT_FALSE(view.enabled[command]) << command;
    }
}

TEST(DoubleClickTest, HostPartOrTheFailureMessage) {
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
    const ConnectionRecord established{1, 2, 3, 4, false};
    const ConnectionRecord listener{1, 0, 3, 0, true};
    const int remoteCommands[] = {cmd::Ping,     cmd::Resolve,         cmd::CopyHost,
                                  cmd::WebQuery, cmd::CloseConnection, cmd::WatchHost};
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
