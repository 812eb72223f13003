// Ping and web query as the program decides them: targets, messages, the banner in the cache.
#include "MonitorFixture.h"
#include "core/Probes.h"
#include "core/ServerBanner.h"

namespace tarvex::test {
namespace {

// The nearest starting value among 64, 128 and 255 at or above the ttl is taken, and the hop count
// is that value minus ttl plus 1. For example, 63 gives 64-63+1 = 2, 129 gives 255-129+1 = 127,
// and 0 gives 65.
TEST(HopCount, CountsFromTheNearestUsualInitialTtlTheHostBeingOneHop) {
    const struct {
        uint32_t ttl;
        uint32_t hops;
    } cases[] = {{64, 1},  {63, 2},    {62, 3},  {1, 64},  {65, 64}, {128, 1},
                 {126, 3}, {129, 127}, {255, 1}, {253, 3}, {0, 65}};
    for (const auto& c : cases) EXPECT_EQ(HopCount(c.ttl), c.hops) << "ttl " << c.ttl;
}

// The hop count comes from HopCount, so ttl 127 is measured from 128 and gives 2 hops. The word
// takes a plural ending only above one hop.
TEST(ShowPingResult, SaysRoundTripAndHopsWithTheEndingAboveOneHop) {
    const struct {
        uint32_t rtt;
        uint32_t ttl;
        const char* text;
    } cases[] = {
        {0, 64, "Ping :: 10.1.2.3 :: Response time 0 ms (1 hop)"},
        {17, 62, "Ping :: 10.1.2.3 :: Response time 17 ms (3 hops)"},
        {5, 127, "Ping :: 10.1.2.3 :: Response time 5 ms (2 hops)"},
    };
    for (const auto& c : cases) {
        FakeView view;
        PingMeasurement measurement;
        measurement.ok = true;
        measurement.rttMs = c.rtt;
        measurement.replyTtl = c.ttl;
        ShowPingResult(view, Addr("10.1.2.3"), measurement);
        EXPECT_EQ(view.status[1], c.text);
        EXPECT_EQ(view.statusIcon, StatusIconResult);
    }
}

// The error code never reaches the text. Codes 0, EPERM and EHOSTUNREACH all give the same message
// and the error icon.
TEST(ShowPingResult, AnyFailureGivesTheOneFailureMessage) {
    for (int error : {0, EPERM, EHOSTUNREACH}) {
        FakeView view;
        PingMeasurement measurement;
        measurement.error = error;
        ShowPingResult(view, Addr("192.0.2.7"), measurement);
        EXPECT_EQ(view.status[1], "Ping :: 192.0.2.7 :: Operation failed or timed out");
        EXPECT_EQ(view.statusIcon, StatusIconError);
    }
}

class ProbeCommandsTest : public MonitorFixture {
  protected:
    ProbeCommandsTest() {
        settings.showUdp = 1;
        platform.udp.entries = {Udp("0.0.0.0", 53)};
        platform.tcp.entries = {Tcp(2, "0.0.0.0", 22, "0.0.0.0", 0),
                                Tcp(5, "10.0.0.2", 40000, "10.0.0.9", 443)};
        monitor.RebuildConnectionList();
    }

    // Returns the index of the first row whose remote column starts with the prefix, or -1 if none
    // does. Tests select rows by this index.
    int RowOf(const std::string& remotePrefix) const {
        for (std::size_t i = 0; i < view.rows.size(); ++i) {
            if (view.rows[i].remote.starts_with(remotePrefix)) return static_cast<int>(i);
        }
        return -1;
    }
};

// Both commands return the selected row's remote address as their target. Each posts a busy status
// naming that address in status field 1.
TEST_F(ProbeCommandsTest, StartMessagesNameTheSelectedRowsRemoteAddress) {
    view.selected = {RowOf("10.0.0.9")};
    EXPECT_EQ(monitor.OnPingCommand(), Addr("10.0.0.9"));
    EXPECT_EQ(view.status[1], "Пинг :: Пинг хоста   10.0.0.9");
    EXPECT_EQ(view.statusIcon, StatusIconBusy);
    EXPECT_EQ(monitor.OnWebQueryCommand(), Addr("10.0.0.9"));
    EXPECT_EQ(view.status[1], "WebЗап-с :: Сомнительный    :: 10.0.0.9");
    EXPECT_EQ(view.statusIcon, StatusIconBusy);
}

// Neither an empty selection nor a UDP row starts a probe. The unchanged statusLog length shows
// that not even a status line was posted.
TEST_F(ProbeCommandsTest, WithoutASelectedTcpRowNothingStartsAndNothingShows) {
    const std::size_t shown = view.statusLog.size();
    view.selected = {};
    EXPECT_EQ(monitor.OnPingCommand(), std::nullopt);
    EXPECT_EQ(monitor.OnWebQueryCommand(), std::nullopt);
    // A UDP row carries no record.
    const int udp = RowOf("*:*");
    ASSERT_GE(udp, 0);
    ASSERT_EQ(view.rows[static_cast<std::size_t>(udp)].protocol, kProtocolUdp);
    view.selected = {udp};
    EXPECT_EQ(monitor.OnPingCommand(), std::nullopt);
    EXPECT_EQ(monitor.OnWebQueryCommand(), std::nullopt);
    EXPECT_EQ(view.statusLog.size(), shown);
}

// kCached is added to the cache with a name and kUncached never is. This lets each test tell a
// stored banner from one that is only shown.
class WebReplyTest : public ::testing::Test {
  protected:
    WebReplyTest() { cache.Add(kCached, "www.example"); }

