// A close the program may not do itself goes through pkexec and the helper. A fake pkexec first
// on PATH stands in for the real one: it records what it was asked, then runs the helper or
// refuses as pkexec does. The window keeps working while the fake "prompt" waits.
#include <poll.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <cerrno>
#include <cstring>

#include "WindowFixture.h"
#include "core/Commands.h"
#include "fakes/TestNetworkNamespace.h"
#include "gui/workers/CloseHelperRunner.h"
#include "platform/LoopbackSockets.h"

namespace tarvex::test {
namespace {

const QString kHelper = QStringLiteral(TARVEX_CLOSE_HELPER);
constexpr int kAnswerWaitMs = 30000;

class PrivilegedCloseTest : public WindowFixture {
  protected:
    void SetUp() override {
        WindowFixture::SetUp();
        ASSERT_TRUE(folder.isValid());
        savedPath = qgetenv("PATH");
        qputenv("PATH", folder.path().toLocal8Bit() + ":" + savedPath);
        settings.showUdp = 0;
        platform.tcp.entries = {Tcp(5, "10.0.0.2", 40000, "10.0.0.9", 443)};
        // The program's own close is refused for want of rights.
        platform.setTcpEntryError = EPERM;
    }
    void TearDown() override { qputenv("PATH", savedPath); }

    // Builds the window as a user without rights would run it, the helper of this build beside.
    void BuildAsUser() {
        Build();
        window->CloseHelper().SetRunningAsRoot(false);
        window->CloseHelper().SetHelperPath(kHelper);
    }

    // The fake pkexec: records its arguments, then `body`.
    void FakePkexec(const QString& body) {
        QFile script(folder.filePath(QStringLiteral("pkexec")));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" > '%1'\n%2\n")
                         .arg(Recorded(), body)
                         .toUtf8());
        script.close();
        ASSERT_TRUE(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }
    QString Recorded() const { return folder.filePath(QStringLiteral("asked")); }
    // What the fake pkexec was asked, one argument a line; empty when it did not run.
    QStringList Asked() const {
        QFile file(Recorded());
        if (!file.open(QIODevice::ReadOnly)) return {};
        return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    }

    void Close(int row = 0) {
        SelectRow(row);
        window->OnCommand(cmd::CloseConnection);
    }

    // Field 1 once it shows a close message, waiting for the helper's run to end.
    QString CloseMessage() {
        const auto shown = [this] {
            return Field(1).startsWith(QStringLiteral("Неудача")) ||
                   Field(1).startsWith(QStringLiteral("Успешное"));
        };
        EXPECT_TRUE(QTest::qWaitFor(shown, kAnswerWaitMs)) << "no answer in time";
        return Field(1);
    }

    QTemporaryDir folder;
    QByteArray savedPath;
};

QString Failure(int error) {
    return QStringLiteral("Неудача завершения: ") + QString::fromUtf8(std::strerror(error));
}

TEST_F(PrivilegedCloseTest, TheHelpersAnswerOrPkexecsRefusalIsShown) {
    const struct {
        const char* name;
        const char* body;
        QString message;
    } cases[] = {
        // The helper runs and finds no such connection: its own report.
        {"helper", "exec \"$@\"", Failure(ENOENT)},
        {"dismissed", "exit 126", Failure(ECANCELED)},
        {"not authorised", "echo 'Not authorized' >&2; exit 127", Failure(EACCES)},
    };
    BuildAsUser();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(Recorded());
        FakePkexec(QString::fromUtf8(c.body));
        Status()->SetField(1, StatusIconHint, QString());
        Close();
        EXPECT_EQ(CloseMessage(), c.message);
        EXPECT_EQ(Asked(), (QStringList{kHelper, "tcp4", "10.0.0.2", "40000", "10.0.0.9", "443"}));
        EXPECT_EQ(window->CloseHelper().Running(), 0);
    }
}

