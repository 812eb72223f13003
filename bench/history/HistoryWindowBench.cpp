// The history window over a big file: how long until the first rows show, the resident memory
// while it is open and after it closed, and how long closing it takes while it reads. Each run
// is a fresh process, the figures are the medians of the runs.
// Usage: tarvex_history_window_bench [--rows N] [--runs K] [--file PATH]
//        (a file of N rows is made in a temporary folder, or at PATH when none is there yet)
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/HistoryTable.h"
#include "core/Settings.h"
#include "gui/dialogs/HistoryDialog.h"
#include "platform/history/HistoryDatabase.h"
#ifdef TARVEX_BENCH_OLD_DIALOG
#include "platform/linux/LinuxPlatform.h"
#endif

namespace {

using namespace tarvex;

// A fixed clock for both the made rows and the window. Each row's times are counted back from it,
// so the window's notion of now always matches the file.
constexpr int64_t kClockMs = 1'700'000'000'000;

// Resident set size in kB, read from the VmRSS line. That line has the form "VmRSS:", padding, the
// number, then "kB", so the first field after the label is the figure. It returns -1 when the file
// cannot be read or has no such line.
long ResidentKb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toLong();
    }
    return -1;
}

// Runs the event loop for about `ms` milliseconds. Each processEvents call is capped at 10 ms so
// the timer is checked often.
void Pump(int ms) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 10);
}

// Fills `path` with `rows` rows in a single SQL statement, which is far faster than writing rows
// one at a time.
bool MakeFile(const QString& path, int rows) {
    {
        // The sightings table is not created here. The HistoryDatabase is opened for writing
        // first, and its scope closes it before the Qt connection opens the same path.
        history::HistoryDatabase db;
        if (!db.Open(path, history::HistoryDatabase::Mode::Write)) return false;
    }
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "bench");
        db.setDatabaseName(path);
        QSqlQuery query(db);
        // The SQL needs modulo signs, and those would clash with QString::arg's placeholders. So
        // "%4" stands where each sign goes and the last arg fills it with a literal percent. For
        // row i = 25000 that gives local port 45000, program 'prog-3', and last seen 25000 ms
        // before kClockMs. Every row is stored as closed (open = 0).
        ok = db.open() &&
             query.exec(QStringLiteral(
                            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n"
                            " WHERE i < %1) INSERT INTO sightings (first_seen, last_seen,"
                            " protocol, family, local_addr, local_port, remote_addr, remote_port,"
                            " state, host_name, program, bytes_sent, bytes_received, open)"
                            " SELECT %2 - i - 1000, %2 - i, %3, 4, x'7f000001', 40000 + i %4"
                            " 20000, randomblob(4), 443, 5, 'host-' || i, 'prog-' || (i %4 7),"
                            " i, 2 * i, 0 FROM n")
                            .arg(rows)
                            .arg(kClockMs)
                            .arg(kProtocolTcp)
                            .arg(QStringLiteral("%")));
        // On failure the SQLite error goes to standard error and the function returns false, so
        // main ends with exit code 1.
        if (!ok) std::fprintf(stderr, "%s\n", query.lastError().text().toUtf8().constData());
    }
    // Qt requires every QSqlDatabase and QSqlQuery on a connection to be gone before it is
    // removed; the scope above destroys them first.
    QSqlDatabase::removeDatabase("bench");
    return ok;
}

std::unique_ptr<HistoryDialog> OpenWindow(const QString& path) {
    SettingsRecord settings{};
    DefaultSettings(settings);
    const auto clock = [] { return kClockMs; };
#ifdef TARVEX_BENCH_OLD_DIALOG
    // Static, so the platform object still exists after this function returns while the dialog it
    // was handed to lives on.
    static LinuxPlatform platform;
    return std::make_unique<HistoryDialog>(path, settings, clock, platform,
                                           HistoryDialog::Limits{});
#else
    return std::make_unique<HistoryDialog>(path, settings, clock, HistoryDialog::Limits{});
#endif
}