    static WebServerReply Reply(std::string text) { return {true, std::move(text)}; }

    const uint32_t kCached = Addr("10.0.0.9");
    const uint32_t kUncached = Addr("10.0.0.10");
    FakeView view;
    HostCache cache;
};

// A reachable reply returns 1. The banner is the text after "Server:" up to the "\n", so the
// leading space and the "\r" are kept in both the status line and the cache.
TEST_F(WebReplyTest, BannerIsStoredForACachedHostAndShown) {
    EXPECT_EQ(
        ApplyWebServerReply(view, cache, kCached, Reply("HTTP/1.0 200 OK\r\nServer: X/1.0\r\n")),
        1);
    EXPECT_EQ(view.status[1], "WebQuery :: 10.0.0.9 ::  X/1.0\r");
    EXPECT_EQ(view.statusIcon, StatusIconResult);
    EXPECT_EQ(cache.WebServerOf(kCached), " X/1.0\r");
}

// The banner is shown, but the host is not added to the cache: WebServerOf still gives "-" and the
// host has no name.
TEST_F(WebReplyTest, UncachedHostIsShownButNotStored) {
    EXPECT_EQ(ApplyWebServerReply(view, cache, kUncached, Reply("Server: Y\n")), 1);
    EXPECT_EQ(view.status[1], "WebQuery :: 10.0.0.10 ::  Y");
    EXPECT_EQ(cache.WebServerOf(kUncached), "-");
    EXPECT_EQ(cache.NameOf(kUncached), nullptr);
}

// A failed reply returns 0 and ignores the text it carries, even when that text holds a Server
// line.
TEST_F(WebReplyTest, UnreachableHostGivesTheFailureMessageAndStoresNothing) {
    EXPECT_EQ(ApplyWebServerReply(view, cache, kCached, {false, "Server: stale\n"}), 0);
    EXPECT_EQ(view.status[1], "WebЗап-с :: Неудачный запрос  webserver @ 10.0.0.9?");
    EXPECT_EQ(view.statusIcon, StatusIconError);
    EXPECT_EQ(cache.WebServerOf(kCached), "-");
}

// Without a "Server:" marker the call still returns 1 but posts nothing and keeps the stored
// banner. The three texts are empty, a cut-off marker, and headers that lack one.
TEST_F(WebReplyTest, ReplyWithoutBannerLeavesStatusAndCacheAsTheyWere) {
    cache.SetWebServer(kCached, " old");
    for (const char* text : {"", "ver:", "HTTP/1.0 200 OK\r\n\r\n"}) {
        const std::size_t shown = view.statusLog.size();
        EXPECT_EQ(ApplyWebServerReply(view, cache, kCached, Reply(text)), 1);
        EXPECT_EQ(view.statusLog.size(), shown) << text;
        EXPECT_EQ(cache.WebServerOf(kCached), " old");
    }
}

// "Server:\r\n" leaves the one-character banner "\r". Slot 1, where kCached sits, stores it, yet
// WebServerOf still answers "-".
TEST_F(WebReplyTest, OneCharacterBannerIsStoredThoughTheCacheReportsItAsDash) {
    ApplyWebServerReply(view, cache, kCached, Reply("Server:\r\n"));
    EXPECT_EQ(view.status[1], "WebQuery :: 10.0.0.9 :: \r");
    EXPECT_EQ(cache.Slot(1).webServer, "\r");
    EXPECT_EQ(cache.WebServerOf(kCached), "-");
}

// The cache keeps HostCache::kMaxText characters. The status shows kBannerMax characters: the
// leading space followed by kBannerMax-1 'b's.
TEST_F(WebReplyTest, LongBannerIsCutToTheCacheField) {
    ApplyWebServerReply(view, cache, kCached, Reply("Server: " + std::string(400, 'b')));
    EXPECT_EQ(cache.Slot(1).webServer.size(), HostCache::kMaxText);
    EXPECT_EQ(view.status[1],
              "WebQuery :: 10.0.0.9 :: " + std::string(kBannerMax, 'b').replace(0, 1, " "));
}

}  // namespace
}  // namespace tarvex::test
