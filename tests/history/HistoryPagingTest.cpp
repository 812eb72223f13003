// The history window over a real file of two million rows: the first rows come at once, more
// as the table scrolls, and closing the window while it reads returns at once while the read
// stops by itself. Sorting, the quick filter and the export of a whole range on small files.
#include <sys/wait.h>
#include <unistd.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableView>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <memory>

#include "HistoryFixture.h"
#include "core/HistoryTable.h"
#include "core/Settings.h"
#include "gui/dialogs/HistoryDialog.h"
#include "gui/dialogs/HistoryModel.h"
#include "gui/workers/HistoryReads.h"

namespace tarvex::test {
namespace {

constexpr int kBigRows = 2'000'000;
constexpr int64_t kClockMs = 1'700'000'000'000;
constexpr int64_t kHourMs = 60LL * 60 * 1000;

int64_t Clock() { return kClockMs; }

// Pumps events until `done` holds; false after `boundMs`.
bool WaitFor(const std::function<bool()>& done, int boundMs = 30000) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > boundMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// Runs SQL on the file outside the program's own code.
void RawSql(const QString& path, const QString& sql) {
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "paging-raw");
        db.setDatabaseName(path);
        ASSERT_TRUE(db.open());
        QSqlQuery query(db);
        ASSERT_TRUE(query.exec(sql)) << query.lastError().text().toStdString();
    }
    QSqlDatabase::removeDatabase("paging-raw");
}

// `rows` ended connections made by SQLite itself in one statement: connection i last seen i ms
// before the clock (all within the last hour for two million), its host "host-i", its program
// one of seven, its counters i and 2i.
void MakeRows(const QString& path, int rows, int64_t stepMs = 1) {
    {
        history::HistoryDatabase db;
        ASSERT_TRUE(db.Open(path, history::HistoryDatabase::Mode::Write));
    }
    RawSql(path,
           QStringLiteral(
               "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1)"
               " INSERT INTO sightings (first_seen, last_seen, protocol, family, local_addr,"
               " local_port, remote_addr, remote_port, state, host_name, program, bytes_sent,"
               " bytes_received, open)"
               " SELECT %2 - i * %3 - 1000, %2 - i * %3, %4, 4, x'7f000001', 40000 + i %% 20000,"
               " randomblob(4), 443, 5, 'host-' || i, 'prog-' || (i %% 7), i, 2 * i, 0 FROM n")
               .arg(rows)
               .arg(kClockMs)
               .arg(stepMs)
               .arg(kProtocolTcp)
               .replace(QStringLiteral("%%"), QStringLiteral("%")));
}

// The two-million-row file, made once per run.
QString BigFile() {
    static QTemporaryDir dir;
    static QString path;
    if (path.isEmpty()) {
        QElapsedTimer timer;
        timer.start();
        const QString made = dir.filePath(QStringLiteral("big.sqlite"));
        MakeRows(made, kBigRows);
        std::printf("[ info ] %d rows made in %lld ms\n", kBigRows,
                    static_cast<long long>(timer.elapsed()));
        path = made;
    }
    return path;
}

SettingsRecord Defaults() {
    SettingsRecord settings{};
    DefaultSettings(settings);
    return settings;
}

struct Window {
    explicit Window(const QString& path)
        : dialog(
              std::make_unique<HistoryDialog>(path, Defaults(), Clock, HistoryDialog::Limits{})) {
        table = dialog->findChild<QTableView*>(HistoryDialog::kTableName);
        filter = dialog->findChild<QLineEdit*>(HistoryDialog::kFilterName);
        count = dialog->findChild<QLabel*>(HistoryDialog::kCountName);
        model = dynamic_cast<HistoryModel*>(table->model());
    }
    QString Cell(int row, int column) const { return model->index(row, column).data().toString(); }
    bool WaitRead() {
        return WaitFor([this] { return !dialog->Reading(); });
    }

    std::unique_ptr<HistoryDialog> dialog;
    QTableView* table = nullptr;
    QLineEdit* filter = nullptr;
    QLabel* count = nullptr;
    HistoryModel* model = nullptr;
};

