// View modes, both switches and both filters on a scripted table; the commands that change them.
#include <functional>
#include <set>

#include "MonitorFixture.h"
#include "core/Commands.h"
#include "core/FilterRules.h"

namespace tarvex::test {
namespace {

class ViewModesTest : public MonitorFixture {
  protected:
    // Service names are off so every local column ends in the number ShownPorts reads, and the UDP
    // switch is on so the UDP rows can show.
    ViewModesTest() {
        settings.serviceNames = 0;
        settings.showUdp = 1;
        platform.tcp.entries = {
            Tcp(2, "0.0.0.0", 22, "0.0.0.0", 0),         // listener
            Tcp(5, "10.0.0.2", 40000, "10.0.0.9", 443),  // established
            Tcp(11, "10.0.0.2", 40001, "10.0.0.7", 80),  // time wait
            Tcp(5, "10.0.0.2", 40002, "10.0.0.7", 25),   // established
            Tcp(8, "10.0.0.7", 2000, "10.0.0.2", 3000),  // close wait, 10.0.0.7 local
        };
        platform.udp.entries = {Udp("0.0.0.0", 53), Udp("10.0.0.7", 5353)};
    }

    // The rows shown, each named by its local port.
    std::set<std::string> ShownPorts() const {
        // A set, so the tests check which rows show and not their order.
        std::set<std::string> ports;
        for (const ConnectionRow& row : view.rows)
            ports.insert(row.local.substr(row.local.find(':') + 1));
        return ports;
    }

