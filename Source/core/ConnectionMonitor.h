#pragma once
// The connection list: table sampling, change probe, row building and the refresh cycle.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/ConnectionRows.h"
#include "core/SettingsRecord.h"
#include "platform/Platform.h"

namespace tarvex {

class HostCache;
class LookupEngine;
class View;
namespace history {
class HistoryRecorder;
}

class ConnectionMonitor {
  public:
    // Ticks between two emptyings of `FailedLookups`; the tick count starts again from 0.
    static constexpr uint32_t kFailedLookupsTicks = 120;

    ConnectionMonitor(Platform& platform, View& view, SettingsRecord& settings, HostCache& cache);

    // Where rows ask for the names of remote addresses the cache does not hold, and what
    // the tick empties `FailedLookups` in; none: no lookups.
    void SetLookups(LookupEngine* lookups) { lookups_ = lookups; }
    // Where each tick's tables go while the history records; none: no history.
    void SetHistory(history::HistoryRecorder* history) { history_ = history; }

    // Table sampling and change detection.
    void RebuildConnectionList();
    uint32_t ProbeTcpTableSize();
    uint32_t CountConnections();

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

    // Rows and the records of TCP rows.
    const ConnectionList& Rows() const { return rows_; }
    int GetSelectedIndex() const;
    // nullptr when `index` names no row or a UDP row.
    const ConnectionRecord* GetRowRecord(int index) const;
    void FreeConnectionRecords();

    bool Paused() const { return paused_; }
    uint32_t TickCount() const { return tickCount_; }
    uint32_t LastTcpTableSize() const { return lastTcpTableSize_; }

  private:
    // While held, each table is read from the kernel at most once and that copy is shared by
    // the probe, a rebuild and the counts; the copies go when the outermost hold ends.
    class TableHold {
      public:
        explicit TableHold(ConnectionMonitor& monitor)
            : monitor_(monitor), outermost_(!monitor.holdTables_) {
            monitor_.holdTables_ = true;
        }
        ~TableHold() {
            if (!outermost_) return;
            monitor_.holdTables_ = false;
            monitor_.tcp_.reset();
            monitor_.udp_.reset();
        }
        TableHold(const TableHold&) = delete;
        TableHold& operator=(const TableHold&) = delete;

      private:
        ConnectionMonitor& monitor_;
        const bool outermost_;
    };

    const TcpTable& ReadTcp(const char* failedStep, int line);
    const UdpTable& ReadUdp(const char* failedStep, int line);
    void AddTcpRow(const TcpEntry& entry);
    void AddUdpRow(const UdpEntry& entry);
    // Hands the tick's tables to the history while it records.
    void RecordHistory();

    Platform& platform_;
    View& view_;
    SettingsRecord& settings_;
    HostCache& cache_;
    LookupEngine* lookups_ = nullptr;
    history::HistoryRecorder* history_ = nullptr;
    // Remote addresses of this rebuild's rows without a cached name, in row order.
    std::vector<uint32_t> lookupRequests_;

    ConnectionList rows_;
    bool paused_ = false;
    bool creating_ = false;
    uint32_t tickCount_ = 0;
    uint32_t lastTcpTableSize_ = 0;
    SettingsLoadOutcome outcome_ = SettingsLoadOutcome::NotLoaded;

    // A tick, a rebuild and command 741 each hold the tables; every hold starts fresh.
    bool holdTables_ = false;
    std::optional<TcpTable> tcp_;
    std::optional<UdpTable> udp_;
};

}  // namespace tarvex