// One run in this process: "first-ms rss-open-kb close-ms rss-closed-kb" on standard output.
// `sorted`: the window is sorted by first sight at once (a sort over every row) and closed half
// a second later, while that read runs.
// `scrolled`: then scrolled to the end until no more rows come; the first figure is that time.
int RunOnce(const QString& path, bool sorted, bool scrolled, const QString& waitFor) {
    auto dialog = OpenWindow(path);
    dialog->show();
    // The table and filter are found by the object names the dialog publishes.
    auto* table = dialog->findChild<QTableView*>(HistoryDialog::kTableName);
    QElapsedTimer timer;
    timer.start();
    // Stays -1 in the sorted run: only its close figures are used.
    long firstMs = -1;
    long openKb = -1;
    // Waits for the window's first read to end before starting the clock, so only the second read
    // is timed.
    if (!waitFor.isEmpty()) {
        // How long a read over every row takes: sorted by first sight until its first rows,
        // or a filter no row passes until its end.
        while (dialog->Reading()) QApplication::processEvents(QEventLoop::AllEvents, 10);
        timer.restart();
        if (waitFor == QStringLiteral("sort")) {
            table->sortByColumn(history::column::FirstSeen, Qt::AscendingOrder);
        } else {
            dialog->findChild<QLineEdit*>(HistoryDialog::kFilterName)
                ->setText(QStringLiteral("нигде"));
            dialog->Reload();
        }
        while (dialog->Reading()) QApplication::processEvents(QEventLoop::AllEvents, 10);
        // Taken once Reading() turns false, that is, when the timed read is over.
        firstMs = static_cast<long>(timer.elapsed());
        openKb = ResidentKb();
    } else if (sorted) {
        table->sortByColumn(history::column::FirstSeen, Qt::AscendingOrder);
        Pump(500);
    } else {
        // Waits for the first row at most ten minutes. On an empty file this returns the timeout
        // rather than a first-rows time.
        while (table->model()->rowCount() == 0 && timer.elapsed() < 600'000) {
            QApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        firstMs = static_cast<long>(timer.elapsed());
        // A second of events before sampling memory, so the figure is taken after the first rows
        // have been shown.
        Pump(1000);
        openKb = ResidentKb();
    }
    if (scrolled) {
        // Scrolled to the end again and again until the window holds all it may.
        timer.restart();
        // -1 can never equal a row count, so the loop runs at least once.
        int rows = -1;
        // Stops when a pass through scrolling and reading adds no rows, or after ten minutes.
        while (rows != table->model()->rowCount() && timer.elapsed() < 600'000) {
            rows = table->model()->rowCount();
            table->scrollToBottom();
            Pump(50);
            while (dialog->Reading()) QApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        firstMs = static_cast<long>(timer.elapsed());
        openKb = ResidentKb();
        // Goes to standard error so standard output holds only the four figures the parent parses.
        std::fprintf(stderr, "scrolled to %d rows\n", table->model()->rowCount());
    }
    timer.restart();
    // Destroying the dialog is the close being timed, including any read still running in the
    // sorted run.
    dialog.reset();
    const long closeMs = static_cast<long>(timer.elapsed());
    // Lets deferred deletions and events run before the resident size after close is taken.
    Pump(1000);
    std::printf("%ld %ld %ld %ld\n", firstMs, openKb, closeMs, ResidentKb());
    return 0;
}

// Upper median for an even count: {3, 1, 4, 2} sorts to {1, 2, 3, 4} and gives index 2, that is,
// 3. An empty list gives -1.
long Median(std::vector<long> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? -1 : values[values.size() / 2];
}

// Runs this program again with "--one", so each measurement starts in a fresh process. Anything
// other than four numbers on the child's output gives an empty vector.
std::vector<long> RunChild(const char* self, const QString& path, const char* mode) {
    std::string command = std::string(self) + " --one " + path.toStdString() + " " + mode;
    std::vector<long> figures;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        long a = 0, b = 0, c = 0, d = 0;
        if (std::fscanf(pipe, "%ld %ld %ld %ld", &a, &b, &c, &d) == 4) figures = {a, b, c, d};
        ::pclose(pipe);
    }
    return figures;
}

}  // namespace

