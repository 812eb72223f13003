#pragma once
// One read of the connection tables and, when due, the rows made from them. Plain values in,
// plain values out: it runs on the reader thread and touches nothing the UI thread owns.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/ConnectionRows.h"
#include "core/HistoryRecorder.h"
#include "core/HostCache.h"
#include "core/SettingsRecord.h"
#include "platform/Platform.h"

namespace tarvex {

struct ReadRequest {
    enum class Kind {
        Tick,      // probe and counts; rows only when the probe moved and they may be shown
        Rebuild,   // both tables and all rows
        Counters,  // the TCP counters of snapshotOptions.countersOf, into `details`
    };
    Kind kind = Kind::Tick;
    // Tick: the probe value the rows are measured against; whether the tick only probes
    // (paused); whether a change would be acted on (not paused, automatic refresh on), as
    // things stood when the tick came.
    uint32_t lastProbe = 0;
    bool probeOnly = false;
    bool rowsMayBeDue = false;
    // Copies of what the row builders read: the options and filters, and the host cache.
    SettingsRecord settings{};
    HostCache cache;
    // While the history records: every TCP entry and UDP socket this read sees goes to it
    // straight from the reading thread, never through the UI thread.
    std::optional<history::HistoryHandOff> history;
    // The extended view: one read gives both tables and every socket's details, and the rows
    // take IPv6 sockets too.
    bool extended = false;
    SnapshotOptions snapshotOptions;
};

// A table that could not be read: the failed step's text and line for the fatal report.
struct ReadFailure {
    const char* step = "";
    int line = 0;
    int error = 0;
};

struct ReadResult {
    ReadRequest::Kind kind = ReadRequest::Kind::Tick;
    uint32_t probe = 0;  // the TCP table's size value
    uint32_t count = 0;  // TCP entries, plus UDP entries while showUdp is 1
    // Built for a rebuild, and for a tick whose probe moved while rows could be due.
    std::optional<ConnectionList> rows;
    // Remote addresses of listed TCP entries that the cache copy could not name, in row
    // order; the UI thread decides which lookups to start.
    std::vector<uint32_t> unnamed;
    std::vector<Ipv6Address> unnamed6;  // the same for IPv6 rows
    std::optional<ReadFailure> failure;
    std::chrono::microseconds duration{0};  // what the read cost, for pacing the next one
    // An extended read's sockets of both families and the names of their holders; the UI
    // thread attaches them to its rows.
    bool extended = false;
    std::vector<SocketDetail> details;
    std::unordered_map<int, std::string> processNames;
};

// Reads the tables the request needs and builds its rows. Never shows anything: a table
// that cannot be read comes back as `failure`.
ReadResult ReadConnections(Platform& platform, const ReadRequest& request);

// Appends the row of one entry when the filters and the view mode keep it.
void AddTcpRow(const SettingsRecord& settings, const HostCache& cache, const TcpEntry& entry,
               ConnectionList& rows, std::vector<uint32_t>& unnamed);
void AddUdpRow(const SettingsRecord& settings, const HostCache& cache, const UdpEntry& entry,
               ConnectionList& rows);
// Appends the rows of the IPv6 TCP (or UDP) sockets among `details` that the filters and the
// view mode keep, in the order of the IPv4 rows.
// IPv6 remote addresses the cache could not name go to `unnamed`.
void AddIpv6Rows(const SettingsRecord& settings, const HostCache& cache,
                 const std::vector<SocketDetail>& details, bool tcp, ConnectionList& rows,
                 std::vector<Ipv6Address>& unnamed);

// Where reads run. The monitor asks for one read at a time; `landed` runs on the asking
// thread once the read is done, with its result handed over whole.
class ConnectionReader {
  public:
    using Landed = std::function<void(ReadResult)>;
    virtual ~ConnectionReader() = default;
    virtual void Start(ReadRequest request, Landed landed) = 0;
};

// Runs the read at once on the asking thread: tests and the benchmark's inline figures.
class InlineReader : public ConnectionReader {
  public:
    explicit InlineReader(Platform& platform) : platform_(platform) {}
    void Start(ReadRequest request, Landed landed) override {
        landed(ReadConnections(platform_, request));
    }

  private:
    Platform& platform_;
};

}  // namespace tarvex