TEST_F(PrivilegedCloseTest, WithoutHelperOrPkexecOrAsRootTheRefusalIsShownAtOnce) {
    FakePkexec(QStringLiteral("exec \"$@\""));
    BuildAsUser();
    const auto expectDirectRefusal = [&] {
        QFile::remove(Recorded());
        Status()->SetField(1, StatusIconHint, QString());
        Close();
        // Nothing was started, so the answer is there as the command returns.
        EXPECT_EQ(Field(1), Failure(EPERM));
        EXPECT_EQ(window->CloseHelper().Running(), 0);
        EXPECT_TRUE(Asked().isEmpty());
    };
    {
        SCOPED_TRACE("helper missing");
        window->CloseHelper().SetHelperPath(folder.filePath(QStringLiteral("no-such-helper")));
        expectDirectRefusal();
        window->CloseHelper().SetHelperPath(kHelper);
    }
    {
        SCOPED_TRACE("pkexec missing");
        const QTemporaryDir empty;
        qputenv("PATH", empty.path().toLocal8Bit());
        expectDirectRefusal();
        qputenv("PATH", folder.path().toLocal8Bit() + ":" + savedPath);
    }
    {
        SCOPED_TRACE("root");
        window->CloseHelper().SetRunningAsRoot(true);
        expectDirectRefusal();
    }
}

TEST_F(PrivilegedCloseTest, TheWindowKeepsWorkingWhileThePromptWaits) {
    // The fake prompt stays open until the UI thread answers it from a timer, so a window that
    // waited for pkexec would never answer; the fake gives up after 30 s.
    const QString open = folder.filePath(QStringLiteral("prompt-open"));
    const QString answered = folder.filePath(QStringLiteral("answered"));
    FakePkexec(
        QStringLiteral("touch '%1'\n"
                       "i=0\n"
                       "while [ ! -e '%2' ] && [ $i -lt 300 ]; do sleep 0.1; i=$((i+1)); done\n"
                       "[ -e '%2' ] || exit 1\n"
                       "exec \"$@\"")
            .arg(open, answered));
    BuildAsUser();
    Status()->SetField(1, StatusIconHint, QString());

    int ticksWhileOpen = 0;
    bool messageBeforeAnswer = false;
    QTimer timer;
    timer.setInterval(20);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (!QFile::exists(open) || QFile::exists(answered)) return;
        if (Field(1).startsWith(QStringLiteral("Неудача"))) messageBeforeAnswer = true;
        // A few ticks while the prompt is open, then the "user" answers it.
        if (++ticksWhileOpen == 5) QFile(answered).open(QIODevice::WriteOnly);
    });
    timer.start();
    Close();
    EXPECT_EQ(window->CloseHelper().Running(), 1);
    EXPECT_EQ(CloseMessage(), Failure(ENOENT));
    EXPECT_GE(ticksWhileOpen, 5);
    EXPECT_TRUE(QFile::exists(answered));
    EXPECT_FALSE(messageBeforeAnswer);
}

// The error a socket reports once its connection has ended, 0 while it lives.
int SocketError(const UniqueFd& fd) {
    pollfd p{fd.Get(), POLLIN, 0};
    if (::poll(&p, 1, 5000) <= 0) return 0;
    char byte;
    if (::recv(fd.Get(), &byte, 1, MSG_DONTWAIT) < 0) return errno;
    return 0;
}

TEST_F(PrivilegedCloseTest, TheHelperEndsARealConnectionAndTheSuccessIsShown) {
    // The fake pkexec runs the helper with this process's rights; the helper needs root, and
    // the connection lives in a namespace of the test's own.
    if (::geteuid() != 0) GTEST_SKIP() << "the helper needs root to end a connection";
    TestNetworkNamespace ns;
    if (!ns.Entered()) GTEST_SKIP() << ns.Why();
    const UniqueFd listener = Listener(AF_INET, "127.0.0.1");
    const UniqueFd client = ConnectTo(AF_INET, "127.0.0.1", LocalPort(listener));
    const UniqueFd server = Accept(listener);
    ASSERT_TRUE(server.Valid());
    platform.tcp.entries = {
        {5, Addr("127.0.0.1"), LocalPort(client), Addr("127.0.0.1"), LocalPort(listener)}};
    FakePkexec(QStringLiteral("exec \"$@\""));
    BuildAsUser();
    Close();
    EXPECT_EQ(CloseMessage(), QStringLiteral("Успешное завершение подключения         "));
    EXPECT_EQ(SocketError(client), ECONNABORTED);
    EXPECT_EQ(SocketError(server), ECONNRESET);
}

}  // namespace
}  // namespace tarvex::test
