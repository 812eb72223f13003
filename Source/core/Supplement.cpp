// Table sampling through the reader, the change probe's landing, rows and the refresh timer.
#include <chrono>
#include <cstddef>
#include <utility>

#include "core/ConnectionMonitor.h"
#include "core/ExtendedRows.h"
#include "core/HistoryRecorder.h"
#include "core/HostCache.h"
#include "core/KeepPlace.h"
#include "core/Limits.h"
#include "core/LookupEngine.h"
#include "core/Status.h"
#include "core/Texts.h"
#include "core/View.h"

namespace tarvex {

namespace {

// The construction's timer step is reported as the construction's.
constexpr const char* kInitFile = "Init";

}  // namespace

ConnectionMonitor::ConnectionMonitor(Platform& platform, View& view, SettingsRecord& settings,
                                     HostCache& cache)
    : ConnectionMonitor(platform, view, settings, cache, nullptr) {}

ConnectionMonitor::ConnectionMonitor(Platform& platform, View& view, SettingsRecord& settings,
                                     HostCache& cache, ConnectionReader& reader)
    : ConnectionMonitor(platform, view, settings, cache, &reader) {}

ConnectionMonitor::ConnectionMonitor(Platform& platform, View& view, SettingsRecord& settings,
                                     HostCache& cache, ConnectionReader* reader)
    : platform_(platform),
      view_(view),
      settings_(settings),
      cache_(cache),
      ownReader_(reader ? nullptr : std::make_unique<InlineReader>(platform)),
      reader_(reader ? *reader : *ownReader_),
      clock_([] {
          return static_cast<int64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::steady_clock::now().time_since_epoch())
                                          .count());
      }) {}

void ConnectionMonitor::StartRead(InFlight read) {
    ReadRequest request;
    request.kind = read.kind;
    request.lastProbe = lastTcpTableSize_;
    request.probeOnly = read.probeOnly;
    request.rowsMayBeDue = !paused_ && settings_.autoRefresh == 1;
    request.settings = settings_;
    request.cache = cache_;
    // Paused or not, the history follows the machine, once per tick.
    if (history_ && read.kind == ReadRequest::Kind::Tick) request.history = history_->NextHandOff();
    request.extended = extended_;
    request.snapshotOptions = extendedRead_.options;
    if (extended_ && extendedRead_.countersOnScreen) {
        request.snapshotOptions.countersOf = CountersWanted(CounterRows::OnScreen);
    }
    inFlight_ = read;
    reading_ = true;
    reader_.Start(std::move(request),
                  [this](ReadResult result) { OnReadLanded(std::move(result)); });
}

void ConnectionMonitor::RebuildConnectionList() {
    if (stopped_) return;
    if (reading_) {
        rebuildPending_ = true;
        return;
    }
    StartRead({ReadRequest::Kind::Rebuild});
}

void ConnectionMonitor::OnReadLanded(ReadResult result) {
    reading_ = false;
    if (stopped_) return;
    const InFlight read = inFlight_;
    if (read.kind == ReadRequest::Kind::Counters) {
        LandCounters(result);
        StartPendingRead();
        // A tick that gave way to this read is timed from its landing too.
        if (readLanded) readLanded(result.duration);
        return;
    }
    lastReadDuration_ = result.duration;
    if (result.failure) {
        FatalError(view_, platform_, result.failure->step, result.failure->line, __FILE__,
                   result.failure->error);
    }
    TakeDetails(result);
    if (read.kind == ReadRequest::Kind::Tick) {
        if (tickLanding) tickLanding();
        LandTick(result, read);
        if (tickLanded) tickLanded(!paused_ && !read.probeOnly);
    } else if (result.rows) {
        LandRebuild(result, read);
    }
    StartPendingRead();
    if (readLanded) readLanded(result.duration);
}

// A rebuild asked for meanwhile goes first; a counters read waits for it.
void ConnectionMonitor::StartPendingRead() {
    if (reading_) return;
    if (rebuildPending_) {
        const bool showCount = std::exchange(showCountPending_, false);
        rebuildPending_ = false;
        StartRead({ReadRequest::Kind::Rebuild, false, false, showCount});
    } else if (countersPending_) {
        StartCountersRead();
    }
}

void ConnectionMonitor::LandRebuild(ReadResult& result, const InFlight& read) {
    count_ = result.count;
    ShowNewRows(result);
    UpdateTrayAndStatus();
    if (read.showCount) ShowConnectionCount();
}

// One step: the rows, the place the user was reading and the cleared selection.
void ConnectionMonitor::ShowNewRows(ReadResult& result) {
    const int top = KeptTopRow(rows_, view_.TopRow(), *result.rows);
    // The view lets go of the old rows before they are freed.
    const ConnectionList previous = std::exchange(rows_, std::move(*result.rows));
    if (extended_) AttachExtras();
    unnamed_ = std::move(result.unnamed);
    // Addresses the cache copy could not name are asked for in row order. A name that came in
    // while the read ran is not asked for again: the cache holds it now.
    if (lookups_) {
        for (const uint32_t address : unnamed_) {
            if (!cache_.NameOf(address)) lookups_->RequestAutoLookup(address);
        }
        for (const Ipv6Address& address : result.unnamed6) {
            if (!cache_.Ipv6().NameOf(address)) lookups_->RequestAutoLookup(address);
        }
    }
    view_.ShowRows(rows_);
    if (top >= 0) view_.SetTopRow(top);
}

int ConnectionMonitor::GetSelectedIndex() const {
    if (rows_.empty()) return -1;
    return view_.SelectedIndex();
}

const ConnectionRow* ConnectionMonitor::GetIpv6Row(int index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= rows_.size()) return nullptr;
    const ConnectionRow& row = rows_[static_cast<std::size_t>(index)];
    return row.IsIpv6() ? &row : nullptr;
}

bool ConnectionMonitor::RefusedForIpv6(int index) {
    const ConnectionRow* row = GetIpv6Row(index);
    // UDP rows have no remote host: they are left to the IPv4 rules (nothing to do).
    if (!row || row->protocol != kProtocolTcp) return false;
    const std::string address = Ipv6Text(row->side->ends.remoteAddr);
    ShowStatus(view_, 1, StatusIconError, kIpv4OnlyCommand, address.c_str());
    return true;
}

const ConnectionRecord* ConnectionMonitor::GetRowRecord(int index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= rows_.size()) return nullptr;
    const ConnectionRow& row = rows_[static_cast<std::size_t>(index)];
    return row.HasRecord() ? &row.record : nullptr;
}

void ConnectionMonitor::FreeConnectionRecords() {
    rows_.clear();
    extrasByInode_.clear();
    extrasSeen_.clear();
}

void ConnectionMonitor::InitTimers() {
    if (!view_.StartRefreshTimer(settings_.refreshInterval)) {
        FatalError(view_, platform_, "Init_Timers()", fatal_line::kInitTimers, kInitFile, 0);
    }
}

void ConnectionMonitor::Timers(int code) {
    if (code != 1) {
        view_.StopRefreshTimer();
        return;
    }
    if (!view_.StartRefreshTimer(settings_.refreshInterval)) {
        FatalError(view_, platform_, "Timers()", fatal_line::kTimers, __FILE__, 0);
    }
}

}  // namespace tarvex