TEST(HistoryPagingTest, TheFirstRowsComeAtOnceAndScrollingFetchesMore) {
    const QString path = BigFile();
    QElapsedTimer timer;
    timer.start();
    Window window(path);
    window.dialog->show();
    ASSERT_TRUE(WaitFor([&] { return window.model->rowCount() > 0; }, 10000));
    std::printf("[ info ] first rows of %d after %lld ms\n", kBigRows,
                static_cast<long long>(timer.elapsed()));
    // A page, not the file: the reading went on while the whole file would take many seconds.
    ASSERT_TRUE(window.WaitRead());
    EXPECT_EQ(window.model->rowCount(), history::kPageRows);
    EXPECT_EQ(window.count->text(), QStringLiteral("Показано записей: 500, есть ещё"));
    EXPECT_EQ(window.Cell(0, history::column::Remote), QStringLiteral("host-1:https"));

    // Each scroll to the end asks for the next page, newest first across the pages.
    for (int pages = 2; pages <= 4; ++pages) {
        window.table->scrollToBottom();
        ASSERT_TRUE(
            WaitFor([&] { return window.model->rowCount() == pages * history::kPageRows; }, 10000))
            << window.model->rowCount();
    }
    for (int row = 1; row < window.model->rowCount(); ++row) {
        ASSERT_GT(window.model->Row(row - 1).sighting.lastSeenMs,
                  window.model->Row(row).sighting.lastSeenMs)
            << row;
    }
    EXPECT_EQ(window.Cell(1999, history::column::Remote), QStringLiteral("host-2000:https"));
}

// What the window is busy with when it is closed: a sort SQLite does over every row before the
// first comes, a filter no row passes, and a read that waits for the user to scroll.
struct CloseCase {
    const char* name;
    std::function<void(Window&)> start;
    bool stillReading;  // the read is still at work when the window closes
};

class HistoryCloseTest : public ::testing::TestWithParam<CloseCase> {};

TEST_P(HistoryCloseTest, ClosingWhileItReadsReturnsAtOnceAndTheReadEndsByItself) {
    const QString path = BigFile();
    auto window = std::make_unique<Window>(path);
    window->dialog->show();
    ASSERT_TRUE(WaitFor([&] { return window->model->rowCount() > 0; }, 10000));
    GetParam().start(*window);

    // The event loop runs on while the read works.
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
    ticker.start(10);
    ASSERT_TRUE(WaitFor([&] { return ticks >= 10; }, 5000));
    if (GetParam().stillReading) {
        ASSERT_TRUE(window->dialog->Reading()) << "the read ended before the window closed";
    }

    QElapsedTimer timer;
    timer.start();
    window.reset();
    const qint64 closeMs = timer.elapsed();
    std::printf("[ info ] %s: closed in %lld ms\n", GetParam().name,
                static_cast<long long>(closeMs));
    EXPECT_LT(closeMs, 1000);
    const int before = ticks;
    EXPECT_TRUE(WaitFor([&] { return ticks > before; }, 1000));
    // Stopped, not run to its end: the sort alone takes longer than this.
    EXPECT_TRUE(WaitFor([] { return HistoryReadsRunning() == 0; }, 3000))
        << HistoryReadsRunning() << " reads still running";
}