int main(int argc, char** argv) {
    // Offscreen unless a platform is set, so the bench runs without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    int rows = 2'000'000;
    int runs = 3;
    QString file;
    bool one = false;
    bool sorted = false;
    bool scrolled = false;
    QString waitFor;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--rows") == 0 && i + 1 < argc) rows = std::atoi(argv[++i]);
        if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) runs = std::atoi(argv[++i]);
        if (std::strcmp(argv[i], "--file") == 0 && i + 1 < argc) file = argv[++i];
        // Child mode: the file to open follows, and the mode flags come after it.
        if (std::strcmp(argv[i], "--one") == 0 && i + 1 < argc) {
            one = true;
            file = argv[++i];
        }
        if (std::strcmp(argv[i], "--sorted") == 0) sorted = true;
        if (std::strcmp(argv[i], "--scrolled") == 0) scrolled = true;
        if (std::strcmp(argv[i], "--wait") == 0 && i + 1 < argc) waitFor = argv[++i];
    }
    QApplication app(argc, argv);
    // A child measures once and exits; the rest of main is the parent.
    if (one) return RunOnce(file, sorted, scrolled, waitFor);

    // Only used when no --file was given; the folder and the file made in it are removed when main
    // returns.
    QTemporaryDir dir;
    if (file.isEmpty()) file = dir.filePath(QStringLiteral("history.sqlite"));
    // An existing file is reused as it stands, and --rows then has no effect.
    if (!QFile::exists(file)) {
        QElapsedTimer timer;
        timer.start();
        if (!MakeFile(file, rows)) return 1;
        std::printf("made %d rows (%lld MB) in %lld ms\n", rows,
                    static_cast<long long>(QFile(file).size() >> 20),
                    static_cast<long long>(timer.elapsed()));
    }
    std::vector<long> first, open, closeIdle, closedKb, closeSorted, closedSortedKb;
    for (int r = 0; r < runs; ++r) {
        const std::vector<long> a = RunChild(argv[0], file, "");
        const std::vector<long> b = RunChild(argv[0], file, "--sorted");
        // The plain and sorted runs are required. The scrolled and wait runs below only print when
        // they succeed and never enter the medians.
        if (a.size() != 4 || b.size() != 4) return 1;
        std::printf(
            "run %d: first rows %ld ms, open %ld MB, close %ld ms, after %ld MB;"
            " sorted: close %ld ms, after %ld MB\n",
            r + 1, a[0], a[1] / 1024, a[2], a[3] / 1024, b[2], b[3] / 1024);
#ifndef TARVEX_BENCH_OLD_DIALOG
        const std::vector<long> c = RunChild(argv[0], file, "--scrolled");
        if (c.size() == 4) {
            std::printf(
                "run %d: scrolled to the end in %ld ms, open %ld MB, close %ld ms,"
                " after %ld MB\n",
                r + 1, c[0], c[1] / 1024, c[2], c[3] / 1024);
        }
        for (const char* wait : {"sort", "filter"}) {
            const std::string mode = std::string("--wait ") + wait;
            const std::vector<long> d = RunChild(argv[0], file, mode.c_str());
            if (d.size() == 4) {
                std::printf("run %d: %s over every row: %ld ms, %ld MB\n", r + 1, wait, d[0],
                            d[1] / 1024);
            }
        }
#endif
        // Flushes so each run's lines appear before the next child starts, even when standard
        // output is a pipe.
        std::fflush(stdout);
        first.push_back(a[0]);
        open.push_back(a[1]);
        closeIdle.push_back(a[2]);
        closedKb.push_back(a[3]);
        closeSorted.push_back(b[2]);
        closedSortedKb.push_back(b[3]);
    }
    std::printf(
        "median of %d: first rows %ld ms, resident while open %ld MB, close %ld ms,"
        " resident after close %ld MB; closed while sorting: %ld ms, then %ld MB\n",
        runs, Median(first), Median(open) / 1024, Median(closeIdle), Median(closedKb) / 1024,
        Median(closeSorted), Median(closedSortedKb) / 1024);
    return 0;
}
