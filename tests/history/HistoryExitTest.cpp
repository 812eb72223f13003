// Exit while the history's disk does not answer: the filesystem under the writer frozen (as a
// snapshot tool or a stalled device would leave it), so its next write blocks in the kernel.
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <cstdlib>

#include "HistoryFixture.h"
#include "gui/workers/HistoryWriter.h"
#include "platform/history/HistoryKeeper.h"
#include "platform/linux/UniqueFd.h"

namespace tarvex::test {
namespace {

using namespace std::chrono_literals;

// A small ext4 filesystem on a loop device, mounted in the test's own mount namespace; thawed
// and unmounted whatever the test's outcome.
class FreezableDisk {
  public:
    explicit FreezableDisk(const QString& dir) : image_(dir + "/disk.img"), folder_(dir + "/mnt") {
        QDir().mkpath(folder_);
        QFile image(image_);
        if (!image.open(QIODevice::WriteOnly) || !image.resize(16 << 20)) {
            why_ = "no room for the disk image";
            return;
        }
        image.close();
        const QString mkfs = "mkfs.ext4 -q -F " + image_ + " >/dev/null 2>&1";
        const QString mount = "mount -o loop " + image_ + " " + folder_ + " >/dev/null 2>&1";
        if (std::system(mkfs.toLocal8Bit().constData()) != 0) {
            why_ = "mkfs.ext4 failed";
        } else if (std::system(mount.toLocal8Bit().constData()) != 0) {
            why_ = "no loop device to mount the image on";
        } else {
            mounted_ = true;
        }
    }
    ~FreezableDisk() {
        Thaw();
        if (mounted_) ::umount2(folder_.toLocal8Bit().constData(), MNT_DETACH);
    }

    bool Mounted() const { return mounted_; }
    const char* Why() const { return why_; }
    QString Folder() const { return folder_; }

    bool Freeze() {
        fd_ = UniqueFd(::open(folder_.toLocal8Bit().constData(), O_RDONLY | O_DIRECTORY));
        frozen_ = fd_.Valid() && ::ioctl(fd_.Get(), FIFREEZE, 0) == 0;
        return frozen_;
    }
    void Thaw() {
        if (frozen_) ::ioctl(fd_.Get(), FITHAW, 0);
        frozen_ = false;
    }

  private:
    QString image_;
    QString folder_;
    const char* why_ = "";
    bool mounted_ = false;
    bool frozen_ = false;
    UniqueFd fd_;
};

using HistoryExitTest = HistoryFixture;

TEST_F(HistoryExitTest, StoppingGivesUpOnAWriterStuckOnAFrozenDiskAndTheFileStaysWhole) {
    if (!g_privateMounts) GTEST_SKIP() << "needs a mount namespace of its own (root)";
    FreezableDisk disk(dir.path());
    if (!disk.Mounted()) GTEST_SKIP() << disk.Why();
    const QString path = disk.Folder() + "/history.sqlite";
    {
        // The clock is the writer thread's too, and that thread may outlive this scope.
        const int64_t at = now;
        HistoryWriter writer(
            path, history::PolicyOf({}), [at] { return at; }, nullptr, 500ms);
        writer.Start();
        writer.Submit(Connections(0, 50, now));
        writer.WaitIdle();
        ASSERT_EQ(writer.Figures().written, 1u);

        ASSERT_TRUE(disk.Freeze());
        writer.Submit(Connections(50, 50, now + 1000));
        // The batch cannot reach the disk: the wait is bounded, the thread left behind.
        EXPECT_FALSE(writer.Stop());
    }
    disk.Thaw();

    // The thread left behind ends once its disk answers, and lets the file go.
    bool taken = false;
    QElapsedTimer waited;
    waited.start();
    while (!taken && waited.elapsed() < 60'000) {
        history::HistoryKeeper keeper(path, history::PolicyOf({}), [this] { return now; });
        taken = static_cast<bool>(keeper.Start());
        if (!taken) QThread::msleep(50);
    }
    ASSERT_TRUE(taken) << "the writer left behind never let the file go";

    history::HistoryDatabase db;
    ASSERT_TRUE(db.Open(path, history::HistoryDatabase::Mode::Read));
    EXPECT_EQ(db.IntegrityCheck(), "ok");
    // The committed batch is kept; the one on its way is there whole or not at all.
    const int64_t rows = db.RowCount();
    EXPECT_TRUE(rows == 50 || rows == 100) << rows;
}

}  // namespace
}  // namespace tarvex::test
