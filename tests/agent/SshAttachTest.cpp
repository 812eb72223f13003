// The window attached to another host over a real ssh connection: Debian's sshd runs in a
// network namespace of the test's own, reached through a veth pair from the namespace the
// test program (and so the window) lives in, with a throwaway key and known-hosts file.
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QAction>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

#include "agent/AgentTestEnvironment.h"
#include "agent/FakeSsh.h"
#include "core/Commands.h"
#include "core/Settings.h"
#include "gui/main/MainWindow.h"
#include "gui/main/StatusBar.h"
#include "gui/workers/AgentLink.h"
#include "platform/LoopbackSockets.h"
#include "platform/linux/LinuxPlatform.h"

namespace tarvex::test {
namespace {

constexpr const char* kSshd = "/usr/sbin/sshd";
constexpr int kSshPort = 2222;
// The machine is shared with other work: waits are long, and end as soon as things happen.
constexpr int kWaitMs = 60000;

bool Shell(const std::string& command) { return std::system(command.c_str()) == 0; }

std::string Output(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(30000)) return {};
    return process.readAllStandardOutput().toStdString();
}

class SshAttachTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!OwnNamespace()) GTEST_SKIP() << OwnNamespaceWhy();
        if (::access(kSshd, X_OK) != 0) GTEST_SKIP() << "no sshd (scripts/deps.sh test)";
        const int id = static_cast<int>(::getpid() % 200);
        ns_ = "tarvex-ssh-" + std::to_string(::getpid());
        local_ = "tvxl" + std::to_string(::getpid());
        address_ = "10.231." + std::to_string(id) + ".2";
        // sshd's privilege separation needs its folder, as the package's service makes it.
        ::mkdir("/run/sshd", 0755);
        ASSERT_TRUE(dir_.isValid());
        const QString d = dir_.path();
        const std::string host = (d + "/host_key").toStdString();
        const std::string user = (d + "/user_key").toStdString();
        ASSERT_TRUE(Shell("ssh-keygen -q -t ed25519 -N '' -f " + host));
        ASSERT_TRUE(Shell("ssh-keygen -q -t ed25519 -N '' -f " + user));
        QFile::copy(d + "/user_key.pub", d + "/authorized_keys");
        std::ifstream hostPub(host + ".pub");
        std::string hostKey;
        std::getline(hostPub, hostKey);
        WriteText(d + "/known_hosts",
                  "[" + address_ + "]:" + std::to_string(kSshPort) + " " + hostKey + "\n");
        WriteText(d + "/sshd_config",
                  "Port " + std::to_string(kSshPort) + "\nListenAddress " + address_ +
                      "\nHostKey " + host + "\nPidFile " + (d + "/sshd.pid").toStdString() +
                      "\nAuthorizedKeysFile " + (d + "/authorized_keys").toStdString() +
                      "\nStrictModes no\nPermitRootLogin prohibit-password\n"
                      "PasswordAuthentication no\nKbdInteractiveAuthentication no\nUsePAM no\n"
                      // The agent is the one just built.
                      "SetEnv PATH=" TARVEX_PROGRAM_DIR ":/usr/bin:/bin\n");
        sshConfig_ = d + "/ssh_config";
        WriteText(sshConfig_, "IdentityFile " + user + "\nIdentitiesOnly yes\nUserKnownHostsFile " +
                                  (d + "/known_hosts").toStdString() +
                                  "\nGlobalKnownHostsFile /dev/null\nStrictHostKeyChecking yes\n"
                                  "LogLevel ERROR\n");

        const std::string remote = "tvxr" + std::to_string(::getpid());
        ASSERT_TRUE(Shell("ip netns add " + ns_));
        madeNamespace_ = true;
        ASSERT_TRUE(
            Shell("ip link add " + local_ + " type veth peer name " + remote + " netns " + ns_));
        ASSERT_TRUE(Shell("ip addr add 10.231." + std::to_string(id) + ".1/24 dev " + local_));
        ASSERT_TRUE(Shell("ip link set " + local_ + " up"));
        ASSERT_TRUE(Shell("ip -n " + ns_ + " addr add " + address_ + "/24 dev " + remote));
        ASSERT_TRUE(Shell("ip -n " + ns_ + " link set " + remote + " up"));
        ASSERT_TRUE(Shell("ip -n " + ns_ + " link set lo up"));
        StartSshd();
    }

    void TearDown() override {
        KillEverythingInNamespace();
        if (sshd_ > 0) ::waitpid(sshd_, nullptr, 0);
        if (madeNamespace_) Shell("ip netns del " + ns_);
    }

    void StartSshd() {
        const std::string config = (dir_.path() + "/sshd_config").toStdString();
        std::vector<std::string> words = {"ip", "netns", "exec", ns_,   kSshd,
                                          "-D", "-e",    "-f",   config};
        std::vector<char*> argv;
        for (std::string& w : words) argv.push_back(w.data());
        argv.push_back(nullptr);
        sshd_ = ::fork();
        if (sshd_ == 0) {
            ::execvp("ip", argv.data());
            ::_exit(127);
        }
        ASSERT_GT(sshd_, 0);
        // Listening once a connection to it gets through.
        ASSERT_TRUE(QTest::qWaitFor(
            [this] {
                return Shell("timeout 2 bash -c '</dev/tcp/" + address_ + "/" +
                             std::to_string(kSshPort) + "' 2>/dev/null");
            },
            kWaitMs))
            << "sshd did not start";
    }

    // sshd, its session and the agent: the host is gone.
    void KillEverythingInNamespace() {
        if (!madeNamespace_) return;
        const std::string pids =
            Output(QStringLiteral("ip"),
                   {QStringLiteral("netns"), QStringLiteral("pids"), QString::fromStdString(ns_)});
        std::istringstream in(pids);
        for (pid_t pid; in >> pid;) ::kill(pid, SIGKILL);
    }

    std::unique_ptr<MainWindow> MakeWindow() {
        DefaultSettings(settings_);
        settings_.showUdp = 1;
        settings_.refreshInterval = 200;
        auto window =
            std::make_unique<MainWindow>(platform_, settings_, SettingsLoadOutcome::Loaded);
        window->warningPresenter = [this](const QString& text) { warnings_ << text; };
        window->extendedSettingsFile = dir_.filePath(QStringLiteral("extended.ini"));
        window->sshOptions = {QStringLiteral("-F"), sshConfig_};
        window->Construct();
        return window;
    }

    static QString Status(MainWindow& window) {
        return window.findChild<StatusBar*>(QStringLiteral("708"))->FieldText(1);
    }

    QTemporaryDir dir_;
    std::string ns_, local_, address_;
    QString sshConfig_;
    bool madeNamespace_ = false;
    pid_t sshd_ = -1;
    LinuxPlatform platform_;
    SettingsRecord settings_{};
    QStringList warnings_;
};