INSTANTIATE_TEST_SUITE_P(BigFile, HistoryCloseTest,
                         ::testing::Values(CloseCase{"sort",
                                                     [](Window& w) {
                                                         w.table->sortByColumn(
                                                             history::column::FirstSeen,
                                                             Qt::AscendingOrder);
                                                     },
                                                     true},
                                           CloseCase{"filter",
                                                     [](Window& w) {
                                                         w.filter->setText(
                                                             QStringLiteral("НИГДЕ-нет"));
                                                         w.dialog->Reload();
                                                     },
                                                     true},
                                           CloseCase{"idle", [](Window&) {}, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A few rows whose order and texts the test chooses.
void SmallFixture(const QString& path) {
    {
        history::HistoryDatabase db;
        ASSERT_TRUE(db.Open(path, history::HistoryDatabase::Mode::Write));
    }
    const int64_t t = kClockMs - 60'000;
    RawSql(path,
           QStringLiteral(
               "INSERT INTO sightings (id, first_seen, last_seen, protocol, family, local_addr,"
               " local_port, remote_addr, remote_port, state, host_name, program, bytes_sent,"
               " bytes_received, open) VALUES"
               " (1, %1 - 900, %1 - 40, %2, 4, x'7f000001', 40001, x'0a000002', 443, 5,"
               "  'Сервер-Почты', 'Почта', 300, 1, 0),"
               " (2, %1 - 800, %1 - 30, %2, 4, x'7f000001', 40002, x'0a000003', 80, 5,"
               "  'web.example', 'браузер', 10, 2, 0),"
               " (3, %1 - 700, %1 - 20, %2, 4, x'7f000001', 40003, x'0a000001', 22, 2,"
               "  NULL, NULL, NULL, NULL, 0),"
               " (4, %1 - 600, %1 - 10, %3, 4, x'00000000', 53, x'00000000', 0, 0,"
               "  NULL, 'resolver', 5000, 5000, 0),"
               " (5, %1 - 9999999, %1 - 9999999, %2, 4, x'7f000001', 40005, x'0a000005', 443,"
               "  5, 'old.example', 'Почта', 1, 1, 0)")
               .arg(t)
               .arg(kProtocolTcp)
               .arg(kProtocolUdp));
}

struct OrderCase {
    int column;
    Qt::SortOrder order;
    const char* filter;
    std::vector<int64_t> ids;  // the rows shown, in order
};

TEST(HistoryPagingTest, SortAndFilterAreDoneByTheReadOnEveryRow) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("small.sqlite"));
    SmallFixture(path);
    Window window(path);
    ASSERT_TRUE(window.WaitRead());
    const auto ids = [&] {
        std::vector<int64_t> shown;
        for (int r = 0; r < window.model->rowCount(); ++r) shown.push_back(window.model->Row(r).id);
        return shown;
    };
    // Opened on the last hour, newest first: row 5 is older.
    EXPECT_EQ(ids(), (std::vector<int64_t>{4, 3, 2, 1}));
    EXPECT_EQ(window.count->text(), QStringLiteral("Записей: 4"));

    namespace col = history::column;
    const OrderCase cases[] = {
        {col::LastSeen, Qt::AscendingOrder, "", {1, 2, 3, 4}},
        {col::Sent, Qt::DescendingOrder, "", {4, 1, 2, 3}},  // no counters: last
        {col::Sent, Qt::AscendingOrder, "", {3, 2, 1, 4}},
        {col::Program, Qt::AscendingOrder, "", {3, 4, 1, 2}},  // none, Latin, then Cyrillic
        {col::Protocol, Qt::DescendingOrder, "", {4, 3, 2, 1}},
        {col::State, Qt::AscendingOrder, "", {4, 3, 1, 2}},
        // UDP's "*:*", then addresses, then names.
        {col::Remote, Qt::AscendingOrder, "", {4, 3, 2, 1}},
        {col::LastSeen, Qt::DescendingOrder, "ПОЧТ", {1}},
        {col::LastSeen, Qt::DescendingOrder, "сервер-почты почта", {1}},
        {col::LastSeen, Qt::DescendingOrder, "БРАУЗЕР", {2}},
        {col::LastSeen, Qt::DescendingOrder, "https", {1}},
        {col::LastSeen, Qt::DescendingOrder, "*:*", {4}},
        {col::LastSeen, Qt::DescendingOrder, "почтальон", {}},
        {col::FirstSeen, Qt::AscendingOrder, "example", {2}},
    };
    for (const OrderCase& c : cases) {
        window.filter->setText(QString::fromUtf8(c.filter));
        window.table->sortByColumn(c.column, c.order);
        ASSERT_TRUE(window.WaitRead());
        EXPECT_EQ(ids(), c.ids) << c.column << " " << c.order << " " << c.filter;
        EXPECT_EQ(window.count->text(),
                  QStringLiteral("Записей: %1").arg(static_cast<int>(c.ids.size())));
    }
}

TEST(HistoryPagingTest, TheExportOfARangeWritesEveryRowOfItNotOnlyThoseRead) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("medium.sqlite"));
    // 6000 connections a second apart: 3600 of them in the last hour.
    MakeRows(path, 6000, 1000);
    constexpr int kInHour = 3600;
    Window window(path);
    ASSERT_TRUE(window.WaitRead());
    ASSERT_EQ(window.model->rowCount(), history::kPageRows);

    auto* csv = window.dialog->findChild<QPushButton*>(HistoryDialog::kExportCsvName);
    auto* json = window.dialog->findChild<QPushButton*>(HistoryDialog::kExportJsonName);
    auto* status = window.dialog->findChild<QLabel*>(HistoryDialog::kExportStatusName);
    ASSERT_TRUE(csv && json && status);
    const auto exportTo = [&](QPushButton* button, const QString& file) {
        window.dialog->exportPathAsker = [file](bool) { return file; };
        button->click();
        return WaitFor([&] { return !window.dialog->Exporting(); });
    };
    const auto readAll = [](const QString& file) {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };

    struct Case {
        const char* filter;
        int rows;
        const char* first;  // the first row's remote end
        const char* last;
    };
    // host-12, host-120..129, host-1200..1299; the newest first as the window shows them.
    for (const Case& c : {Case{"", kInHour, "host-1:https", "host-3600:https"},
                          Case{"HOST-12", 111, "host-12:https", "host-1299:https"}}) {
        window.filter->setText(QString::fromUtf8(c.filter));
        ASSERT_TRUE(window.WaitRead());
        const QString csvPath = dir.filePath(QStringLiteral("h.csv"));
        const QString jsonPath = dir.filePath(QStringLiteral("h.json"));
        ASSERT_TRUE(exportTo(csv, csvPath));
        EXPECT_EQ(status->text(),
                  QStringLiteral("Экспортировано %1 записей в %2").arg(c.rows).arg(csvPath));
        ASSERT_TRUE(exportTo(json, jsonPath));
        EXPECT_EQ(status->text(),
                  QStringLiteral("Экспортировано %1 записей в %2").arg(c.rows).arg(jsonPath));

        const QList<QByteArray> lines = readAll(csvPath).split('\n');
        ASSERT_EQ(lines.size(), c.rows + 2) << c.filter;  // the header, and "" after the last
        EXPECT_TRUE(lines[1].startsWith(QByteArray(c.first) + ',')) << lines[1].toStdString();
        EXPECT_TRUE(lines[c.rows].startsWith(QByteArray(c.last) + ','));
        QJsonParseError error{};
        const QJsonDocument doc = QJsonDocument::fromJson(readAll(jsonPath), &error);
        ASSERT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
        const QJsonArray rows = doc.array();
        ASSERT_EQ(rows.size(), c.rows);
        const QString remote = QStringLiteral("Удаленный Ад-с");
        EXPECT_EQ(rows.first().toObject().value(remote).toString(), QString::fromUtf8(c.first));
        EXPECT_EQ(rows.last().toObject().value(remote).toString(), QString::fromUtf8(c.last));
        for (int i = 1; i < rows.size(); ++i) {
            const QString ms = QStringLiteral("Последний раз: мс");
            ASSERT_GT(rows[i - 1].toObject().value(ms).toInteger(),
                      rows[i].toObject().value(ms).toInteger());
        }
    }

    // A folder that is not there: nothing written, and the reason said.
    const QString nowhere = dir.filePath(QStringLiteral("no-such-folder/h.csv"));
    ASSERT_TRUE(exportTo(csv, nowhere));
    EXPECT_TRUE(status->text().startsWith(QStringLiteral("Экспорт не записан в ") + nowhere))
        << status->text().toStdString();
    EXPECT_FALSE(QFile::exists(nowhere));
}

