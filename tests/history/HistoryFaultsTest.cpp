// Files that fail: each gives its one status message, the history pauses, the monitor goes on
// refreshing, and nothing already stored is lost.
#include <sys/mount.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QThread>
#include <climits>

#include "HistoryFixture.h"
#include "core/ConnectionMonitor.h"
#include "core/HistoryRecorder.h"
#include "core/HostCache.h"
#include "core/Settings.h"
#include "fakes/FakePlatform.h"
#include "fakes/FakeView.h"
#include "gui/history/HistoryService.h"
#include "platform/history/HistoryKeeper.h"

namespace tarvex::test {
namespace {

using history::StoreStatus;

// Wires a fake platform and a fake view into a real monitor, recorder and service on the fixture's
// file, so each test can switch the history on, drive refresh ticks by hand and read the outcome
// from the view's status field 1, its status log and its row count.
class HistoryFaultsTest : public HistoryFixture {
  protected:
    HistoryFaultsTest() {
        DefaultSettings(settings);
        // Without this link the monitor's ticks never reach the recorder, so no failure could show
        // up in the status field.
        monitor.SetHistory(&recorder);
    }

    // `count` established connections; each call gives connections of its own.
    void NewConnections(int count) {
        // Clearing first leaves only this call's connections in the fake table.
        platform.tcp.entries.clear();
        // serial_ carries on across calls, so ports never repeat: serial_ 0 gives local port 1024
        // and remote port 1, while serial_ 60000 gives 1024 and 2.
        for (int i = 0; i < count; ++i, ++serial_) {
            platform.tcp.entries.push_back(
                Tcp(5, "10.0.0.2", static_cast<uint16_t>(1024 + serial_ % 60000), "10.1.0.9",
                    static_cast<uint16_t>(1 + serial_ / 60000)));
        }
    }

    // Ticks, with new connections each time, until field 1 shows `message` (bounded).
    void TickUntilMessage(const std::string& message, int connections = 50) {
        QElapsedTimer timer;
        timer.start();
        // Bounded at 60 seconds; processEvents lets queued events reach the view, and the short
        // sleep gives the background writing time to fail.
        while (view.status[1] != message && timer.elapsed() < 60000) {
            NewConnections(connections);
            monitor.RefreshTick();
            QCoreApplication::processEvents();
            QThread::msleep(10);
        }
        ASSERT_EQ(view.status[1], message);
    }

    // After the failure: the message came once, the history is paused, and ten more ticks
    // still rebuild the list.
    void ExpectPausedAndMonitorGoesOn(const std::string& message) {
        EXPECT_TRUE(recorder.Paused());
        for (int i = 0; i < 10; ++i) {
            NewConnections(3 + i);
            // Taking the count before each tick lets a rise of exactly one show that this tick
            // still rebuilt the list while the history was paused.
            const int shown = view.rowsShown;
            monitor.RefreshTick();
            QCoreApplication::processEvents();
            EXPECT_EQ(view.rowsShown, shown + 1);
        }
        // Ten more ticks on a paused history must not report the failure again.
        EXPECT_EQ(std::count(view.statusLog.begin(), view.statusLog.end(), message), 1);
        EXPECT_EQ(view.statusIcon, StatusIconError);
    }

    // `count` connections stored in the file by a writer that then goes.
    void StoreSome(uint32_t count) {
        // The keeper goes out of scope when this returns and lets the file go, so the service can
        // take it afterwards.
        history::HistoryKeeper keeper(Path(), history::PolicyOf({}), [this] { return now; });
        ASSERT_TRUE(keeper.Start());
        ASSERT_TRUE(keeper.Write(Connections(0, count, now)));
    }

    QByteArray FileBytes() {
        QFile file(Path());
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll();
    }

    FakePlatform platform;
    FakeView view;
    SettingsRecord settings{};
    HostCache cache;
    ConnectionMonitor monitor{platform, view, settings, cache};
    history::HistoryRecorder recorder{view, [this] { return now; }};
    HistoryService service{recorder, Path(), [this] { return now; }};

