#pragma once
// The connection list: table sampling, change probe, row building and the refresh cycle.
//
// The tables are read and the rows built by a ConnectionReader, off the UI thread in the
// program; a tick or a rebuild asks for a read and acts when its result lands. At most one read
// is in flight: a tick that comes meanwhile is skipped, a rebuild waits for it and follows.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/CloseRoute.h"
#include "core/ConnectionRead.h"
#include "core/ConnectionRows.h"
#include "core/ExtendedRows.h"
#include "core/SettingsRecord.h"
#include "platform/Platform.h"
#include "platform/SocketTuple.h"

namespace tarvex {

class HostCache;
class LookupEngine;
class View;
namespace history {
class HistoryRecorder;
}

// Closing a connection with rights the program lacks: `start` hands the row to pkexec and the
// helper without waiting; their end comes back through OnPrivilegedCloseDone.
struct PrivilegedClose {
    std::function<CloseHelperAvailability()> availability;
    std::function<void(const SocketTuple& connection)> start;
};

class ConnectionMonitor {
  public:
    // Ticks between two emptyings of `FailedLookups`; the tick count starts again from 0.
    static constexpr uint32_t kFailedLookupsTicks = 120;

    // Reads on the calling thread, each finished before the call returns.
    ConnectionMonitor(Platform& platform, View& view, SettingsRecord& settings, HostCache& cache);
    // Reads through `reader`, which must outlive the monitor's last read.
    ConnectionMonitor(Platform& platform, View& view, SettingsRecord& settings, HostCache& cache,
                      ConnectionReader& reader);

    // Where landed rows ask for the names of remote addresses the cache copy did not hold, and
    // what the tick empties `FailedLookups` in; none: no lookups.
    void SetLookups(LookupEngine* lookups) { lookups_ = lookups; }
    // What each tick's read sees goes to the history while it records; none: no history.
    void SetHistory(history::HistoryRecorder* history) { history_ = history; }

    // The extended view: IPv6 rows and the columns after the fourth. Off, nothing of it is read
    // or shown. `read` says which details the reads ask for. The caller rebuilds the list.
    void SetExtended(bool on, ExtendedRead read = {});
    bool Extended() const { return extended_; }
    const ExtendedRead& ExtendedReadPlan() const { return extendedRead_; }
    // Reads the TCP counters of the rows on screen, or of every listed row, between ticks (the
    // list scrolled, or the export needs them all), after any read in flight; `done` runs
    // when they are in the rows, or at once while the extended view is off.
    enum class CounterRows { OnScreen, Listed };
    void ReadCounters(CounterRows rows, std::function<void()> done = {});
    // Milliseconds on a steady clock, for how long rows have been listed; tests set their own.
    void SetClock(std::function<int64_t()> clock) { clock_ = std::move(clock); }
    int64_t NowMs() const { return clock_(); }

    // Asks for a read of both tables; the list shows its rows when it lands.
    void RebuildConnectionList();
    // The number of table entries the last read counted (UDP only while showUdp is 1).
    uint32_t CountConnections() const { return count_; }

    // Refresh timer: Init_Timers at construction, Timers(1) start again, Timers(other) stop.
    void InitTimers();
    void Timers(int code);

    // Refresh cycle.
    void RefreshTick();
    void UpdateTrayAndStatus();
    void ShowConnectionCount();

    // Commands 741, 756, 755.
    void OnRefreshCommand();
    void OnPauseCommand();
    void OnResumeCommand();

    // View modes and filters (ViewModes.cpp): commands 40024, 40019, 40020, 40021, 40006, 40008.
    void OnViewModeCommand(int command);
    // Check marks of the four view-mode items from the flags, then a rebuild.
    void UpdateViewMenu();
    void OnWatchHostCommand();
    void OnFiltersOffCommand();

    // Connection actions (ConnectionActions.cpp): commands 40009 and 1212.
    void OnCloseCommand();
    // Without it (the default) a refused close is shown as refused.
    void SetPrivilegedClose(PrivilegedClose privileged) { privileged_ = std::move(privileged); }
    // The helper's run for a close has ended: its message, then a rebuild.
    void OnPrivilegedCloseDone(const HelperExit& exit);
    void OnCopyCommand();
    // Host part of the first selected row's remote text; nullopt for no row, a "*" row, or a
    // text without ":" (which shows a message).
    std::optional<std::string> GetSelectedHostText();

    // Snapshot export (Snapshot.cpp): command 40001. False when the dialog was cancelled.
    bool SaveSnapshot();
    // Probes (Probes.cpp): commands 1207 and 40004 show their start message and give the
    // selected row's remote address to probe; nullopt (and nothing shown) without a TCP row.
    std::optional<uint32_t> OnPingCommand();
    std::optional<uint32_t> OnWebQueryCommand();

    // Construction: Creating is set while the main window builds itself; the first
    // RefreshTick runs inside it and reports `outcome`.
    void BeginConstruction(SettingsLoadOutcome outcome);
    void EndConstruction();
    // Clears the tick count and the pause state.
    void ResetRunCounters();
    // The run is over: no read is asked for any more and a read still in flight is dropped
    // when it lands.
    void StopReading() { stopped_ = true; }

