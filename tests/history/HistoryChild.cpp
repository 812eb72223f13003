// A second copy of the history's writer, for the tests: `hold PATH` takes the file and keeps
// it until its standard input closes; `write PATH ROWS` writes batches of ROWS new connections
// without end, saying "committed N" after each commit, until it is killed. `browse PATH` opens
// the history window on the file sorted by first sight (a long sort), says "reading", and ends
// the program when its standard input closes, the read still running.
#include <poll.h>

#include <QApplication>
#include <QTableView>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/HistoryTable.h"
#include "core/Settings.h"
#include "gui/dialogs/HistoryDialog.h"
#include "platform/history/HistoryKeeper.h"

namespace {

using namespace tarvex;

int64_t WallMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

history::Batch NewConnections(int batchNumber, int rows) {
    history::Batch batch;
    for (int i = 0; i < rows; ++i) {
        const auto n = static_cast<uint32_t>(batchNumber * rows + i);
        history::Sighting s;
        s.key = history::Ipv4Key(kProtocolTcp, 0x0100007f, 40000, n, 443);
        s.state = 5;
        s.hostName = "host-" + std::to_string(n);
        s.firstSeenMs = s.lastSeenMs = WallMs();
        history::AddSighting(batch, std::move(s));
    }
    return batch;
}

int Hold(const QString& path) {
    history::HistoryKeeper keeper(path, history::PolicyOf({}), WallMs);
    const history::StoreResult result = keeper.Start();
    std::printf("%d\n", static_cast<int>(result.status));
    std::fflush(stdout);
    while (std::getchar() != EOF) {
    }
    return 0;
}

int WriteUntilKilled(const QString& path, int rows) {
    history::HistoryKeeper keeper(path, history::PolicyOf({}), WallMs);
    if (const auto result = keeper.Start(); !result) {
        std::fprintf(stderr, "start: %d %s\n", static_cast<int>(result.status),
                     result.detail.c_str());
        return 1;
    }
    // Numbers go on from what the file holds, so every batch writes connections of its own.
    const int first = static_cast<int>(keeper.Database()->RowCount() / rows);
    for (int batch = first;; ++batch) {
        if (const auto result = keeper.Write(NewConnections(batch, rows)); !result) {
            std::fprintf(stderr, "write: %s\n", result.detail.c_str());
            return 1;
        }
        std::printf("committed %d\n", batch + 1);
        std::fflush(stdout);
    }
}

bool InputClosed() {
    pollfd input{0, POLLIN, 0};
    return ::poll(&input, 1, 0) > 0;
}

int Browse(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    SettingsRecord settings{};
    DefaultSettings(settings);
    // The clock the test's files are written against.
    const auto clock = [] { return int64_t{1'700'000'000'000}; };
    HistoryDialog dialog(QString::fromLocal8Bit(argv[2]), settings, clock, {});
    dialog.show();
    dialog.findChild<QTableView*>(HistoryDialog::kTableName)
        ->sortByColumn(history::column::FirstSeen, Qt::AscendingOrder);
    std::printf("reading\n");
    std::fflush(stdout);
    while (!InputClosed()) QApplication::processEvents(QEventLoop::AllEvents, 10);
    return dialog.Reading() ? 0 : 3;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "browse") == 0) return Browse(argc, argv);
    QCoreApplication app(argc, argv);
    if (argc == 3 && std::strcmp(argv[1], "hold") == 0)
        return Hold(QString::fromLocal8Bit(argv[2]));
    if (argc == 4 && std::strcmp(argv[1], "write") == 0) {
        return WriteUntilKilled(QString::fromLocal8Bit(argv[2]), std::atoi(argv[3]));
    }
    std::fprintf(stderr, "usage: %s hold PATH | write PATH ROWS | browse PATH\n", argv[0]);
    return 2;
}
