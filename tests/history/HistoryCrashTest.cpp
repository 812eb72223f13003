// kill -9 while a batch is written, 50 times over one file: every time the file is sound and
// at most the batch that was being written is missing.
#include <signal.h>

#include <QProcess>
#include <QRandomGenerator>
#include <QThread>

#include "HistoryFixture.h"

namespace tarvex::test {
namespace {

using HistoryCrashTest = HistoryFixture;

// The number in the last whole "committed N" line of `output`, or 0.
int LastCommitted(const QByteArray& output) {
    int last = 0;
    for (const QByteArray& line : output.split('\n')) {
        if (line.startsWith("committed ")) last = line.mid(10).toInt();
    }
    return last;
}

TEST_F(HistoryCrashTest, KilledWhileWritingFiftyTimes) {
    constexpr int kRows = 300;  // connections per batch
    QRandomGenerator random(14);
    for (int round = 0; round < 50; ++round) {
        SCOPED_TRACE(round);
        QProcess writer;
        writer.start(QStringLiteral(TARVEX_HISTORY_CHILD),
                     {QStringLiteral("write"), Path(), QString::number(kRows)});
        ASSERT_TRUE(writer.waitForStarted(30000));
        // Let it commit a batch or a few, then kill it at a moment of its writing.
        QByteArray output;
        const int wanted = 1 + round % 3;
        while (output.count("committed") < wanted) {
            ASSERT_TRUE(writer.waitForReadyRead(30000))
                << writer.readAllStandardError().toStdString();
            output += writer.readAllStandardOutput();
        }
        QThread::usleep(random.bounded(20000));
        ::kill(static_cast<pid_t>(writer.processId()), SIGKILL);
        ASSERT_TRUE(writer.waitForFinished(30000));
        output += writer.readAllStandardOutput();
        const int committed = LastCommitted(output);

        history::HistoryDatabase db;
        ASSERT_TRUE(db.Open(Path(), history::HistoryDatabase::Mode::Write));
        ASSERT_EQ(db.IntegrityCheck(), "ok");
        const int64_t rows = db.RowCount();
        EXPECT_EQ(rows % kRows, 0) << "a batch is stored whole or not at all";
        EXPECT_GE(rows / kRows, committed) << "a committed batch is never lost";
        EXPECT_LE(rows / kRows, committed + 1);
    }
}

}  // namespace
}  // namespace tarvex::test
