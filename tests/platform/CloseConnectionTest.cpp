// Closing a connection against the running kernel: with CAP_NET_ADMIN it ends, without it the
// refusal is shown with the system's text.
#include <linux/capability.h>
#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "core/ConnectionMonitor.h"
#include "core/HostCache.h"
#include "core/Settings.h"
#include "fakes/FakePlatform.h"
#include "fakes/FakeView.h"
#include "platform/LoopbackSockets.h"
#include "platform/linux/LinuxPlatform.h"
#include "platform/linux/SockDestroy.h"

namespace tarvex::test {
namespace {

// The default time in milliseconds that SocketError polls before it treats the socket as still
// alive.
constexpr int kWaitMs = 5000;

// Wraps the raw capget and capset calls with the version-3 header, which carries each capability
// set as _LINUX_CAPABILITY_U32S_3 words of 32 bits. data starts zeroed, so Read must succeed
// before HasNetAdmin or DropNetAdmin mean anything. DropNetAdmin writes the whole array back, so
// it keeps every other bit as Read found it.
struct Capabilities {
    // A pid of 0 in the header names the calling process.
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3]{};
    // A capability number is split into a word index and a bit within that word. CAP_NET_ADMIN is
    // 12, so kIndex is 0 and kBit is 1 << 12.
    static constexpr unsigned kIndex = CAP_NET_ADMIN / 32;
    static constexpr uint32_t kBit = 1u << (CAP_NET_ADMIN % 32);

    // Fills header and data from the kernel. It is false when the call fails, and data is then
    // left as it was.
    bool Read() { return ::syscall(SYS_capget, &header, data) == 0; }
    // Only the effective set decides whether the kernel grants the privilege right now.
    bool HasNetAdmin() const { return (data[kIndex].effective & kBit) != 0; }
    // Drops CAP_NET_ADMIN from this process for good.
    bool DropNetAdmin() {
        // The bit is cleared in all three sets, not only the effective one. That way it cannot be
        // raised again from the permitted set or handed on through the inheritable set.
        data[kIndex].effective &= ~kBit;
        data[kIndex].permitted &= ~kBit;
        data[kIndex].inheritable &= ~kBit;
        return ::syscall(SYS_capset, &header, data) == 0;
    }
};

// Gives false both when the capabilities cannot be read and when the bit is clear, so the tests
// that need the privilege skip instead of failing.
bool ProcessHasNetAdmin() {
    Capabilities caps;
    return caps.Read() && caps.HasNetAdmin();
}

// The error a socket reports once the connection has ended (waiting up to `waitMs` for it),
// 0 while it is alive.
int SocketError(const UniqueFd& fd, int waitMs = kWaitMs) {
    // A reset or an abort makes the socket readable. A timeout or a poll error returns 0, the same
    // answer as a live connection.
    pollfd p{fd.Get(), POLLIN, 0};
    if (::poll(&p, 1, waitMs) <= 0) return 0;
    char byte;
    // A non-blocking one-byte recv on an ended connection fails with the socket's pending error,
    // such as ECONNRESET or ECONNABORTED. A byte of data, or an orderly end that returns 0,
    // reports 0.
    if (::recv(fd.Get(), &byte, 1, MSG_DONTWAIT) < 0) return errno;
    return 0;
}

// Each test gets a loopback TCP connection: the client, the listener and the accepted server end.
// It also gets a ConnectionMonitor that reads the running kernel through LinuxPlatform and reports
// into a FakeView. Members are built in declaration order, so platform, view, settings and cache
// must stay declared above monitor.
class CloseConnectionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        DefaultSettings(settings);
        listener = Listener(AF_INET, "127.0.0.1");
        client = ConnectTo(AF_INET, "127.0.0.1", LocalPort(listener));
        server = Accept(listener);
        ASSERT_TRUE(server.Valid());
        // The row the client's connection is looked for by. Its local end is the client's port and
        // its remote end is the listener's port. ClientRowIndex compares only these two ports, so
        // the state 5 and the addresses are not matched.
        clientRow = {5, Addr("127.0.0.1"), LocalPort(client), Addr("127.0.0.1"),
                     LocalPort(listener)};
    }

    // Index of the client's row in the list, -1 when it is not listed.
    int ClientRowIndex() const {
        // Rows without a record are skipped. The first row whose two ports match wins.
        for (std::size_t i = 0; i < view.rows.size(); ++i) {
            const auto& row = view.rows[i];
            if (row.HasRecord() && row.record.localPort == clientRow.localPort &&
                row.record.remotePort == clientRow.remotePort) {
                return static_cast<int>(i);
            }
        }
        return -1;
    }

    // Lists the tables, selects the client's row and closes it.
    void CloseClientRow() {
        // The list is rebuilt first so the view's rows reflect the kernel now. The selection is an
        // index into those rows and must be set before the close command reads it.
        monitor.RebuildConnectionList();
        const int index = ClientRowIndex();
        ASSERT_GE(index, 0);
        view.selected = {index};
        monitor.OnCloseCommand();
    }

    LinuxPlatform platform;
    FakeView view;
    SettingsRecord settings{};
    HostCache cache;
    ConnectionMonitor monitor{platform, view, settings, cache};
    UniqueFd listener, client, server;
    TcpEntry clientRow{};
};