  private:
    int serial_ = 0;
};

TEST_F(HistoryFaultsTest, ACorruptFileIsLeftAsItWas) {
    ASSERT_TRUE(QDir().mkpath(QFileInfo(Path()).path()));
    QByteArray garbage(8192, '\0');
    // A fixed, non-zero pattern that is not a database header, kept so the end can compare the
    // file byte for byte.
    for (int i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<char>(i * 7 + 3);
    {
        QFile file(Path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(garbage);
    }
    service.SetEnabled(true);
    TickUntilMessage(history::text::kCorrupt);
    ExpectPausedAndMonitorGoesOn(history::text::kCorrupt);
    service.SetEnabled(false);
    // Neither opening the file nor switching the history off may rewrite it.
    EXPECT_EQ(FileBytes(), garbage);
}

TEST_F(HistoryFaultsTest, AFileAnotherCopyHoldsIsNotTouchedUntilItLetsGo) {
    StoreSome(20);
    QProcess other;
    // The child takes the file, prints its start status and holds the file until its standard
    // input closes.
    other.start(QStringLiteral(TARVEX_HISTORY_CHILD), {QStringLiteral("hold"), Path()});
    ASSERT_TRUE(other.waitForReadyRead(30000)) << other.readAllStandardError().toStdString();
    ASSERT_EQ(other.readLine().trimmed(), "0") << "the other copy has the file";

    service.SetEnabled(true);
    TickUntilMessage(history::text::kLocked);
    ExpectPausedAndMonitorGoesOn(history::text::kLocked);
    // The 20 rows stored before the other copy held the file are all still there.
    EXPECT_EQ(AllRows(Path()).size(), 20u);

    // Once the other copy has gone, switching the history on again takes the file.
    other.closeWriteChannel();
    ASSERT_TRUE(other.waitForFinished(30000));
    // Switching the history off and on again makes the service start over on the file, now that it
    // is free.
    service.SetEnabled(false);
    service.SetEnabled(true);
    NewConnections(5);
    monitor.RefreshTick();
    QCoreApplication::processEvents();
    service.WaitIdle();
    EXPECT_TRUE(recorder.Recording());
    // 20 rows from before plus the 5 connections of this tick.
    EXPECT_EQ(AllRows(Path()).size(), 25u);
}

TEST_F(HistoryFaultsTest, AReadOnlyFolder) {
    if (!g_privateMounts) GTEST_SKIP() << "needs a mount namespace of its own (root)";
    StoreSome(20);
    const QByteArray folder = QFileInfo(Path()).path().toLocal8Bit();
    // Bind-mounting the folder onto itself and then remounting that bind read-only affects only
    // this folder, and only inside the test's private mount namespace.
    ASSERT_EQ(::mount(folder.constData(), folder.constData(), nullptr, MS_BIND, nullptr), 0);
    ASSERT_EQ(
        ::mount(nullptr, folder.constData(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr),
        0);
    service.SetEnabled(true);
    TickUntilMessage(history::text::kReadOnly);
    ExpectPausedAndMonitorGoesOn(history::text::kReadOnly);
    service.SetEnabled(false);
    EXPECT_EQ(AllRows(Path()).size(), 20u);
    ::umount2(folder.constData(), MNT_DETACH);
}

TEST_F(HistoryFaultsTest, AFullDisk) {
    if (!g_privateMounts) GTEST_SKIP() << "needs a mount namespace of its own (root)";
    const QByteArray folder = QFileInfo(Path()).path().toLocal8Bit();
    ASSERT_TRUE(QDir().mkpath(QFileInfo(Path()).path()));
    // A 256 KiB tmpfs: the first 100 connections fit, and later ticks of 400 new connections each
    // fill it.
    ASSERT_EQ(::mount("tarvex-history-test", folder.constData(), "tmpfs", 0, "size=256k"), 0);

    service.SetEnabled(true);
    NewConnections(100);
    monitor.RefreshTick();
    QCoreApplication::processEvents();
    service.WaitIdle();
    // On failure, the status text shows why the first batch did not land.
    ASSERT_EQ(AllRows(Path()).size(), 100u) << view.status[1];

    TickUntilMessage(history::text::kDiskFull, 400);
    ExpectPausedAndMonitorGoesOn(history::text::kDiskFull);
    service.SetEnabled(false);

    history::HistoryDatabase db;
    ASSERT_TRUE(db.Open(Path(), history::HistoryDatabase::Mode::Read));
    EXPECT_EQ(db.IntegrityCheck(), "ok");
    // At least the first batch, plus any later batch that committed before the disk filled.
    EXPECT_GE(db.RowCount(), 100);
    ::umount2(folder.constData(), MNT_DETACH);
}

// A header version no step leads from (negative, or past ours), or a step that does not fit the
// file's tables: one message, the history paused, and not one byte of the file changed.
TEST_F(HistoryFaultsTest, AVersionThatCannotBeMigratedPausesAndLeavesTheFile) {
    struct Case {
        const char* name;
        // When fromOurs is false, only the folder exists, and the SQLite driver creates the file
        // on open.
        std::vector<QString> sql;  // on a file of our version with 20 rows, or on a new file
        bool fromOurs;
        const char* message;
    };
    // One past the version this build writes, so it must be refused as too new.
    const QString newer = QStringLiteral("PRAGMA user_version = %1")
                              .arg(history::HistoryDatabase::kSchemaVersion + 1);
    const std::vector<Case> cases = {
        {"minus one", {QStringLiteral("PRAGMA user_version = -1")}, true, history::text::kCorrupt},
        {"INT_MIN",
         {QStringLiteral("PRAGMA user_version = %1").arg(INT_MIN)},
         true,
         history::text::kCorrupt},
        {"huge",
         {QStringLiteral("PRAGMA user_version = %1").arg(INT_MAX)},
         true,
         history::text::kTooNew},
        {"one newer", {newer}, true, history::text::kTooNew},
        {"a step that does not fit",
         {QStringLiteral("CREATE TABLE other (x INTEGER)"),
          QStringLiteral("PRAGMA user_version = 1")},
         false,
         history::text::kCorrupt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh file.
        QFile::remove(Path());
        if (c.fromOurs) {
            StoreSome(20);
        } else {
            ASSERT_TRUE(QDir().mkpath(QFileInfo(Path()).path()));
        }
        {
            // A connection of its own, closed when the inner scope ends, so that removeDatabase
            // below finds no handle still in use.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "raw");
            db.setDatabaseName(Path());
            ASSERT_TRUE(db.open());
            QSqlQuery query(db);
            for (const QString& sql : c.sql) ASSERT_TRUE(query.exec(sql)) << sql.toStdString();
        }
        QSqlDatabase::removeDatabase("raw");
        const QByteArray before = FileBytes();
        // An empty file would make the byte comparison at the end prove nothing.
        ASSERT_FALSE(before.isEmpty());

        // Clearing last case's message keeps it from satisfying TickUntilMessage and from being
        // counted by the once-only check.
        view.statusLog.clear();
        view.status[1].clear();
        service.SetEnabled(true);
        TickUntilMessage(c.message);
        ExpectPausedAndMonitorGoesOn(c.message);
        service.SetEnabled(false);
        EXPECT_EQ(FileBytes(), before);
    }
}

}  // namespace
}  // namespace tarvex::test