TEST_F(SshAttachTest, ShowsTheHostsSocketsAndKeepsThemWhenTheLinkDrops) {
    // A listener of this machine: it must not be in the host's list.
    const UniqueFd mine = Listener(AF_INET, "127.0.0.1");
    const uint16_t minePort = ntohs(static_cast<uint16_t>(LocalPort(mine)));
    const auto window = MakeWindow();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return HasLocalPort(window->Monitor().Rows(), minePort); }, kWaitMs));

    const QString host =
        QStringLiteral("root@%1:%2").arg(QString::fromStdString(address_)).arg(kSshPort);
    window->AttachToHostText(host);
    EXPECT_TRUE(warnings_.isEmpty()) << warnings_.join('\n').toStdString();
    EXPECT_EQ(window->AttachedHost(), host);
    EXPECT_TRUE(window->windowTitle().contains(host));
    // The host's sshd listener shows, this machine's listener does not.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return HasLocalPort(window->Monitor().Rows(), kSshPort); }, kWaitMs))
        << Status(*window).toStdString();
    EXPECT_FALSE(HasLocalPort(window->Monitor().Rows(), minePort));
    // Commands that act on this machine are greyed while the host is shown.
    for (QAction* action : window->findChildren<QAction*>()) {
        const int command = action->data().toInt();
        if (command == cmd::Ping || command == cmd::CloseConnection || command == cmd::IpStats) {
            EXPECT_FALSE(action->isEnabled()) << command;
        }
    }
    const ConnectionList before = window->Monitor().Rows();

    // The host goes: one message, and the last list stays.
    KillEverythingInNamespace();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return Status(*window).contains(QString::fromUtf8("связь прервана")); }, kWaitMs))
        << Status(*window).toStdString();
    EXPECT_TRUE(Status(*window).startsWith(host));
    QTest::qWait(1000);  // ticks go on meanwhile
    EXPECT_TRUE(HasLocalPort(window->Monitor().Rows(), kSshPort));
    EXPECT_EQ(window->Monitor().Rows().size(), before.size());

    // Back home: this machine's list again, the commands back.
    window->DetachFromHost();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return HasLocalPort(window->Monitor().Rows(), minePort); }, kWaitMs));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Tarvex"));
}