// With the privilege, the close must report success and show the done icon. The rebuild that
// follows must no longer list the row. Both ends then see the connection end: the client sees
// ECONNABORTED and the server sees ECONNRESET.
TEST_F(CloseConnectionTest, WithNetAdminBothEndsSeeTheResetAndTheRowIsGone) {
    if (!ProcessHasNetAdmin()) GTEST_SKIP() << "needs CAP_NET_ADMIN (CI runs as root)";
    CloseClientRow();
    // Compared byte for byte, trailing spaces included.
    EXPECT_EQ(view.status[1], "Успешное завершение подключения         ");
    EXPECT_EQ(view.statusIcon, StatusIconDone);
    EXPECT_EQ(ClientRowIndex(), -1) << "the rebuild after the close still lists it";
    EXPECT_EQ(SocketError(client), ECONNABORTED);
    EXPECT_EQ(SocketError(server), ECONNRESET);
}

TEST_F(CloseConnectionTest, WithoutNetAdminTheRefusalShowsTheSystemsTextAndTheRowStays) {
    // The capability is dropped in a forked child so the parent keeps it. The child reports
    // through a pipe, because gtest assertions made in the child would not reach the parent.
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    // Wrapping both ends lets the parent close its copy of the write end below. Without that, the
    // read loop would never see end-of-file.
    UniqueFd readEnd(pipeFds[0]), writeEnd(pipeFds[1]);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child gives the capability up, closes as the program would, and reports the
        // message and whether the row is still listed.
        Capabilities caps;
        // The capabilities are read again after the drop to confirm the bit is really gone. Each
        // failure point has its own exit code, and the parent checks it.
        if (!caps.Read() || !caps.DropNetAdmin() || !caps.Read() || caps.HasNetAdmin()) _exit(2);
        monitor.RebuildConnectionList();
        const int index = ClientRowIndex();
        if (index < 0) _exit(3);
        view.selected = {index};
        monitor.OnCloseCommand();
        // The report is the status text, then a newline, then "listed" if the row is still shown
        // after the refused close. For example: "<text>\nlisted".
        const std::string report =
            view.status[1] + (ClientRowIndex() >= 0 ? "\n" + std::string("listed") : "\n");
        const bool written = ::write(writeEnd.Get(), report.data(), report.size()) ==
                             static_cast<ssize_t>(report.size());
        // _exit skips the destructors and gtest teardown that the forked copy of the parent would
        // otherwise run. The codes are 2 for the drop, 3 for a missing row and 4 for a short
        // write.
        _exit(written ? 0 : 4);
    }
    writeEnd.Reset();
    std::string report;
    char buffer[512];
    // Reads until end-of-file or an error, since the report may arrive in pieces.
    for (ssize_t got; (got = ::read(readEnd.Get(), buffer, sizeof buffer)) > 0;) {
        report.append(buffer, static_cast<std::size_t>(got));
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0) << "the child could not drop the capability or list";
    // The expected text ends in strerror(EPERM), the system's own message for the refusal, rather
    // than a fixed string.
    EXPECT_EQ(report, std::string("Неудача завершения: ") + std::strerror(EPERM) + "\nlisted");

    // The connection is alive: data still goes through.
    ASSERT_EQ(::send(client.Get(), "x", 1, MSG_NOSIGNAL), 1);
    pollfd p{server.Get(), POLLIN, 0};
    ASSERT_EQ(::poll(&p, 1, kWaitMs), 1);
    char byte = 0;
    EXPECT_EQ(::recv(server.Get(), &byte, 1, 0), 1);
    EXPECT_EQ(byte, 'x');
}

TEST_F(CloseConnectionTest, AnEntryThatIsGoneIsRefusedAndOnlyDeletionIsAccepted) {
    if (!ProcessHasNetAdmin()) GTEST_SKIP() << "needs CAP_NET_ADMIN (CI runs as root)";
    // Nothing listens or connects from port 1 on loopback.
    const TcpEntry gone{kTcpStateDeleteTcb, Addr("127.0.0.1"), Port(1), Addr("127.0.0.2"), Port(1)};
    EXPECT_EQ(DestroyTcpSocket(gone), ENOENT);
    // Any state other than deletion is refused with EINVAL. Here the client's live row, with state
    // 5, is used.
    TcpEntry notDeletion = clientRow;
    notDeletion.state = 5;
    EXPECT_EQ(platform.SetTcpEntry(notDeletion), EINVAL);
}

TEST_F(CloseConnectionTest, UdpRowIsRefusedWithoutARebuild) {
    // UDP rows are only listed when showUdp is set.
    settings.showUdp = 1;
    const UniqueFd udp = Bound(AF_INET, SOCK_DGRAM, "127.0.0.1");
    monitor.RebuildConnectionList();
    const auto it = std::find_if(view.rows.begin(), view.rows.end(),
                                 [](const ConnectionRow& r) { return r.protocol == kProtocolUdp; });
    ASSERT_NE(it, view.rows.end());
    view.selected = {static_cast<int>(it - view.rows.begin())};
    // rowsShown is saved here to show that the refusal caused no rebuild.
    const int shown = view.rowsShown;
    monitor.OnCloseCommand();
    EXPECT_EQ(view.status[1], "Не могу Закр.UDP Соеди-е");
    EXPECT_EQ(view.rowsShown, shown);
    // A zero wait makes poll return at once, so a client that is still alive reports 0.
    EXPECT_EQ(SocketError(client, 0), 0) << "nothing else was closed";
}

}  // namespace
}  // namespace tarvex::test