    // Rows and the records of TCP rows.
    const ConnectionList& Rows() const { return rows_; }
    int GetSelectedIndex() const;
    // The row at `index` when it is an IPv6 row; nullptr otherwise.
    const ConnectionRow* GetIpv6Row(int index) const;
    // Commands that need an IPv4 host say so for an IPv6 row (true: refused).
    bool RefusedForIpv6(int index);
    // nullptr when `index` names no row or a UDP row.
    const ConnectionRecord* GetRowRecord(int index) const;
    void FreeConnectionRecords();

    bool Paused() const { return paused_; }
    uint32_t TickCount() const { return tickCount_; }
    uint32_t LastTcpTableSize() const { return lastTcpTableSize_; }
    bool ReadInFlight() const { return reading_; }
    // Ticks that came while a read was in flight.
    uint32_t SkippedTicks() const { return skippedTicks_; }
    // What the last landed read cost on its thread.
    std::chrono::microseconds LastReadDuration() const { return lastReadDuration_; }
    // Called after each read has landed, counters reads included, with what it cost on its
    // thread (the refresh timer is paced by it).
    std::function<void(std::chrono::microseconds)> readLanded;
    // Called around the landing of each tick's read; `counted`: the tick was not paused.
    std::function<void()> tickLanding;
    std::function<void(bool counted)> tickLanded;

    // Remote addresses the last rows could not name from the cache.
    const std::vector<uint32_t>& UnnamedAddresses() const { return unnamed_; }

  private:
    void CloseIpv6Connection(const ConnectionRow& row);
    // `reader` null: reads run inline on a reader of the monitor's own.
    ConnectionMonitor(Platform& platform, View& view, SettingsRecord& settings, HostCache& cache,
                      ConnectionReader* reader);

    // What the UI thread remembers of the read in flight.
    struct InFlight {
        ReadRequest::Kind kind = ReadRequest::Kind::Tick;
        bool first = false;      // the first cycle, run during the construction
        bool probeOnly = false;  // a paused tick
        bool showCount = false;  // command 741: the counts follow the rows
    };

    void StartRead(InFlight read);
    void StartCountersRead();
    void StartPendingRead();
    void LandCounters(const ReadResult& result);
    void OnReadLanded(ReadResult result);
    void LandTick(ReadResult& result, const InFlight& read);
    void LandRebuild(ReadResult& result, const InFlight& read);
    void ShowNewRows(ReadResult& result);
    // Extended view (ExtendedMonitor.cpp): a landed read's details, attached to the rows.
    void TakeDetails(ReadResult& result);
    void AttachExtras();
    void RefreshExtendedValues();
    std::vector<SocketTuple> CountersWanted(CounterRows rows) const;
    uint32_t Ipv6Count(bool withUdp) const;

    Platform& platform_;
    View& view_;
    SettingsRecord& settings_;
    HostCache& cache_;
    std::unique_ptr<ConnectionReader> ownReader_;
    ConnectionReader& reader_;
    LookupEngine* lookups_ = nullptr;
    history::HistoryRecorder* history_ = nullptr;
    PrivilegedClose privileged_;

    ConnectionList rows_;
    std::vector<uint32_t> unnamed_;
    bool paused_ = false;
    bool creating_ = false;
    uint32_t tickCount_ = 0;
    uint32_t lastTcpTableSize_ = 0;
    uint32_t count_ = 0;
    SettingsLoadOutcome outcome_ = SettingsLoadOutcome::NotLoaded;

    bool reading_ = false;
    bool stopped_ = false;
    InFlight inFlight_;
    // A rebuild asked for while a read was in flight; it starts when that one lands.
    bool rebuildPending_ = false;
    bool showCountPending_ = false;
    uint32_t skippedTicks_ = 0;
    std::chrono::microseconds lastReadDuration_{0};

    bool extended_ = false;
    ExtendedRead extendedRead_;
    // A counters read asked for while another read was in flight, and what waits for it.
    std::optional<CounterRows> countersPending_;
    std::vector<std::function<void()>> countersDone_;
    // The details of the last extended read and the names of their holders.
    std::vector<SocketDetail> details_;
    std::unordered_map<int, std::string> programs_;
    // Since when each listed row (by identity) has been listed.
    std::unordered_map<std::string, int64_t> listedSince_;
    // The extras of the rows shown, by socket inode, for the ticks between rebuilds.
    std::unordered_map<uint64_t, RowExtras*> extrasByInode_;
    // What the extras last took from each socket, in the order of that read, and the holders'
    // names then: a tick touches only the rows of sockets that changed. Most are idle, and
    // each row's extras live in an allocation of their own, a cache miss apiece.
    std::vector<ExtrasSource> extrasSeen_;
    std::unordered_map<int, std::string> programsSeen_;
    std::function<int64_t()> clock_;
};

}  // namespace tarvex
