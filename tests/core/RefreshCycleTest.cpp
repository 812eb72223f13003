/*
 * Drives ConnectionMonitor through refresh ticks, commands and timers on MonitorFixture's fake
 * platform and view. Results are read from view fields, platform read counters and monitor
 * accessors. RefreshTest's Construct repeats the construction order: BeginConstruction with a
 * settings-load outcome, one RefreshTick, then EndConstruction. A tick probes the TCP table and
 * rebuilds rows only when its size differs from the last unpaused probe. Pause, auto-pause on a
 * selected row and a disabled auto-refresh hold that rebuild back, while the refresh command
 * always rebuilds.
 */
#include <algorithm>
#include <functional>

#include "MonitorFixture.h"
#include "core/Commands.h"

namespace tarvex::test {
namespace {

// The monitor after its construction's first cycle.
class RefreshTest : public MonitorFixture {
  protected:
    // The first tick has to run between BeginConstruction and EndConstruction. That is the cycle
    // that fills the list and posts the settings-load text.
    void Construct(SettingsLoadOutcome outcome = SettingsLoadOutcome::Loaded) {
        monitor.BeginConstruction(outcome);
        monitor.RefreshTick();
        monitor.EndConstruction();
    }
    // Counts exact occurrences in statusLog rather than checking presence, so a message posted
    // twice can be told apart from one posted once.
    int Shown(const std::string& text) const {
        return static_cast<int>(std::count(view.statusLog.begin(), view.statusLog.end(), text));
    }
};

// The construction cycle rebuilds once and scrolls to the top. A following tick on an unchanged
// table raises TickCount to 2 but neither rebuilds nor scrolls again.
TEST_F(RefreshTest, FirstCycleFillsTheListAndScrollsToTop) {
    platform.tcp.entries = Established(2);
    Construct();
    EXPECT_EQ(view.rowsShown, 1);
    EXPECT_EQ(view.rows.size(), 2u);
    EXPECT_EQ(view.scrolledToTop, 1);
    EXPECT_EQ(monitor.TickCount(), 1u);

    monitor.RefreshTick();
    EXPECT_EQ(view.scrolledToTop, 1);
    EXPECT_EQ(monitor.TickCount(), 2u);
}

// The rebuild check looks only at the table size. Going from two rows to three changes it, so
// rowsShown goes from 1 to 2. Setting entry 0's state to 11 keeps the size, so the row still reads
// Established until the refresh command rebuilds.
TEST_F(RefreshTest, RebuildsOnlyWhenTheTcpTableChangesSize) {
    platform.tcp.entries = Established(2);
    Construct();
    monitor.RefreshTick();
    EXPECT_EQ(view.rowsShown, 1);

    platform.tcp.entries = Established(3);
    monitor.RefreshTick();
    EXPECT_EQ(view.rowsShown, 2);
    EXPECT_EQ(view.rows.size(), 3u);

    // A state change alone is not seen until something else rebuilds.
    platform.tcp.entries[0].state = 11;
    monitor.RefreshTick();
    EXPECT_EQ(view.rowsShown, 2);
    EXPECT_EQ(view.rows[0].StateText(), "Established");
    monitor.OnRefreshCommand();
    EXPECT_EQ(view.rows[0].StateText(), "Time wait");
}

// Each cycle reads the TCP and UDP tables once and shares that snapshot. Construction does four
// jobs yet reads each table once. With 4 TCP entries and 1 UDP entry, the rows and the tray tip
// both count 5.
TEST_F(RefreshTest, TickReadsEachTableOnce) {
    settings.showUdp = 1;
    platform.udp.entries = {Udp("0.0.0.0", 68)};
    platform.tcp.entries = Established(2);
    Construct();  // probe, rebuild and both counts
    EXPECT_EQ(platform.tcpReads, 1);
    EXPECT_EQ(platform.udpReads, 1);

    monitor.RefreshTick();  // probe and counts
    EXPECT_EQ(platform.tcpReads, 2);
    EXPECT_EQ(platform.udpReads, 2);

    // The snapshot ends with its tick: the next one sees the new table.
    platform.tcp.entries = Established(4);
    monitor.RefreshTick();
    EXPECT_EQ(view.rows.size(), 5u);
    EXPECT_EQ(view.trayTip, "Tarvex (5 подключений)");
    EXPECT_EQ(platform.tcpReads, 3);
    EXPECT_EQ(platform.udpReads, 3);
}

// The refresh command and RebuildConnectionList each read fresh tables once per call. "4/4" counts
// 3 TCP entries plus 1 UDP entry, and the later tray tip of 2 is 1 TCP plus 1 UDP.
TEST_F(RefreshTest, RefreshCommandReadsFreshTablesOnce) {
    settings.showUdp = 1;
    platform.udp.entries = {Udp("0.0.0.0", 68)};
    platform.tcp.entries = Established(2);
    Construct();
    const int tcpBefore = platform.tcpReads;
    const int udpBefore = platform.udpReads;

    platform.tcp.entries = Established(3);
    monitor.OnRefreshCommand();
    EXPECT_EQ(platform.tcpReads, tcpBefore + 1);
    EXPECT_EQ(platform.udpReads, udpBefore + 1);
    EXPECT_EQ(view.rows.size(), 4u);
    EXPECT_EQ(view.status[2], "4/4 соединения ");

    platform.tcp.entries = Established(1);
    monitor.RebuildConnectionList();
    EXPECT_EQ(platform.tcpReads, tcpBefore + 2);
    EXPECT_EQ(view.trayTip, "Tarvex (2 подключений)");
}

// The second pause changes nothing: its message is logged once, and the Pause and Resume items
// swap their enabled states only once.
TEST_F(RefreshTest, PauseTwiceShowsTheMessageOnceAndGreysItsItem) {
    Construct();
    monitor.OnPauseCommand();
    monitor.OnPauseCommand();
    EXPECT_TRUE(monitor.Paused());
    EXPECT_EQ(Shown("АвтоМодификация ОТКЛ   "), 1);
    EXPECT_EQ(view.statusIcon, StatusIconInfo);
    EXPECT_FALSE(view.enabled.at(cmd::Pause));
    EXPECT_TRUE(view.enabled.at(cmd::Resume));

    monitor.OnResumeCommand();
    EXPECT_FALSE(monitor.Paused());
    EXPECT_EQ(view.status[1], "АвтоМодификация ВКЛ...");
    EXPECT_TRUE(view.enabled.at(cmd::Pause));
    EXPECT_FALSE(view.enabled.at(cmd::Resume));
}

// Resume while running posts no status and enables or disables no item, so view.enabled stays
// empty.
TEST_F(RefreshTest, ResumeWhileRunningDoesNothing) {
    Construct();
    const auto log = view.statusLog;
    monitor.OnResumeCommand();
    EXPECT_EQ(view.statusLog, log);
    EXPECT_TRUE(view.enabled.empty());
}

// A paused tick still probes, and TickCount rises to 2, but LastTcpTableSize and the tray tip keep
// their pre-pause values. After resume, the next tick compares 3 rows against the stored 2-row
// size and rebuilds.
TEST_F(RefreshTest, PausedTicksOnlyProbeAndResumeComparesWithTheLastUnpausedValue) {
    platform.tcp.entries = Established(2);
    Construct();
    const uint32_t before = monitor.LastTcpTableSize();
    const std::string tip = view.trayTip;
    monitor.OnPauseCommand();

    platform.tcp.entries = Established(3);
    monitor.RefreshTick();
    EXPECT_EQ(view.rowsShown, 1);
    EXPECT_EQ(monitor.LastTcpTableSize(), before);
    EXPECT_EQ(view.trayTip, tip);
    EXPECT_EQ(monitor.TickCount(), 2u);

    monitor.OnResumeCommand();
    monitor.RefreshTick();
    EXPECT_EQ(view.rowsShown, 2);
    EXPECT_EQ(view.rows.size(), 3u);
}

// The comparison uses the last unpaused size. Growing to 3 and back to 2 while paused ends equal
// to the stored 2, so the tick after resume does not rebuild.
TEST_F(RefreshTest, ChangeUndoneWhilePausedCausesNoRebuild) {
    platform.tcp.entries = Established(2);
    Construct();
    monitor.OnPauseCommand();
    platform.tcp.entries = Established(3);
    monitor.RefreshTick();
    platform.tcp.entries = Established(2);
    monitor.RefreshTick();
    monitor.OnResumeCommand();
    monitor.RefreshTick();
    EXPECT_EQ(view.rowsShown, 1);
}

// The refresh command ignores the pause and rebuilds with fresh counts.
TEST_F(RefreshTest, RefreshCommandWorksWhilePaused) {
    platform.tcp.entries = Established(2);
    Construct();
    monitor.OnPauseCommand();
    platform.tcp.entries = Established(3);
    monitor.OnRefreshCommand();
    EXPECT_EQ(view.rows.size(), 3u);
    EXPECT_EQ(view.status[2], "3/3 соединения ");
}

// With autoPauseOnSelect on and a row selected, a tick that sees the size change does not rebuild
// but still stores the new size. Once the selection is cleared, the next tick therefore sees no
// change, and only the refresh command brings in the third row.
TEST_F(RefreshTest, AutoPauseWithASelectedRowTakesTheChangeAsSeen) {
    settings.autoPauseOnSelect = 1;
    platform.tcp.entries = Established(2);
    Construct();
    view.selected = {0};

    platform.tcp.entries = Established(3);
    monitor.RefreshTick();
    EXPECT_EQ(view.rowsShown, 1);

    view.selected.clear();
    monitor.RefreshTick();
    EXPECT_EQ(view.rowsShown, 1);

    monitor.OnRefreshCommand();
    EXPECT_EQ(view.rows.size(), 3u);
}

// A selected row alone does not block the rebuild; autoPauseOnSelect must also be set.
TEST_F(RefreshTest, SelectedRowWithoutAutoPauseStillRebuilds) {
    platform.tcp.entries = Established(2);
    Construct();
    view.selected = {1};
    platform.tcp.entries = Established(3);
    monitor.RefreshTick();
    EXPECT_EQ(view.rowsShown, 2);
}

// With autoRefresh at 0, neither construction nor ticks build rows or write status field 2, yet
// the tray tip still follows each probe (4, then 5). The refresh command fills the rows and field
// 2, which then stays at 4/4 while ticks continue.
TEST_F(RefreshTest, WithoutAutoRefreshOnlyF5FillsTheListAndTheCounts) {
    settings.autoRefresh = 0;
    platform.tcp.entries = Established(4);
    Construct();
    monitor.RefreshTick();
    EXPECT_EQ(view.rowsShown, 0);
    EXPECT_EQ(view.status.count(2), 0u);
    EXPECT_EQ(view.trayTip, "Tarvex (4 подключений)");

    monitor.OnRefreshCommand();
    EXPECT_EQ(view.rows.size(), 4u);
    EXPECT_EQ(view.status[2], "4/4 соединения ");

    platform.tcp.entries = Established(5);
    monitor.RefreshTick();
    EXPECT_EQ(view.status[2], "4/4 соединения ");
    EXPECT_EQ(view.trayTip, "Tarvex (5 подключений)");
}

// Field 2 is listed rows over all TCP entries. With only the Established view on, the 3
// Established(3) rows are listed and the 9 entries in state 2 are not, giving 3/12, while the tray
// counts all 12.
TEST_F(RefreshTest, CountsListedRowsAgainstTableEntries) {
    settings.viewAll = 0;
    settings.viewEstablished = 1;
    platform.tcp.entries = Established(3);
    for (int i = 0; i < 9; ++i) {
        platform.tcp.entries.push_back(
            Tcp(2, "0.0.0.0", static_cast<uint16_t>(20 + i), "0.0.0.0", 0));
    }
    Construct();
    EXPECT_EQ(view.status[2], "3/12 соединения ");
    EXPECT_EQ(view.trayTip, "Tarvex (12 подключений)");
    EXPECT_EQ(view.status[3], "Установлено");
}

// An empty table gives its own field 2 text instead of a 0/0 count, and a tray count of 0.
TEST_F(RefreshTest, NoEntriesAtAll) {
    Construct();
    EXPECT_EQ(view.status[2], "НетПодключений");
    EXPECT_EQ(view.trayTip, "Tarvex (0 подключений)");
}

// A tick leaves field 2 alone while exactly one row is selected. The refresh command's rebuild
// clears the selection, so the counts are written again.
TEST_F(RefreshTest, OneSelectedRowKeepsFieldTwoUntilF5) {
    platform.tcp.entries = Established(2);
    Construct();
    view.selected = {0};
    view.status[2] = "1 entry selected";

    monitor.RefreshTick();
    EXPECT_EQ(view.status[2], "1 entry selected");

    monitor.OnRefreshCommand();  // the rebuild clears the selection
    EXPECT_EQ(view.status[2], "2/2 соединения ");
}

// Field 3 names the first set flag in the order viewAll, viewListening, viewEstablished,
// viewTransient. With all four cleared at the end, field 3 still reads the last text written.
TEST_F(RefreshTest, ViewModeTextFollowsTheFirstSetFlag) {
    const struct {
        uint32_t SettingsRecord::*mode;
        const char* text;
    } cases[] = {
        {&SettingsRecord::viewAll, "Все......."},
        {&SettingsRecord::viewListening, "Листание."},
        {&SettingsRecord::viewEstablished, "Установлено"},
        {&SettingsRecord::viewTransient, "Ждать.."},
    };
    for (const auto& c : cases) {
        settings.viewAll = settings.viewListening = settings.viewEstablished =
            settings.viewTransient = 0;
        settings.*c.mode = 1;
        monitor.UpdateTrayAndStatus();
        EXPECT_EQ(view.status[3], c.text);
    }
    settings.viewTransient = 0;
    monitor.UpdateTrayAndStatus();
    EXPECT_EQ(view.status[3], "Ждать..");
}

// Each case uses a fresh view and monitor so that field 1 and the log start empty. NotLoaded
// writes an empty text with the error icon, and every other outcome uses the info icon. The second
// tick must not post the text again, so the log holds it once.
TEST_F(RefreshTest, FirstCycleReportsHowTheSettingsLoaded) {
    const struct {
        SettingsLoadOutcome outcome;
        std::string text;
    } cases[] = {
        {SettingsLoadOutcome::SizeMismatch, "Старая конфигур-я; Новые значения ПоУмолчан."},
        {SettingsLoadOutcome::ReadFailed, "Дефектная конфигур-я; Значения ПоУмолчанию."},
        {SettingsLoadOutcome::Loaded, "Tarvex 1.6 (Debian GNU/Linux 12 (bookworm), Linux 6.1.0)"},
        {SettingsLoadOutcome::NotFound, "Первым Tarvex сеанс ; Значения ПоУМОЛЧАНИЮ."},
        {SettingsLoadOutcome::NotLoaded, ""},
    };
    for (const auto& c : cases) {
        FakeView fresh;
        ConnectionMonitor m(platform, fresh, settings, cache);
        m.BeginConstruction(c.outcome);
        m.RefreshTick();
        m.EndConstruction();
        EXPECT_EQ(fresh.status[1], c.text);
        EXPECT_EQ(fresh.statusIcon, c.text.empty() ? StatusIconError : StatusIconInfo);

        m.RefreshTick();
        EXPECT_EQ(std::count(fresh.statusLog.begin(), fresh.statusLog.end(), c.text), 1);
    }
}

// ResetRunCounters both zeroes TickCount and lifts the pause in one call.
TEST_F(RefreshTest, ResetRunCountersClearsTicksAndPause) {
    Construct();
    monitor.OnPauseCommand();
    monitor.ResetRunCounters();
    EXPECT_EQ(monitor.TickCount(), 0u);
    EXPECT_FALSE(monitor.Paused());
}

// Timers(0) stops the timer, and Timers(1) restarts it with refreshInterval as read at that call,
// so the new interval is 250 rather than 1500.
TEST_F(RefreshTest, TimerStartsWithTheCurrentIntervalAndStops) {
    settings.refreshInterval = 1500;
    monitor.InitTimers();
    EXPECT_TRUE(view.timerRunning);
    EXPECT_EQ(view.timerInterval, 1500u);

    monitor.Timers(0);
    EXPECT_FALSE(view.timerRunning);
    settings.refreshInterval = 250;
    monitor.Timers(1);
    EXPECT_TRUE(view.timerRunning);
    EXPECT_EQ(view.timerInterval, 250u);
}

// When the view refuses a timer, both InitTimers and Timers(1) throw FatalStop with a caption and
// body naming where it happened. Returning normally counts as a failure.
TEST_F(RefreshTest, RefusedTimerIsFatal) {
    view.refuseTimer = true;
    const struct {
        const char* name;
        std::function<void()> run;
        std::string caption, body;
    } cases[] = {
        {"construction", [this] { monitor.InitTimers(); }, "Ошибка Init_Timers()",
         "Процес \nФайл: Init\nЛиния 235"},
        {"restart", [this] { monitor.Timers(1); }, "Ошибка Timers()",
         "Процес \nФайл: Supplement\nЛиния 416"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.run();
            ADD_FAILURE() << "no fatal stop";
        } catch (const FatalStop& stop) {
            EXPECT_EQ(stop.caption, c.caption);
            EXPECT_EQ(stop.body, c.body);
        }
    }
}

}  // namespace
}  // namespace tarvex::test