// The writer's side of a file a read holds: rows written and the log checkpointed to nothing.
class Writer {
  public:
    explicit Writer(const QString& path) {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "paging-writer");
        db.setDatabaseName(path);
        db.open();
    }
    ~Writer() { QSqlDatabase::removeDatabase("paging-writer"); }
    // A row far older than any range the test reads.
    bool WriteOld() {
        QSqlQuery query(QSqlDatabase::database("paging-writer"));
        return query.exec(
            QStringLiteral("INSERT INTO sightings (first_seen, last_seen, protocol, family,"
                           " local_addr, local_port, remote_addr, remote_port, state, open)"
                           " VALUES (0, 0, %1, 4, x'7f000001', 1, x'0a000001', 2, 5, 0)")
                .arg(kProtocolTcp));
    }
    // True when the whole log went into the file: no reader holds an older snapshot.
    bool Checkpointed() {
        QSqlQuery query(QSqlDatabase::database("paging-writer"));
        return query.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)")) && query.next() &&
               query.value(0).toInt() == 0;
    }
};

TEST(HistoryPagingTest, AReadLeftIdleLetsTheLogStartOverAndGoesOnWhereItStopped) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("wal.sqlite"));
    MakeRows(path, 3000);
    Writer writer(path);
    ASSERT_TRUE(writer.WriteOld());  // the log holds frames when the reads take their snapshot
    QObject receiver;
    HistoryQuery query{path, {kClockMs - kHourMs, kClockMs}, {}, Defaults()};
    const auto start = [&](std::vector<HistoryPage>& pages, int idleMs) {
        return HistoryRead::Pages(
            query, history::kPageRows, &receiver,
            [&pages](HistoryPage page) { pages.push_back(std::move(page)); }, idleMs);
    };

    // A read that stays open holds its snapshot: the log cannot start over.
    std::vector<HistoryPage> held;
    auto holding = start(held, 600'000);
    ASSERT_TRUE(WaitFor([&] { return !held.empty(); }));
    ASSERT_TRUE(writer.WriteOld());
    EXPECT_FALSE(writer.Checkpointed());
    holding.reset();
    ASSERT_TRUE(WaitFor([] { return HistoryReadsRunning() == 0; }));

    std::vector<HistoryPage> pages;
    auto read = start(pages, 100);
    ASSERT_TRUE(WaitFor([&] { return !pages.empty(); }));
    ASSERT_TRUE(writer.WriteOld());
    EXPECT_TRUE(WaitFor([&] { return writer.Checkpointed(); }, 10000));

    // The next page follows the first, nothing given twice or left out.
    read->More();
    ASSERT_TRUE(WaitFor([&] { return pages.size() == 2; }));
    ASSERT_TRUE(pages[1].result);
    ASSERT_EQ(pages[1].rows.size(), static_cast<std::size_t>(history::kPageRows));
    EXPECT_EQ(pages[0].rows.back().sighting.hostName, "host-500");
    EXPECT_EQ(pages[1].rows.front().sighting.hostName, "host-501");
    EXPECT_EQ(pages[1].rows.back().sighting.hostName, "host-1000");
}