    // Clears all four mode flags before setting one, so exactly one mode is on.
    void Mode(uint32_t SettingsRecord::*flag) {
        settings.viewAll = settings.viewListening = settings.viewEstablished =
            settings.viewTransient = 0;
        settings.*flag = 1;
    }
};

TEST_F(ViewModesTest, RowsOfEveryModeSwitchAndFilter) {
    using S = SettingsRecord;
    // The same as Mode, but as a setup that a case can combine with others.
    const auto mode = [](uint32_t S::*flag) {
        return [flag](S& s) {
            s.viewAll = s.viewListening = s.viewEstablished = s.viewTransient = 0;
            s.*flag = 1;
        };
    };
    // Runs a, then b, so b can override what a set.
    const auto both = [](std::function<void(S&)> a, std::function<void(S&)> b) {
        return [a, b](S& s) {
            a(s);
            b(s);
        };
    };
    // The ranges work as exclusions. A high of 0 makes a single port, so this drops any row with
    // port 25 or 5000 to 6000 at either end: 40002 goes by its remote 25 and 5353 by its local
    // port, and every other row shows, in any state.
    const auto ranges = [](S& s) {
        s.portFilterOn = 1;
        s.portRangeCount = 2;
        s.portRanges[0] = {25, 0};
        s.portRanges[1] = {5000, 6000};
    };
    // Keeps only rows with this address at either TCP end or as the UDP local address, whatever
    // the mode.
    const auto watch = [](S& s) {
        s.hostFilterOn = 1;
        s.hostFilterAddress = Addr("10.0.0.7");
    };
    const struct {
        const char* name;
        std::function<void(S&)> setup;
        std::set<std::string> ports;
    } cases[] = {
        {"all", mode(&S::viewAll), {"22", "40000", "40001", "40002", "2000", "53", "5353"}},
        {"listening", mode(&S::viewListening), {"22", "53", "5353"}},
        {"established", mode(&S::viewEstablished), {"40000", "40002", "53", "5353"}},
        {"transient", mode(&S::viewTransient), {"40001", "2000", "53", "5353"}},
        {"TCP switch off", both(mode(&S::viewAll), [](S& s) { s.showTcp = 0; }), {"53", "5353"}},
        {"UDP switch off", both(mode(&S::viewListening), [](S& s) { s.showUdp = 0; }), {"22"}},
        {"both switches off", [](S& s) { s.showTcp = s.showUdp = 0; }, {}},
        {"port ranges: single 25 and 5000-6000, every state whatever the mode",
         both(mode(&S::viewListening), ranges),
         {"22", "40000", "40001", "2000", "53"}},
        {"port filter on without ranges lists every TCP state",
         both(mode(&S::viewEstablished), [](S& s) { s.portFilterOn = 1; }),
         {"22", "40000", "40001", "40002", "2000", "53", "5353"}},
        {"port filter overrides the TCP switch",
         both(ranges, [](S& s) { s.showTcp = 0; }),
         {"22", "40000", "40001", "2000", "53"}},
        {"host filter: either end of TCP, the UDP local address",
         both(mode(&S::viewListening), watch),
         {"40001", "40002", "2000", "5353"}},
        {"host filter on 0 keeps the wildcard listeners",
         [](S& s) {
             s.hostFilterOn = 1;
             s.hostFilterAddress = 0;
         },
         {"22", "53"}},
        {"host filter with no address lists nothing",
         [](S& s) {
             s.hostFilterOn = 1;
             s.hostFilterAddress = kNoHostAddress;
         },
         {}},
        {"both filters", both(watch, ranges), {"40001", "2000"}},
        {"filters off again: the mode decides",
         both(mode(&S::viewEstablished),
              [](S& s) {
                  // The ranges and address stay stored, but with both filters off neither applies:
                  // 40000 still shows despite its remote 443.
                  s.portRangeCount = 1;
                  s.portRanges[0] = {443, 0};
                  s.hostFilterAddress = Addr("10.0.0.7");
              }),
         {"40000", "40002", "53", "5353"}},
    };
    for (const auto& c : cases) {
        // DefaultSettings undoes the previous case, so the constructor's two settings are made
        // again before the case's own setup.
        DefaultSettings(settings);
        settings.serviceNames = 0;
        settings.showUdp = 1;
        c.setup(settings);
        monitor.RebuildConnectionList();
        EXPECT_EQ(ShownPorts(), c.ports) << c.name;
    }
}

TEST_F(ViewModesTest, ModeCommandsMoveTheOneFlagCheckTheMenuAndRebuildOnlyOnChange) {
    const struct {
        int command;
        uint32_t SettingsRecord::*flag;
        const char* field3;
    } cases[] = {
        {cmd::ViewListening, &SettingsRecord::viewListening, "Листание."},
        {cmd::ViewEstablished, &SettingsRecord::viewEstablished, "Установлено"},
        {cmd::ViewTransient, &SettingsRecord::viewTransient, "Ждать.."},
        {cmd::ViewAll, &SettingsRecord::viewAll, "Все......."},
    };
    // The first rebuild sets the baseline count that each command's rebuild adds to.
    monitor.RebuildConnectionList();
    for (const auto& c : cases) {
        const int shown = view.rowsShown;
        monitor.OnViewModeCommand(c.command);
        // A change of mode rebuilds exactly once.
        EXPECT_EQ(view.rowsShown, shown + 1) << c.field3;
        EXPECT_EQ(settings.*c.flag, 1u);
        EXPECT_EQ(settings.viewAll + settings.viewListening + settings.viewEstablished +
                      settings.viewTransient,
                  1u);
        for (const auto& other : cases) {
            // operator[] reads a command that was never set as false, so this also checks that the
            // other modes are left unchecked.
            EXPECT_EQ(view.checked[other.command], other.command == c.command) << other.field3;
        }
        EXPECT_EQ(view.status[3], c.field3);

        // Chosen again: nothing happens.
        view.checked.clear();
        monitor.OnViewModeCommand(c.command);
        EXPECT_EQ(view.rowsShown, shown + 1) << c.field3;
        EXPECT_TRUE(view.checked.empty());
    }
}

TEST_F(ViewModesTest, WatchHostFiltersOnTheSelectedRowsRemoteAddressAndKeepsTheMode) {
    Mode(&SettingsRecord::viewEstablished);
    monitor.RebuildConnectionList();
    // Rows: UDP 53, UDP 5353, then 40000 (to 10.0.0.9) and 40002 (to 10.0.0.7).
    ASSERT_EQ(view.rows.size(), 4u);
    // Row 3 is the connection from 40002 to 10.0.0.7.
    view.selected = {3};
    monitor.OnWatchHostCommand();
    EXPECT_EQ(settings.hostFilterOn, 1u);
    // The filter takes the selected row's remote address, not its local 10.0.0.2.
    EXPECT_EQ(settings.hostFilterAddress, Addr("10.0.0.7"));
    EXPECT_EQ(settings.viewEstablished, 1u);
    EXPECT_EQ(view.status[1], "Исключит-й ФильтрДля 10.0.0.7 (Измените параметры для Удаления)");
    EXPECT_EQ(view.statusIcon, StatusIconInfo);
    EXPECT_EQ(ShownPorts(), (std::set<std::string>{"40001", "40002", "2000", "5353"}));

    monitor.OnFiltersOffCommand();
    EXPECT_EQ(settings.hostFilterOn, 0u);
    EXPECT_EQ(settings.hostFilterAddress, Addr("10.0.0.7")) << "the address stays stored";
    EXPECT_EQ(view.status[1], "Все Фильтры заблокированны    ");
    EXPECT_EQ(view.statusIcon, StatusIconDone);
    // With the filter off again, the established mode decides once more.
    EXPECT_EQ(ShownPorts(), (std::set<std::string>{"40000", "40002", "53", "5353"}));
}

TEST_F(ViewModesTest, WatchHostWithoutATcpRowDoesNothing) {
    monitor.RebuildConnectionList();
    // Neither selection holds a TCP row, so there is no remote address to take.
    for (const std::vector<int>& selection : {std::vector<int>{}, std::vector<int>{0}}) {
        view.selected = selection;  // nothing, then the UDP row on port 53
        const int shown = view.rowsShown;
        monitor.OnWatchHostCommand();
        EXPECT_EQ(settings.hostFilterOn, 0u);
        // No rebuild happens either.
        EXPECT_EQ(view.rowsShown, shown);
    }
}

TEST_F(ViewModesTest, FiltersOffKeepsTheRangesAndSwitchesBothOff) {
    settings.portFilterOn = 1;
    settings.hostFilterOn = 1;
    settings.portRangeCount = 1;
    settings.portRanges[0] = {25, 1024};
    monitor.OnFiltersOffCommand();
    EXPECT_EQ(settings.portFilterOn, 0u);
    EXPECT_EQ(settings.hostFilterOn, 0u);
    EXPECT_EQ(settings.portRangeCount, 1u);
    EXPECT_EQ(settings.portRanges[0].high, 1024u);
    // One rebuild covers both switches turning off.
    EXPECT_EQ(view.rowsShown, 1);
}

}  // namespace
}  // namespace tarvex::test
