#pragma once
// The connection history's decisions: what a refresh saw, how it folds into the stored
// sighting spans, and how batches that wait for the writer are joined.

#include <array>
#include <compare>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/ConnectionRows.h"
#include "platform/Platform.h"

namespace tarvex {

class HostCache;

namespace history {

// What a connection is across refreshes: its protocol and both ends. The state is not part of
// it, so a connection that changes state stays one row.
struct ConnectionKey {
    int protocol = kProtocolTcp;  // kProtocolTcp or kProtocolUdp
    int family = 4;               // 4 or 6
    // Network byte order; an IPv4 address fills the first four bytes.
    std::array<uint8_t, 16> localAddr{};
    std::array<uint8_t, 16> remoteAddr{};
    uint16_t localPort = 0;  // port numbers, host order
    uint16_t remotePort = 0;

    auto operator<=>(const ConnectionKey&) const = default;
};

// A connection as one refresh, or several in a row, saw it. Times in ms since the epoch.
struct Sighting {
    ConnectionKey key;
    uint32_t state = 0;    // TCP 1..12, 0 for UDP
    std::string hostName;  // of the remote address, empty while unknown
    std::string program;   // the holder, empty while unknown
    bool hasCounters = false;
    uint64_t bytesSent = 0;
    uint64_t bytesReceived = 0;
    int64_t firstSeenMs = 0;
    int64_t lastSeenMs = 0;
    // Which socket of these ends: the kernel's inode of a TCP socket with a remote end. 0 when
    // not known: a socket in TIME_WAIT (or one not yet accepted) has none, a reader may give none,
    // and listeners and UDP sockets are told by their ends alone.
    uint64_t socket = 0;
};

// Whether two sightings on the same ends may be one socket: an unknown identity is taken for the
// socket already there, and a socket in TIME_WAIT never comes back to another state.
bool SameSocket(const Sighting& earlier, const Sighting& later);

// What one or more refreshes saw: one sighting per socket, the sockets that used the same ends
// one after the other in the order they were seen.
class Batch : public std::multimap<ConnectionKey, Sighting> {
  public:
    using multimap::multimap;
    // The latest socket's sighting on `key`'s ends; throws when there is none.
    const Sighting& at(const ConnectionKey& key) const;
};

// A stored row still open: the connection was there at the last refresh written.
struct OpenRow {
    int64_t id = 0;
    uint64_t socket = 0;  // as Sighting::socket
    uint32_t state = 0;   // at the last sight
};
using OpenRows = std::map<ConnectionKey, OpenRow>;

// A stored row: one sighting span of one connection.
struct StoredRow {
    int64_t id = 0;
    Sighting sighting;
    bool open = false;  // the connection was there at the last refresh written
};

// What a batch does to the stored rows.
struct Changes {
    std::vector<Sighting> inserts;  // connections with no open row: a new sighting span
    struct Update {
        int64_t id = 0;
        Sighting sighting;  // last seen, state, counters; names only when known
    };
    std::vector<Update> updates;
    std::vector<int64_t> closes;  // open rows the batch no longer sees
    // Sockets the batch saw begin and end: a later socket on the same ends came after them.
    std::vector<Sighting> ended;
};

// Takes what reads saw; callable from any thread and never blocks on the disk (a writer that is
// behind joins what waits).
class HistorySink {
  public:
    virtual ~HistorySink() = default;
    virtual void Submit(Batch batch) = 0;
};

// Adds `sighting` to `batch`; the same socket already there keeps its first sighting's time and
// takes the newer values, a known name never giving way to an unknown one. Another socket on the
// same ends comes after it.
void AddSighting(Batch& batch, Sighting sighting);
// `newer` folded into `older`, as if both refreshes had been one: nothing either saw is lost,
// each connection keeps its earliest first and latest last sighting.
void Coalesce(Batch& older, const Batch& newer);
// How the batch changes the rows that are open now.
Changes MergeBatch(const Batch& batch, const OpenRows& open);

// The connections of one read at `nowMs`: every TCP entry, every UDP socket when `udp` is given,
// the remote host's name when the cache holds it.
Batch ObservationsOf(const TcpTable& tcp, const UdpTable* udp, const HostCache& cache,
                     int64_t nowMs);

// Folds in what the extended view's read saw of every socket: IPv6 sockets as connections of
// their own (with the remote host's name when the cache holds it), and for each its holder's
// program (`programs`: pid -> name) and, for TCP, its counters at this sight. A UDP socket is keyed
// by its local end alone, as the table lists it.
void AddSocketDetails(Batch& batch, const std::vector<SocketDetail>& details,
                      const std::unordered_map<int, std::string>& programs, const HostCache& cache,
                      int64_t nowMs);

// The identities of the TCP sockets among `details` (IPv4 only) given to the sightings of their
// ends, for a read that saw the tables without the extended view.
void AddSocketIds(Batch& batch, const std::vector<SocketDetail>& details);

// The key of an IPv4 entry: addresses in network byte order, ports in the tables' form.
ConnectionKey Ipv4Key(int protocol, uint32_t localAddr, uint32_t localPort, uint32_t remoteAddr,
                      uint32_t remotePort);

}  // namespace history
}  // namespace tarvex