// A program that ends while its history window reads: the process is gone within a bound,
// cleanly, not after the read.
TEST(HistoryPagingTest, TheProgramEndsWhileAReadRunsWithinABound) {
    const QString path = BigFile();
    int toChild[2];
    int fromChild[2];
    ASSERT_EQ(::pipe(toChild), 0);
    ASSERT_EQ(::pipe(fromChild), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::dup2(toChild[0], 0);
        ::dup2(fromChild[1], 1);
        for (const int fd : {toChild[0], toChild[1], fromChild[0], fromChild[1]}) ::close(fd);
        ::execl(TARVEX_HISTORY_CHILD, TARVEX_HISTORY_CHILD, "browse",
                path.toLocal8Bit().constData(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(toChild[0]);
    ::close(fromChild[1]);
    FILE* out = ::fdopen(fromChild[0], "r");
    char line[64] = {};
    ASSERT_NE(std::fgets(line, sizeof line, out), nullptr);
    EXPECT_STREQ(line, "reading\n");
    QElapsedTimer timer;
    timer.start();
    ::close(toChild[1]);  // the child's cue to end
    int status = 0;
    pid_t done = 0;
    while ((done = ::waitpid(pid, &status, WNOHANG)) == 0 && timer.elapsed() < 10000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    if (done == 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
    }
    std::fclose(out);
    std::printf("[ info ] the child ended in %lld ms\n", static_cast<long long>(timer.elapsed()));
    ASSERT_EQ(done, pid) << "the child did not end within 10 s";
    EXPECT_LT(timer.elapsed(), 3000);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace tarvex::test
