// What the history records while the extended view is on, against the running kernel in a
// network namespace of the test's own: IPv6 connections, the program holding each socket and the
// bytes it had sent and received at its last sight, down to the stored row.
#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "KernelReadFixture.h"
#include "gui/workers/HistoryWriter.h"
#include "platform/LoopbackSockets.h"

namespace tarvex::test {
namespace {

using namespace std::chrono_literals;

uint16_t HostPort(const UniqueFd& fd) { return ntohs(static_cast<uint16_t>(LocalPort(fd))); }

std::string OwnProgram() {
    std::string name;
    std::getline(std::ifstream("/proc/self/comm"), name);
    return name;
}

// Sends `bytes` from `from` and reads them all at `to`.
void Exchange(const UniqueFd& from, const UniqueFd& to, std::size_t bytes) {
    std::thread reader([&to, bytes] {
        std::vector<char> buffer(65536);
        std::size_t got = 0;
        while (got < bytes) {
            const ssize_t n = ::read(to.Get(), buffer.data(), buffer.size());
            if (n <= 0) return;
            got += static_cast<std::size_t>(n);
        }
    });
    const std::vector<char> data(bytes, 'x');
    std::size_t sent = 0;
    while (sent < bytes) {
        const ssize_t n = ::write(from.Get(), data.data() + sent, bytes - sent);
        if (n <= 0) break;
        sent += static_cast<std::size_t>(n);
    }
    reader.join();
}

class HistoryOfTheExtendedView : public KernelReadFixture {
  protected:
    void SetUp() override {
        KernelReadFixture::SetUp();
        request.extended = true;
    }

    // Reads until `done` holds for the sighting of `key` (the kernel's counters follow the
    // acknowledgements, and a loaded machine is slow); that sighting.
    std::optional<history::Sighting> ReadUntil(
        const history::ConnectionKey& key, int64_t atMs,
        const std::function<bool(const history::Sighting&)>& done) {
        std::optional<history::Sighting> seen;
        for (int i = 0; i < 200; ++i) {
            const history::Batch batch = Read(atMs);
            const auto it = batch.find(key);
            seen.reset();
            if (it != batch.end()) seen = it->second;
            if (seen && done(*seen)) break;
            std::this_thread::sleep_for(50ms);
        }
        return seen;
    }
};

history::ConnectionKey Ipv6Key(const UniqueFd& local, const UniqueFd& remote) {
    history::ConnectionKey key;
    key.protocol = kProtocolTcp;
    key.family = 6;
    ::inet_pton(AF_INET6, "::1", key.localAddr.data());
    key.remoteAddr = key.localAddr;
    key.localPort = HostPort(local);
    key.remotePort = HostPort(remote);
    return key;
}

TEST_F(HistoryOfTheExtendedView, Ipv6ConnectionsWithTheirProgramAndBytesReachTheFile) {
    const UniqueFd listener = Listener(AF_INET6, "::1");
    const UniqueFd client = ConnectTo(AF_INET6, "::1", LocalPort(listener));
    const UniqueFd server = Accept(listener);
    const UniqueFd udp6 = Bound(AF_INET6, SOCK_DGRAM, "::1");
    const UniqueFd listener4 = Listener(AF_INET, "127.0.0.1");
    const UniqueFd client4 = ConnectTo(AF_INET, "127.0.0.1", LocalPort(listener4));
    const UniqueFd server4 = Accept(listener4);
    const history::ConnectionKey key = Ipv6Key(client, server);
    const history::ConnectionKey key4 =
        history::Ipv4Key(kProtocolTcp, ::htonl(INADDR_LOOPBACK), LocalPort(client4),
                         ::htonl(INADDR_LOOPBACK), LocalPort(listener4));

    // The remote end's name from the cache's IPv6 table.
    request.cache.Ipv6().Add(key.remoteAddr, "loopback6.test");
    const std::string* remoteName = request.cache.Ipv6().NameOf(key.remoteAddr);
    ASSERT_NE(remoteName, nullptr);

    constexpr uint64_t kFirst = 100'000;
    Exchange(client, server, kFirst);
    Exchange(client4, server4, kFirst);
    const auto first = ReadUntil(key, now, [](const history::Sighting& s) {
        return s.hasCounters && s.bytesSent >= kFirst;
    });
    ASSERT_TRUE(first);
    EXPECT_EQ(first->state, 5u);
    EXPECT_EQ(first->program, OwnProgram());
    EXPECT_EQ(first->hostName, *remoteName);

    // The same read's batch: the IPv4 connection once, with its holder and counters; the UDP
    // socket keyed by its local end; the listener with no remote end.
    const history::Batch batch = Read(now);
    const auto v4 = batch.find(key4);
    ASSERT_NE(v4, batch.end());
    EXPECT_EQ(v4->second.program, OwnProgram());
    EXPECT_TRUE(v4->second.hasCounters);
    std::size_t sameIpv4Ends = 0;
    for (const auto& [k, s] : batch) {
        if (k.family == 4 && k.localPort == key4.localPort && k.remotePort == key4.remotePort) {
            ++sameIpv4Ends;
        }
    }
    EXPECT_EQ(sameIpv4Ends, 1u) << "the table's entry and the socket's details are one sighting";
    history::ConnectionKey udpKey;
    udpKey.protocol = kProtocolUdp;
    udpKey.family = 6;
    ::inet_pton(AF_INET6, "::1", udpKey.localAddr.data());
    udpKey.localPort = HostPort(udp6);
    EXPECT_TRUE(batch.contains(udpKey));

    // A paused tick reads no details for the list, but the history still gets them.
    request.probeOnly = true;
    request.rowsMayBeDue = false;
    EXPECT_TRUE(Read(now).contains(key)) << "paused";
    request.probeOnly = false;
    request.rowsMayBeDue = true;

    // Without the extended view the history keeps to the IPv4 tables.
    request.extended = false;
    const history::Batch plain = Read(now);
    EXPECT_FALSE(plain.contains(key));
    ASSERT_TRUE(plain.contains(key4));
    EXPECT_TRUE(plain.at(key4).program.empty());
    request.extended = true;

    // More bytes later: the stored row holds the counters of the last sight.
    Exchange(client, server, kFirst);
    const auto second = ReadUntil(key, now + 1000, [](const history::Sighting& s) {
        return s.hasCounters && s.bytesSent >= 2 * kFirst;
    });
    ASSERT_TRUE(second);
    {
        HistoryWriter writer(Path(), history::PolicyOf({}), [this] { return now; });
        writer.Start();
        writer.Submit(BatchOf({*first}));
        writer.Submit(BatchOf({*second}));
        writer.WaitIdle();
    }
    std::vector<history::StoredRow> stored;
    for (const history::StoredRow& row : AllRows(Path())) {
        if (row.sighting.key == key) stored.push_back(row);
    }
    ASSERT_EQ(stored.size(), 1u);
    const history::Sighting& row = stored.front().sighting;
    EXPECT_EQ(row.program, OwnProgram());
    EXPECT_EQ(row.hostName, *remoteName);
    EXPECT_TRUE(row.hasCounters);
    EXPECT_EQ(row.bytesSent, second->bytesSent);
    EXPECT_EQ(row.bytesReceived, second->bytesReceived);
    EXPECT_EQ(row.firstSeenMs, now);
    EXPECT_EQ(row.lastSeenMs, now + 1000);
}

}  // namespace
}  // namespace tarvex::test