// No ssh server is needed: nothing may run at all.
TEST(HostText, InjectionIsRefusedBeforeAnythingRuns) {
    QTemporaryDir dir;
    QStringList warnings;
    LinuxPlatform platform;
    SettingsRecord settings{};
    DefaultSettings(settings);
    settings.refreshInterval = 3600 * 1000;
    // An ssh that leaves a mark when it runs at all.
    const QString marker = dir.filePath(QStringLiteral("ran"));
    const QString fakeSsh = FakeSsh(dir, "touch '" + marker.toStdString() + "'");
    const auto window =
        std::make_unique<MainWindow>(platform, settings, SettingsLoadOutcome::Loaded);
    window->warningPresenter = [&warnings](const QString& text) { warnings << text; };
    window->extendedSettingsFile = dir.filePath(QStringLiteral("extended.ini"));
    window->Construct();
    window->sshProgram = fakeSsh;
    QString given;
    window->hostTextPresenter = [&given] { return std::optional<QString>(given); };
    QAction* attach = window->findChild<QAction*>(QStringLiteral("attach to host"));
    ASSERT_TRUE(attach);
    for (const char* text : {"-oProxyCommand=touch /tmp/tarvex-pwned", "host;rm -rf /",
                             "user@host -oProxyCommand=x", "user@host\nProxyCommand x",
                             "$(touch /tmp/tarvex-pwned)", "user@-p22", "@host", "host:0"}) {
        warnings.clear();
        given = QString::fromUtf8(text);
        attach->trigger();
        EXPECT_EQ(warnings.size(), 1) << text;
        EXPECT_TRUE(window->AttachedHost().isEmpty()) << text;
    }
    QTest::qWait(500);
    EXPECT_FALSE(QFile::exists(marker));
    EXPECT_FALSE(QFile::exists(QStringLiteral("/tmp/tarvex-pwned")));
    // A valid text does start it: the mark shows the check above means something.
    given = QStringLiteral("user@example.invalid");
    attach->trigger();
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFile::exists(marker); }, kWaitMs));
}

