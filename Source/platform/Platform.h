#pragma once
// What the machine gives: the stand-in for the services the program asks of its system.
// Speaks the program's own language: TCP states 1-12, addresses and ports in network byte order.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tarvex {

struct TcpEntry {
    uint32_t state;       // 1..12
    uint32_t localAddr;   // network byte order; 0 = any
    uint32_t localPort;   // network byte order in the low 16 bits
    uint32_t remoteAddr;  // network byte order; 0 for a listener
    uint32_t remotePort;  // as localPort
};

inline constexpr uint32_t kTcpStateDeleteTcb = 12;

struct UdpEntry {
    uint32_t localAddr;
    uint32_t localPort;
};

enum class TableStatus {
    Ok,       // entries hold the table, sorted
    NoTable,  // the system gave no table: treated as empty, no message
    Failed,   // the table could not be read at all; `error` holds errno
};

template <class Entry>
struct Table {
    TableStatus status = TableStatus::NoTable;
    std::vector<Entry> entries;
    int error = 0;

    // The byte size the table would have as a count followed by 20-byte (TCP) or
    // 8-byte (UDP) entries; only its change from one read to the next matters.
    uint32_t SizeValue() const {
        if (status != TableStatus::Ok) return 0;
        return static_cast<uint32_t>(4 + sizeof(Entry) * entries.size());
    }
};

// How a write to the settings store went: 0, or the errno that stopped it.
struct StoreResult {
    int error = 0;
    explicit operator bool() const { return error == 0; }
};

using TcpTable = Table<TcpEntry>;
using UdpTable = Table<UdpEntry>;

// A reverse lookup's error codes, numbered as the Winsock names the program reports them by.
namespace lookup_error {
inline constexpr int kHostNotFound = 11001;  // no name for the address
inline constexpr int kTryAgain = 11002;      // temporary failure, SERVERFAIL
inline constexpr int kNoRecovery = 11003;    // permanent failure: FORMERR, REFUSED, NOTIMP
inline constexpr int kNoData = 11004;        // valid name, no record of the type asked
inline constexpr int kFault = 10014;         // the address given cannot be used
inline constexpr int kNetworkDown = 10050;
inline constexpr int kNoBuffers = 10055;
}  // namespace lookup_error

// What a reverse lookup found: error 0 with the resolver's official name and the address
// asked about, or one of the codes above (any other value is an error the program does not
// know).
struct ReverseLookupAnswer {
    int error = 0;
    std::string name;
    uint32_t address = 0;  // network byte order
};

// Blocks until the system's resolver answers; safe on any thread, and it owns whatever it
// needs, so it may outlive the platform that gave it.
using ReverseLookupFunction = std::function<ReverseLookupAnswer(uint32_t address)>;

class Platform {
  public:
    virtual ~Platform() = default;

    // Connection tables, sorted by local address, local port, remote address, remote port
    // (addresses and ports compared as numbers in host order).
    virtual TcpTable ReadTcpTable() = 0;
    virtual UdpTable ReadUdpTable() = 0;

    // Changes a TCP entry; the one change there is, state 12 (delete TCB), ends the connection
    // of exactly that local and remote address and port. 0, or the errno of the refusal.
    virtual int SetTcpEntry(const TcpEntry& row) = 0;

    // The per-user store of the settings record (key Software\Quillon\Tarvex, value "нАСТРОЙК").
    // nullopt: no stored value, or the store cannot be reached.
    virtual std::optional<std::size_t> SettingsValueSize() = 0;
    // Reads at most out.size() bytes; false when the read fails.
    virtual bool ReadSettingsValue(std::span<std::byte> out) = 0;
    // Replaces the stored value atomically; on failure the old value stays.
    virtual StoreResult WriteSettingsValue(std::span<const std::byte> data) = 0;
    // Where the value is kept, as the user would look for it (for messages).
    virtual std::string SettingsPlace() = 0;

    // One line describing the running system, never empty.
    virtual std::string SystemDescription() = 0;

    // The system's text for an error code (errno), empty when it has none.
    virtual std::string ErrorText(int error) = 0;

    // The reverse lookup that background workers run.
    virtual ReverseLookupFunction ReverseLookup() = 0;
};

}  // namespace tarvex
