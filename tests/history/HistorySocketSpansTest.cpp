// A span is one socket: connections that reuse the same four ends one after the other are
// spans of their own, while one socket going from ESTABLISHED to TIME_WAIT (where the kernel no
// longer gives it an inode) stays one span. Against the running kernel, in a network namespace
// of the test's own, through the reads the window makes.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QFile>
#include <chrono>
#include <thread>

#include "KernelReadFixture.h"
#include "platform/LoopbackSockets.h"
#include "platform/history/HistoryKeeper.h"

namespace tarvex::test {
namespace {

using namespace std::chrono_literals;

constexpr uint16_t kClientPort = 47001;

// A client bound on purpose to 127.0.0.1:kClientPort, connected to `serverPort` (network
// order); retried while the kernel still holds the ends (bounded).
UniqueFd ReusedClient(uint32_t serverPort) {
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (true) {
        UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
        const int on = 1;
        ::setsockopt(fd.Get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_port = htons(kClientPort);
        local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        sockaddr_in remote = local;
        remote.sin_port = static_cast<uint16_t>(serverPort);
        if (::bind(fd.Get(), reinterpret_cast<sockaddr*>(&local), sizeof local) == 0 &&
            ::connect(fd.Get(), reinterpret_cast<sockaddr*>(&remote), sizeof remote) == 0) {
            return fd;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            ADD_FAILURE() << "the ends stayed taken: " << errno;
            return fd;
        }
        std::this_thread::sleep_for(100ms);
    }
}

// Closes with a reset: no TIME_WAIT is left on either end.
void Abort(UniqueFd& fd) {
    const linger now{1, 0};
    ::setsockopt(fd.Get(), SOL_SOCKET, SO_LINGER, &now, sizeof now);
    fd = UniqueFd();
}

class HistorySocketSpans : public KernelReadFixture {
  protected:
    void SetUp() override {
        KernelReadFixture::SetUp();
        if (IsSkipped()) return;
        listener = Listener(AF_INET, "127.0.0.1");
        clientKey = history::Ipv4Key(kProtocolTcp, htonl(INADDR_LOOPBACK), htons(kClientPort),
                                     htonl(INADDR_LOOPBACK), LocalPort(listener));
    }

    // The stored spans of the client's ends, oldest first.
    std::vector<history::StoredRow> ClientSpans() {
        std::vector<history::StoredRow> spans;
        for (const history::StoredRow& row : AllRows(Path())) {
            if (row.sighting.key == clientKey) spans.insert(spans.begin(), row);
        }
        return spans;
    }

    UniqueFd listener;
    history::ConnectionKey clientKey;
};

// Three sockets one after the other on the same ends, each seen twice, with no read between one
// and the next (as with 50 ms between them and a read each second): three spans, each with its
// own first and last sight, whether each read is written alone or the writer joins them all.
TEST_F(HistorySocketSpans, ASocketReusingTheSameEndsIsASpanOfItsOwn) {
    for (const bool extended : {false, true}) {
        for (const bool joined : {false, true}) {
            SCOPED_TRACE(std::string(extended ? "extended view" : "plain view") +
                         (joined ? ", reads joined" : ", each read written"));
            request.extended = extended;
            std::vector<history::Batch> reads;
            for (int i = 0; i < 3; ++i) {
                UniqueFd client = ReusedClient(LocalPort(listener));
                UniqueFd server = Accept(listener);
                ASSERT_TRUE(server.Valid());
                reads.push_back(Read(now + i * 10'000));
                reads.push_back(Read(now + i * 10'000 + 1000));
                ASSERT_EQ(reads.back().count(clientKey), 1u);
                Abort(client);
                Abort(server);
            }
            {
                history::HistoryKeeper keeper(Path(), history::PolicyOf({}),
                                              [this] { return now; });
                ASSERT_TRUE(keeper.Start());
                if (joined) {
                    history::Batch all;
                    for (const history::Batch& b : reads) history::Coalesce(all, b);
                    ASSERT_TRUE(keeper.Write(all));
                } else {
                    for (const history::Batch& b : reads) ASSERT_TRUE(keeper.Write(b));
                }
                ASSERT_TRUE(keeper.Write({}));
            }
            const std::vector<history::StoredRow> spans = ClientSpans();
            ASSERT_EQ(spans.size(), 3u);
            for (int i = 0; i < 3; ++i) {
                EXPECT_EQ(spans[i].sighting.firstSeenMs, now + i * 10'000) << i;
                EXPECT_EQ(spans[i].sighting.lastSeenMs, now + i * 10'000 + 1000) << i;
                EXPECT_FALSE(spans[i].open) << i;
            }
            now += 100'000;
            ASSERT_TRUE(QFile::remove(Path()));
        }
    }
}

// One socket ESTABLISHED, then TIME_WAIT (inode 0 there): one span. A new socket that takes the
// ends over from the TIME_WAIT one: a span of its own.
TEST_F(HistorySocketSpans, TimeWaitStaysTheSameSpanAndANewSocketAfterItDoesNot) {
    for (const bool extended : {false, true}) {
        SCOPED_TRACE(extended ? "extended view" : "plain view");
        request.extended = extended;
        auto keeper = std::make_unique<history::HistoryKeeper>(Path(), history::PolicyOf({}),
                                                               [this] { return now; });
        ASSERT_TRUE(keeper->Start());
        {
            UniqueFd client = ReusedClient(LocalPort(listener));
            UniqueFd server = Accept(listener);
            ASSERT_TRUE(keeper->Write(Read(now)));
            // The client closes first: its end waits in TIME_WAIT.
            client = UniqueFd();
            char byte = 0;
            ASSERT_EQ(::read(server.Get(), &byte, 1), 0);
        }
        history::Batch waiting;
        for (int i = 0; i < 100; ++i) {
            waiting = Read(now + 1000);
            const auto it = waiting.find(clientKey);
            if (it != waiting.end() && it->second.state == 11) break;
            std::this_thread::sleep_for(20ms);
        }
        ASSERT_EQ(waiting.count(clientKey), 1u);
        ASSERT_EQ(waiting.find(clientKey)->second.state, 11u) << "TIME_WAIT";
        ASSERT_TRUE(keeper->Write(waiting));
        ASSERT_TRUE(keeper->Write(Read(now + 2000)));

        // The ends taken over by a new socket while the old one waits.
        UniqueFd client = ReusedClient(LocalPort(listener));
        UniqueFd server = Accept(listener);
        ASSERT_TRUE(keeper->Write(Read(now + 30'000)));
        Abort(client);
        Abort(server);
        ASSERT_TRUE(keeper->Write({}));
        keeper.reset();

        const std::vector<history::StoredRow> spans = ClientSpans();
        ASSERT_EQ(spans.size(), 2u);
        EXPECT_EQ(spans[0].sighting.firstSeenMs, now);
        EXPECT_EQ(spans[0].sighting.lastSeenMs, now + 2000);
        EXPECT_EQ(spans[0].sighting.state, 11u);
        EXPECT_EQ(spans[1].sighting.firstSeenMs, now + 30'000);
        EXPECT_EQ(spans[1].sighting.state, 5u);
        now += 100'000;
        ASSERT_TRUE(QFile::remove(Path()));
    }
}

}  // namespace
}  // namespace tarvex::test