// The stream's failures without a network: an "ssh" that writes what a broken host would.
// Each gives one message naming the host and what happened, and the list it had stays.
TEST(AgentStream, EachFailureSaysOnceWhatHappenedAndKeepsTheList) {
    const std::string good = kGoodList;
    struct Case {
        const char* name;
        std::string script;  // after the good list, or instead of it
        bool listFirst;
        const char* message;
    };
    for (const Case& c : {
             Case{"garbage", "echo 'Welcome to host!'; exec sleep 30", true,
                  "непонятные данные от агента"},
             Case{"newer agent",
                  R"(echo '{"version":2,"type":"changes","time_ms":2}'; exec sleep 30)", true,
                  "агент на хосте новее этой версии"},
             Case{"link drops", "exit 255", true, "связь прервана"},
             Case{"no agent", "echo 'bash: line 1: tarvex: command not found' >&2; exit 127", false,
                  "на хосте нет tarvex --agent"},
             Case{"older agent", "echo \"tarvex: Unknown option 'agent'.\" >&2; exit 2", false,
                  "агент на хосте старше этой версии"},
             Case{"ssh refused",
                  "echo 'ssh: connect to host h port 22: Connection refused' >&2; "
                  "exit 255",
                  false, "ssh не подключился (ssh: connect to host h port 22: Connection refused)"},
         }) {
        SCOPED_TRACE(c.name);
        FakeHost host((c.listFirst ? "echo '" + good + "'\n" : "") + c.script);
        MainWindow* window = host.window.get();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return host.Status().contains(QString::fromUtf8(c.message)); }, 30000))
            << host.Status().toStdString();
        EXPECT_TRUE(host.Status().startsWith(QStringLiteral("ops@web1: ")));
        QTest::qWait(600);  // refreshes go on; the message and the list stay
        EXPECT_TRUE(host.Status().contains(QString::fromUtf8(c.message)));
        EXPECT_EQ(HasLocalPort(window->Monitor().Rows(), 4321), c.listFirst);
        if (!c.listFirst) {
            EXPECT_TRUE(window->Monitor().Rows().empty());
        }
        // The window answers meanwhile, and coming back is one command.
        window->DetachFromHost();
        EXPECT_TRUE(window->AttachedHost().isEmpty());
    }
}

// A link whose agent stops talking without going away (a hung host, a stalled tunnel).
TEST(AgentStream, SilenceLongerThanTheLimitIsAFailure) {
    QTemporaryDir dir;
    const QString ssh = FakeSsh(dir, "echo '" + std::string(kGoodList) + "'; exec sleep 30");
    AgentLink link(ssh, {}, 500);
    int lists = 0;
    std::vector<StreamFailure> failures;
    QObject::connect(&link, &AgentLink::TablesArrived, [&lists] { ++lists; });
    QObject::connect(
        &link, &AgentLink::StreamFailed,
        [&failures](StreamFailure failure, const QString&) { failures.push_back(failure); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return !failures.empty(); }, kWaitMs));
    QTest::qWait(1200);  // past two more limits: still one failure
    EXPECT_EQ(lists, 1);
    EXPECT_EQ(failures, std::vector<StreamFailure>{StreamFailure::Silent});
    EXPECT_TRUE(link.Failed());
}

// After a failure, "Подключиться снова" starts the link afresh and the host's list comes.
TEST(AgentStream, ReconnectingIsOneCommand) {
    FakeHost host("echo 'bash: line 1: tarvex: command not found' >&2; exit 127");
    MainWindow* window = host.window.get();
    const QString missing = QString::fromUtf8("на хосте нет tarvex --agent");
    ASSERT_TRUE(QTest::qWaitFor([&] { return host.Status().contains(missing); }, kWaitMs));

    // The agent is installed meanwhile.
    FakeSsh(host.dir, "echo '" + std::string(kGoodList) + "'; exec sleep 30");
    QAction* reconnect = window->findChild<QAction*>(QStringLiteral("reconnect to host"));
    ASSERT_TRUE(reconnect);
    ASSERT_TRUE(reconnect->isEnabled());
    reconnect->trigger();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return HasLocalPort(window->Monitor().Rows(), 4321); }, kWaitMs));
    EXPECT_FALSE(host.Status().contains(missing));
    EXPECT_EQ(window->AttachedHost(), QStringLiteral("ops@web1"));
    window->DetachFromHost();
}

}  // namespace
}  // namespace tarvex::test
