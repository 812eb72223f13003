// The web query (command 40004) against hostile servers on port 80 of a lab host: what the
// status bar says, what the host cache keeps, and that the window kept responding meanwhile.

#include <QElapsedTimer>
#include <QLabel>
#include <QListWidget>

#include "ProbeFixture.h"
#include "core/Commands.h"
#include "core/Controls.h"
#include "gui/dialogs/DialogHost.h"

namespace tarvex::test {
namespace {

constexpr const char* kStart = "WebЗап-с :: Сомнительный    :: ";
constexpr const char* kFailed = "WebЗап-с :: Неудачный запрос  webserver @ ";

struct WebCase {
    const char* name;
    const char* server;  // hostile_http.py mode; nullptr: no server runs
    const char* host;
    std::string status;  // field 1 once the query ended
    int icon;
    std::string stored;  // the host's banner in the cache afterwards
    // The query may not end before this: the probe's full second for a refused or filtered
    // port, the first byte's second for the slow server.
    int atLeastMs;
};

void PrintTo(const WebCase& c, std::ostream* out) { *out << c.name; }

std::string Result(const char* host, const std::string& banner) {
    return std::string("WebQuery :: ") + host + " :: " + banner;
}

const WebCase kCases[] = {
    {"ServerHeader", "normal", kWebHost, Result(kWebHost, " X/1.0"), StatusIconResult, " X/1.0\r",
     0},
    {"HeaderNameEndingInVer", "observer", kWebHost, Result(kWebHost, " spy"), StatusIconResult,
     " spy\r", 0},
    {"FourByteReply", "four", kWebHost, kStart + std::string(kWebHost), StatusIconBusy, "", 0},
    {"ZeroByteBeforeVer", "zero", kWebHost, kStart + std::string(kWebHost), StatusIconBusy, "", 0},
    // "ver:" ends 6 bytes before the 4096th; the one receive stops there.
    {"ReplyLongerThan4096", "long", kWebHost, Result(kWebHost, "ABCDEF"), StatusIconResult,
     "ABCDEF", 0},
    {"AcceptsAndNeverAnswers", "silent", kWebHost, kStart + std::string(kWebHost), StatusIconBusy,
     "", 0},
    {"OneByteASecond", "trickle", kWebHost, kStart + std::string(kWebHost), StatusIconBusy, "",
     900},
    {"RefusedPort", nullptr, kRefusingHost, kFailed + std::string(kRefusingHost) + "?",
     StatusIconError, "", 900},
    {"FilteredPort", nullptr, kFilteredHost, kFailed + std::string(kFilteredHost) + "?",
     StatusIconError, "", 900},
};

class WebQueryTest : public ProbeWindowTest, public ::testing::WithParamInterface<WebCase> {
  protected:
    NetLab lab;
};

TEST_P(WebQueryTest, StatusCacheAndAResponsiveWindow) {
    const WebCase& c = GetParam();
    ASSERT_TRUE(lab.BuildWebHost()) << lab.Error();
    if (c.server) {
        ASSERT_TRUE(lab.StartServer(c.server)) << lab.Error();
    }
    BuildWith({c.host});
    // A banner is kept only for a host the cache holds.
    window->Cache().Add(Addr(c.host), "web.lab");

    QSignalSpy done(&window->Probes(), &ProbeThreads::WebQueryDone);
    SelectHost(c.host);
    UiTimerWatch watch;
    QElapsedTimer clock;
    clock.start();
    window->OnCommand(cmd::WebQuery);
    EXPECT_EQ(Field(1).toStdString(), kStart + std::string(c.host));
    ASSERT_TRUE(QTest::qWaitFor([&] { return done.count() == 1; }, kProbeEndWaitMs));

    EXPECT_EQ(Field(1).toStdString(), c.status);
    EXPECT_EQ(Status()->MessageIcon(), c.icon);
    EXPECT_EQ(window->Cache().Slot(1).address, Addr(c.host));
    EXPECT_EQ(window->Cache().Slot(1).webServer, c.stored);
    EXPECT_GE(clock.elapsed(), c.atLeastMs);
    EXPECT_LT(watch.LongestGap(), kResponsiveGap);
}

INSTANTIATE_TEST_SUITE_P(HostileServers, WebQueryTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

class WebQueryCacheTest : public ProbeWindowTest {
  protected:
    NetLab lab;
};

TEST_F(WebQueryCacheTest, StoredBannerIsWhatHostInformationAndTheCacheViewerShow) {
    ASSERT_TRUE(lab.BuildWebHost()) << lab.Error();
    ASSERT_TRUE(lab.StartServer(QStringLiteral("normal"))) << lab.Error();
    BuildWith({kWebHost});
    window->Cache().Add(Addr(kWebHost), "web.lab");
    QSignalSpy done(&window->Probes(), &ProbeThreads::WebQueryDone);
    SelectHost(kWebHost);
    window->OnCommand(cmd::WebQuery);
    ASSERT_TRUE(QTest::qWaitFor([&] { return done.count() == 1; }, kProbeEndWaitMs));

    // The dialogs run without a modal loop; each is read before it "closes".
    QStringList shown;
    window->Dialogs().SetRunner([&shown](QDialog& dialog) {
        if (auto* names = dialog.findChild<QListWidget*>(QString::number(ctl::HostCacheList))) {
            names->setCurrentRow(names->count() - 1);
        }
        for (int id : {ctl::HostInfoWebServer, ctl::HostCacheWebServer}) {
            if (auto* label = dialog.findChild<QLabel*>(QString::number(id))) {
                shown << label->text();
            }
        }
        return 1;
    });
    window->OnCommand(cmd::HostInfo);
    window->OnCommand(cmd::HostCacheMenu);
    // The line end's CR is stored but not shown.
    EXPECT_EQ(shown, (QStringList{" X/1.0", " X/1.0"}));
}

TEST_F(WebQueryCacheTest, BannerOfAHostTheCacheDoesNotHoldIsShownNotStored) {
    ASSERT_TRUE(lab.BuildWebHost()) << lab.Error();
    ASSERT_TRUE(lab.StartServer(QStringLiteral("normal"))) << lab.Error();
    BuildWith({kWebHost});
    QSignalSpy done(&window->Probes(), &ProbeThreads::WebQueryDone);
    SelectHost(kWebHost);
    window->OnCommand(cmd::WebQuery);
    ASSERT_TRUE(QTest::qWaitFor([&] { return done.count() == 1; }, kProbeEndWaitMs));
    EXPECT_EQ(Field(1).toStdString(), Result(kWebHost, " X/1.0"));
    EXPECT_EQ(window->Cache().NextSlot(), 1);
    EXPECT_EQ(window->Cache().WebServerOf(Addr(kWebHost)), "-");
}

}  // namespace
}  // namespace tarvex::test
