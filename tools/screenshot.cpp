// Draws the main window offscreen, with a few loopback sockets of its own so the list has
// rows, and saves the picture: screenshot [output.png] [--extended] (default
// docs/screenshot.png). With --extended the window shows the extended view, wider.

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QPixmap>
#include <QTableView>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <cstdio>
#include <memory>
#include <vector>

#include "core/Commands.h"
#include "core/Settings.h"
#include "gui/app/Tarvex.h"
#include "gui/main/MainWindow.h"
#include "platform/linux/LinuxPlatform.h"

namespace {

constexpr int kWidth = 573;
constexpr int kExtendedWidth = 900;
constexpr int kExtendedColumn0Width = 170;
constexpr int kHeight = 430;
constexpr int kSettleMs = 2500;
constexpr int kConnectTimeoutMs = 2000;

// A listener on `host`, two connections to it and a UDP socket.
struct LoopbackSockets {
    QTcpServer listener;
    std::vector<std::unique_ptr<QTcpSocket>> clients;
    std::vector<QTcpSocket*> accepted;  // owned by the listener
    QUdpSocket udp;

    bool Open(const QHostAddress& host) {
        if (!listener.listen(host)) return false;
        for (int i = 0; i < 2; ++i) {
            auto client = std::make_unique<QTcpSocket>();
            client->connectToHost(host, listener.serverPort());
            if (!client->waitForConnected(kConnectTimeoutMs)) return false;
            if (!listener.waitForNewConnection(kConnectTimeoutMs)) return false;
            accepted.push_back(listener.nextPendingConnection());
            clients.push_back(std::move(client));
        }
        return udp.bind(host, 0);
    }
};

void RunEventLoopFor(int ms) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 50);
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    tarvex::InitResources();
    QString output = QStringLiteral("docs/screenshot.png");
    bool extended = false;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg == QStringLiteral("--extended")) {
            extended = true;
        } else {
            output = arg;
        }
    }

    LoopbackSockets sockets;
    if (!sockets.Open(QHostAddress::LocalHost)) {
        std::fprintf(stderr, "screenshot: cannot open the loopback sockets\n");
        return 1;
    }
    // The extended view lists IPv6 sockets too.
    LoopbackSockets sockets6;
    if (extended && !sockets6.Open(QHostAddress::LocalHostIPv6)) {
        std::fprintf(stderr, "screenshot: cannot open the IPv6 loopback sockets\n");
        return 1;
    }

    // A configuration folder of its own: the picture shows the defaults, never the user's.
    QTemporaryDir configHome;
    if (!configHome.isValid()) return 1;
    tarvex::LinuxPlatform platform({.configHome = configHome.path().toStdString()});
    tarvex::SettingsRecord settings{};
    const tarvex::SettingsLoadOutcome outcome = tarvex::LoadSettings(platform, settings);
    settings.showUdp = 1;
    // No reverse lookups: the picture must not send the machine's addresses to a name server.
    settings.autoResolve = 0;

    tarvex::MainWindow window(platform, settings, outcome);
    window.Construct();
    window.resize(extended ? kExtendedWidth : kWidth, kHeight);
    window.show();
    if (extended) {
        auto* toggle = window.findChild<QAction*>(QStringLiteral("extended view"));
        if (!toggle) {
            std::fprintf(stderr, "screenshot: the window has no extended view switch\n");
            return 1;
        }
        toggle->trigger();
        // The first column fills what the four columns leave; narrowed, as a user would drag
        // it, so the extended columns are in the picture.
        if (auto* list = window.findChild<QTableView*>(QStringLiteral("720"))) {
            list->setColumnWidth(0, kExtendedColumn0Width);
        }
        // A second refresh, so the rows that are there are no longer new.
        RunEventLoopFor(kSettleMs);
        window.OnCommand(tarvex::cmd::Refresh);
    }
    RunEventLoopFor(kSettleMs);

    if (!window.grab().save(output)) {
        std::fprintf(stderr, "screenshot: cannot write %s\n", qPrintable(output));
        return 1;
    }
    std::printf("%s\n", qPrintable(output));
    return 0;
}
