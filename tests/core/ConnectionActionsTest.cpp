// Closing the selected connection and copying its host.
#include <cerrno>
#include <cstring>

#include "MonitorFixture.h"

namespace tarvex::test {
namespace {

class ConnectionActionsTest : public MonitorFixture {
  protected:
    ConnectionActionsTest() {
        settings.showUdp = 1;
        platform.udp.entries = {Udp("0.0.0.0", 53)};
        platform.tcp.entries = {
            Tcp(2, "0.0.0.0", 22, "0.0.0.0", 0), Tcp(5, "10.0.0.2", 40000, "10.0.0.9", 443),
            Tcp(5, "10.0.0.2", 40001, "127.0.0.1", 80),  // 127.0.0.1 is "localhost" in the cache
            Tcp(3, "10.0.0.2", 40002, "10.0.0.5", 0),    // no remote port: no ":" in the text
        };
        monitor.RebuildConnectionList();
    }

    // Selection is by view row index, and only the first selected row is acted on.
    void Select(int row) { view.selected = {row}; }
};

TEST_F(ConnectionActionsTest, CloseAsksForTheRowsExactFourTupleAndRebuilds) {
    Select(2);
    const int shown = view.rowsShown;
    monitor.OnCloseCommand();
    ASSERT_EQ(platform.setTcpEntries.size(), 1u);
    const TcpEntry& asked = platform.setTcpEntries[0];
    // The close request carries state 12, which StateName calls "Delete TCB", together with the
    // row's own addresses and ports in table form.
    EXPECT_EQ(asked.state, 12u);
    EXPECT_EQ(asked.localAddr, Addr("10.0.0.2"));
    EXPECT_EQ(asked.localPort, Port(40000));
    EXPECT_EQ(asked.remoteAddr, Addr("10.0.0.9"));
    EXPECT_EQ(asked.remotePort, Port(443));
    EXPECT_EQ(view.status[1], "Успешное завершение подключения         ");
    EXPECT_EQ(view.statusIcon, StatusIconDone);
    // rowsShown rising by one shows the list was rebuilt once after the close.
    EXPECT_EQ(view.rowsShown, shown + 1);
    for (const ConnectionRow& row : view.rows) EXPECT_NE(row.remote, "10.0.0.9:https");
    // The rebuilt list drops the closed connection: five rows become four.
    EXPECT_EQ(view.rows.size(), 4u);
}

TEST_F(ConnectionActionsTest, RefusedCloseShowsTheSystemsTextAndStillRebuilds) {
    // With the fake refusing the request, the status shows the refusal text followed by strerror
    // of the error, and the list is still rebuilt.
    platform.setTcpEntryError = EPERM;
    Select(2);
    const int shown = view.rowsShown;
    monitor.OnCloseCommand();
    EXPECT_EQ(view.status[1], std::string("Неудача завершения: ") + std::strerror(EPERM));
    EXPECT_EQ(view.statusIcon, StatusIconError);
    EXPECT_EQ(view.rowsShown, shown + 1);
    EXPECT_EQ(view.rows.size(), 5u) << "the connection stays listed";
}

TEST_F(ConnectionActionsTest, CloseWithoutATcpRecordSaysSoAndLeavesTheList) {
    // Selecting the UDP row and selecting nothing give the same message, and neither rebuilds the
    // list.
    for (const std::vector<int>& selection : {std::vector<int>{0}, std::vector<int>{}}) {
        view.selected = selection;  // the UDP row, then nothing
        view.status[1].clear();
        const int shown = view.rowsShown;
        monitor.OnCloseCommand();
        EXPECT_EQ(view.status[1], "Не могу Закр.UDP Соеди-е");
        EXPECT_EQ(view.statusIcon, StatusIconError);
        EXPECT_EQ(view.rowsShown, shown);
    }
    // No close request reaches the platform in either case.
    EXPECT_TRUE(platform.setTcpEntries.empty());
}

TEST_F(ConnectionActionsTest, CopyPutsOnlyTheHostPartOnTheClipboard) {
    const struct {
        const char* name;
        std::vector<int> selection;
        std::vector<std::string> copied;
        std::string message;  // status field 1 afterwards; "" for untouched
    } cases[] = {
        {"cached name with a service name", {3}, {"localhost"}, ""},
        {"dotted address", {2}, {"10.0.0.9"}, ""},
        {"listener *:*", {1}, {}, ""},
        {"UDP *:*", {0}, {}, ""},
        {"nothing selected", {}, {}, ""},
        {"no colon", {4}, {}, "Не мог получить информацию...."},
    };
    // Only a host part that names a host is copied. Rows whose remote is "*:*" copy nothing and
    // leave the status alone; a remote with no colon (row 4) copies nothing and sets a message.
    for (const auto& c : cases) {
        view.clipboard.clear();
        view.status[1].clear();
        view.selected = c.selection;
        // Guards that the selected index exists before the copy runs.
        ASSERT_LT(c.selection.empty() ? 0 : c.selection[0], static_cast<int>(view.rows.size()));
        monitor.OnCopyCommand();
        EXPECT_EQ(view.clipboard, c.copied) << c.name;
        EXPECT_EQ(view.status[1], c.message) << c.name;
    }
    // These texts are what the first and last cases cut at the colon.
    EXPECT_EQ(view.rows[3].remote, "localhost:http");
    EXPECT_EQ(view.rows[4].remote, "10.0.0.5");
}

}  // namespace
}  // namespace tarvex::test
