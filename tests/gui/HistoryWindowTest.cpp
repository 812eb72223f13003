// The history from the window: "Вести историю" switches it on and off and keeps the choice in
// the view settings file; "История..." shows what was stored, driven offscreen.
#include <QComboBox>
#include <QCoreApplication>
#include <QDateTimeEdit>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QTableView>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>

#include "WindowFixture.h"
#include "core/Commands.h"
#include "core/HistoryTable.h"
#include "gui/dialogs/DialogHost.h"
#include "gui/dialogs/HistoryDialog.h"
#include "gui/history/HistoryService.h"
#include "platform/history/HistoryDatabase.h"
#include "platform/history/HistoryKeeper.h"

namespace tarvex::test {
namespace {

// One minute in milliseconds, the unit in which the sightings' times and WallClockMs are compared
// here.
constexpr int64_t kMinuteMs = 60 * 1000;

// Pumps events until `done` holds; false after a generous bound.
bool WaitFor(const std::function<bool()>& done) {
    // Polls `done` between event-processing slices of up to 20 ms, so queued signals from the
    // reader and export threads get delivered. The 30 s bound keeps a stuck read from hanging the
    // test; callers wrap the call in EXPECT_TRUE.
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > 30000) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// Fixture that adds a temporary folder for the settings file and the history database, so each
// test starts with neither present.
class HistoryWindowTest : public WindowFixture {
  protected:
    void SetUp() override {
        WindowFixture::SetUp();
        // Without a valid temporary folder the paths below would point nowhere, so the test stops
        // here.
        ASSERT_TRUE(dir.isValid());
    }

    MainWindow& BuildWithFiles() {
        // Builds the window by hand rather than through the fixture's helpers, because
        // historyFiles must be set before Construct for the history to use the temporary files.
        window = std::make_unique<MainWindow>(platform, settings, SettingsLoadOutcome::Loaded);
        // Warnings are collected in `warnings` instead of being shown, so nothing modal blocks an
        // offscreen run.
        window->warningPresenter = [this](const QString& text) { warnings << text; };
        window->historyFiles = {IniPath(), DatabasePath()};
        window->Construct();
        // Waiting for the first read of the connections gives every test a filled table and an
        // idle reader before it starts.
        WaitForReads();
        return *window;
    }

    QString IniPath() const { return dir.filePath(QStringLiteral("tarvex-extended.ini")); }
    QString DatabasePath() const { return dir.filePath(QStringLiteral("data/history.sqlite")); }

    // Stores `sightings`, one batch each, through the writer's own keeper.
    void Store(const std::vector<history::Sighting>& sightings) {
        // A keeper of its own on the same database file, with the default policy and the wall
        // clock. It goes out of scope at the end of Store, before the window opens the file.
        history::HistoryKeeper keeper(DatabasePath(), history::PolicyOf({}), WallClockMs);
        ASSERT_TRUE(keeper.Start());
        for (const history::Sighting& s : sightings) {
            // One batch per sighting, so each Write stores exactly one connection.
            history::Batch batch;
            history::AddSighting(batch, s);
            ASSERT_TRUE(keeper.Write(batch));
        }
    }

    QTemporaryDir dir;
};

TEST_F(HistoryWindowTest, KeepHistoryIsOffByDefaultAndItsChoiceIsKeptBesideTheViewSettings) {
    {
        // The extended view's own key in the same file stays as it is.
        QSettings ini(IniPath(), QSettings::IniFormat);
        // The QSettings object is destroyed at the end of this block, which writes the key to the
        // file before the window reads it.
        ini.setValue(QStringLiteral("ExtendedView/enabled"), true);
    }
    BuildWithFiles();
    QAction* keep = MenuAction(cmd::KeepHistory);
    ASSERT_NE(keep, nullptr);
    EXPECT_EQ(keep->text(), QStringLiteral("Вести историю"));
    EXPECT_TRUE(keep->isEnabled());
    EXPECT_FALSE(keep->isChecked());
    ASSERT_NE(MenuAction(cmd::History), nullptr);
    EXPECT_EQ(MenuAction(cmd::History)->text(), QStringLiteral("История..."));

    // Checking the action switches the history on and, as the reads below show, writes
    // History/enabled into the same ini file.
    keep->trigger();
    EXPECT_TRUE(keep->isChecked());
    // The tick's read hands what it saw to the writer from the reader thread.
    window->Monitor().RefreshTick();
    WaitForReads();
    // WaitForReads covers only the reader. WaitIdle also waits for the writer, so the row count
    // below is final.
    window->History()->WaitIdle();
    {
        // A read-only handle opened apart from the window's writer.
        history::HistoryDatabase db;
        ASSERT_TRUE(db.Open(DatabasePath(), history::HistoryDatabase::Mode::Read));
        // Two TCP entries and the UDP socket of the fixture.
        EXPECT_EQ(db.RowCount(), 3);
    }
    {
        const QSettings ini(IniPath(), QSettings::IniFormat);
        EXPECT_TRUE(ini.value(QStringLiteral("History/enabled")).toBool());
        // The extended view's key, set before the build, survives the window's write of its own
        // key.
        EXPECT_TRUE(ini.value(QStringLiteral("ExtendedView/enabled")).toBool());
    }

    // The next run starts with the history on, as it was left.
    window.reset();
    BuildWithFiles();
    EXPECT_TRUE(MenuAction(cmd::KeepHistory)->isChecked());
    // Unchecking writes false back; a new QSettings then reads it from the file.
    MenuAction(cmd::KeepHistory)->trigger();
    EXPECT_FALSE(MenuAction(cmd::KeepHistory)->isChecked());
    const QSettings ini(IniPath(), QSettings::IniFormat);
    EXPECT_FALSE(ini.value(QStringLiteral("History/enabled")).toBool());
}

TEST_F(HistoryWindowTest, TheHistoryWindowShowsRangesFiltersAndSorts) {
    const int64_t now = WallClockMs();
    {
        history::HistoryKeeper keeper(DatabasePath(), history::PolicyOf({}), WallClockMs);
        ASSERT_TRUE(keeper.Start());
        // Connection n last seen at these ages; each batch ends the one before.
        const int64_t ages[] = {3 * 24 * 60 * kMinuteMs, 5 * 60 * kMinuteMs, 30 * kMinuteMs,
                                5 * kMinuteMs};
        // n numbers both the local port 40000+n and the name host-n. So host-0 is the oldest (3
        // days) and host-3 the newest (5 minutes).
        uint32_t n = 0;
        for (const int64_t age : ages) {
            history::Batch batch;
            history::Sighting s;
            s.key = history::Ipv4Key(kProtocolTcp, Addr("10.0.0.2"), Port(40000 + n),
                                     Addr("10.0.0.9"), Port(443));
            s.state = 5;
            s.hostName = "host-" + std::to_string(n++);
            // First and last sight are equal, so the age alone decides which range holds a row.
            s.firstSeenMs = s.lastSeenMs = now - age;
            history::AddSighting(batch, s);
            ASSERT_TRUE(keeper.Write(batch));
        }
    }
    BuildWithFiles();

    bool ran = false;
    // The runner receives the dialog in place of a modal run. Every check below happens while the
    // dialog is open, and OnCommand returns only after the lambda does.
    window->Dialogs().SetRunner([&](QDialog& shown) {
        ran = true;
        auto& dialog = dynamic_cast<HistoryDialog&>(shown);
        dialog.show();
        auto* range = dialog.findChild<QComboBox*>(HistoryDialog::kRangeName);
        auto* from = dialog.findChild<QDateTimeEdit*>(HistoryDialog::kFromName);
        auto* to = dialog.findChild<QDateTimeEdit*>(HistoryDialog::kToName);
        auto* filter = dialog.findChild<QLineEdit*>(HistoryDialog::kFilterName);
        auto* table = dialog.findChild<QTableView*>(HistoryDialog::kTableName);
        auto* count = dialog.findChild<QLabel*>(HistoryDialog::kCountName);
        EXPECT_TRUE(range && from && to && filter && table && count);
        // The EXPECT above has already recorded the missing child; returning here avoids
        // dereferencing null.
        if (!(range && from && to && filter && table && count)) return 0;
        const auto rows = [&] { return table->model()->rowCount(); };
        const auto cell = [&](int row, int column) {
            return table->model()->index(row, column).data().toString();
        };

        // Opened on the last hour: the two connections of the last 30 minutes.
        EXPECT_TRUE(WaitFor([&] { return !dialog.Reading(); }));
        EXPECT_EQ(rows(), 2);
        EXPECT_EQ(count->text(), QStringLiteral("Записей: 2"));
        EXPECT_EQ(table->model()->headerData(0, Qt::Horizontal).toString(),
                  QStringLiteral("Удаленный Ад-с"));
        // The remote cell shows the host name, and the port by its service name: 443 becomes
        // https.
        EXPECT_EQ(cell(0, history::column::Remote), QStringLiteral("host-3:https"));
        EXPECT_EQ(cell(0, history::column::State), QStringLiteral("Established"));

        struct Case {
            history::Range range;
            int rows;
        };
        // TenMinutes holds only the 5-minute row. Day adds the 5-hour row for 3 rows. Back on Hour
        // there are 2 again. The 3-day row is reached only by the custom range.
        for (const Case& c : {Case{history::Range::TenMinutes, 1}, Case{history::Range::Day, 3},
                              Case{history::Range::Hour, 2}}) {
            // The combo's item index is taken to equal the Range value.
            range->setCurrentIndex(static_cast<int>(c.range));
            EXPECT_TRUE(WaitFor([&] { return !dialog.Reading(); }));
            EXPECT_EQ(rows(), c.rows) << static_cast<int>(c.range);
        }
        // The date fields stay disabled under a preset range and are enabled by Custom.
        EXPECT_FALSE(from->isEnabled());
        range->setCurrentIndex(static_cast<int>(history::Range::Custom));
        EXPECT_TRUE(from->isEnabled());
        // From 4 days back to an hour ahead covers all four ages, 3 days down to 5 minutes, so 4
        // rows.
        from->setDateTime(QDateTime::fromMSecsSinceEpoch(now - 4 * 24 * 60 * kMinuteMs));
        to->setDateTime(QDateTime::fromMSecsSinceEpoch(now + 60 * kMinuteMs));
        EXPECT_TRUE(WaitFor([&] { return !dialog.Reading(); }));
        EXPECT_EQ(rows(), 4);

        // Sorted by last sight, newest first; a click on the header turns it round. The read
        // sorts and filters, so each change lands a moment later.
        table->sortByColumn(history::column::LastSeen, Qt::AscendingOrder);
        EXPECT_TRUE(WaitFor([&] { return !dialog.Reading(); }));
        EXPECT_EQ(cell(0, history::column::Remote), QStringLiteral("host-0:https"));
        table->sortByColumn(history::column::LastSeen, Qt::DescendingOrder);
        EXPECT_TRUE(WaitFor([&] { return !dialog.Reading(); }));
        EXPECT_EQ(cell(0, history::column::Remote), QStringLiteral("host-3:https"));

        // The upper-case filter still finds host-1, although the names are stored in lower case.
        // Only one of the four names contains it.
        filter->setText(QStringLiteral("HOST-1"));
        EXPECT_TRUE(WaitFor([&] { return !dialog.Reading(); }));
        EXPECT_EQ(rows(), 1);
        EXPECT_EQ(cell(0, history::column::Remote), QStringLiteral("host-1:https"));
        EXPECT_EQ(count->text(), QStringLiteral("Записей: 1"));
        // Clearing the filter restores all four rows, because the custom range is still in force.
        filter->clear();
        EXPECT_TRUE(WaitFor([&] { return !dialog.Reading(); }));
        EXPECT_EQ(rows(), 4);
        return 0;
    });
    window->OnCommand(cmd::History);
    // `ran` confirms that the command really opened the dialog and the checks inside ran.
    EXPECT_TRUE(ran);
}

// The table's cells as shown, one JSON array per row, for the read-back script.
std::string ShownCells(const QAbstractItemModel& model) {
    // Builds the JSON by hand, every cell as a string. Backslashes are escaped before quotes, so
    // the backslashes added for quotes are not doubled. For example, cells a and b"c give
    // ["a","b\"c"].
    QString out = QStringLiteral("[");
    for (int r = 0; r < model.rowCount(); ++r) {
        out += r ? QStringLiteral(",[") : QStringLiteral("[");
        for (int c = 0; c < model.columnCount(); ++c) {
            QString text = model.index(r, c).data().toString();
            text.replace(QStringLiteral("\\"), QStringLiteral("\\\\"))
                .replace(QStringLiteral("\""), QStringLiteral("\\\""));
            out += (c ? QStringLiteral(",\"") : QStringLiteral("\"")) + text + QStringLiteral("\"");
        }
        out += QStringLiteral("]");
    }
    return (out + QStringLiteral("]")).toStdString();
}

// Python's csv and json modules read the exported files back to the table the window shows.
constexpr const char* kReadBack = R"(import csv, json, sys
d = sys.argv[1]
shown = json.load(open(d + "/shown.json", encoding="utf-8"))
with open(d + "/h.csv", newline="", encoding="utf-8") as f:
    rows = list(csv.reader(f))
objects = json.load(open(d + "/h.json", encoding="utf-8"))
header, body = rows[0], rows[1:]
assert len(body) == len(objects) == len(shown), (len(body), len(objects), len(shown))
names = ["Удаленный Ад-с", "Локальный А-с", "Протокол", "Статус", "Процесс", "Отправлено",
         "Получено", "Впервые", "Последний раз"]
for line, obj, cells in zip(body, objects, shown):
    assert list(obj.keys()) == header, (list(obj.keys()), header)
    for name, text in zip(header, line):
        value = obj[name]
        assert text == ("" if value is None else str(value)), (name, text, value)
    for name, cell in zip(names, cells):
        value = obj[name]
        assert ("" if value is None else str(value)) == cell, (name, value, cell)
first = objects[0]
assert first["Удаленный Ад-с: адрес"] == "[2001:db8::9]:443", first
assert first["Процесс"] == 'Почта, "клиент"' and first["Отправлено"] == 1048576, first
assert isinstance(first["Последний раз: мс"], int), first
assert objects[1]["Отправлено"] is None, objects[1]
print("same")
)";

TEST_F(HistoryWindowTest, CyrillicFilterWithoutCaseAndExportOfWhatIsShown) {
    const int64_t now = WallClockMs();
    history::Sighting mail;
    mail.key.protocol = kProtocolTcp;
    mail.key.family = 6;
    // Only the last byte of the local IPv6 address is set.
    mail.key.localAddr[15] = 1;
    mail.key.localPort = 50000;
    // The table is expected to show this address as [2001:db8::9].
    mail.key.remoteAddr = {0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 9};
    mail.key.remotePort = 443;
    mail.state = 5;
    // The comma and double quotes in the program exercise CSV quoting and JSON escaping in the
    // exports.
    mail.program = "Почта, \"клиент\"";
    // Only this row has counters. The row without them exports null for Отправлено, which the
    // script checks on the second object.
    mail.hasCounters = true;
    mail.bytesSent = 1048576;
    mail.bytesReceived = 2048;
    mail.firstSeenMs = now - 2 * kMinuteMs;
    mail.lastSeenMs = now - kMinuteMs;
    history::Sighting server;
    server.key =
        history::Ipv4Key(kProtocolTcp, Addr("10.0.0.2"), Port(40001), Addr("10.0.0.9"), Port(25));
    server.state = 5;
    server.hostName = "сервер-почты.пример";
    server.firstSeenMs = server.lastSeenMs = now - 3 * kMinuteMs;
    // `other` copies server's key and state, then changes the port, the name and the age.
    history::Sighting other = server;
    other.key.remotePort = 80;
    other.hostName = "web.example";
    other.firstSeenMs = other.lastSeenMs = now - 4 * kMinuteMs;
    // Stored oldest first, each in its own batch.
    Store({other, server, mail});
    BuildWithFiles();

    bool ran = false;
    window->Dialogs().SetRunner([&](QDialog& shown) {
        ran = true;
        auto& dialog = dynamic_cast<HistoryDialog&>(shown);
        auto* filter = dialog.findChild<QLineEdit*>(HistoryDialog::kFilterName);
        auto* table = dialog.findChild<QTableView*>(HistoryDialog::kTableName);
        auto* csv = dialog.findChild<QPushButton*>(HistoryDialog::kExportCsvName);
        auto* json = dialog.findChild<QPushButton*>(HistoryDialog::kExportJsonName);
        auto* status = dialog.findChild<QLabel*>(HistoryDialog::kExportStatusName);
        EXPECT_TRUE(filter && table && csv && json && status);
        if (!(filter && table && csv && json && status)) return 0;
        EXPECT_TRUE(WaitFor([&] { return !dialog.Reading(); }));
        const QAbstractItemModel& model = *table->model();
        EXPECT_EQ(model.rowCount(), 3);
        // The default order is newest first, so the mail row, at one minute, leads.
        EXPECT_EQ(model.index(0, history::column::Remote).data().toString(),
                  QStringLiteral("[2001:db8::9]:https"));

        // Cyrillic letters of either case find each other, in names and programs alike.
        struct Case {
            const char* filter;
            int rows;
        };
        // ПОЧТ matches the server's name and the mail program, 2 rows. "пОчТа КЛИЕНТ" matches only
        // the mail row, whose program holds both words with a comma and a quote between them.
        // почтальон matches nothing.
        for (const Case& c :
             {Case{"СЕРВЕР-ПОЧТЫ", 1}, Case{"сервер-почты", 1}, Case{"ПОЧТ", 2},
              Case{"пОчТа КЛИЕНТ", 1}, Case{"почтальон", 0}, Case{"WEB.Example", 1}}) {
            filter->setText(QString::fromUtf8(c.filter));
            EXPECT_TRUE(WaitFor([&] { return !dialog.Reading(); }));
            EXPECT_EQ(model.rowCount(), c.rows) << c.filter;
        }

        // What is shown, in its order, goes out; the rows the filter hides do not. The export
        // writes the file itself, on a thread of its own.
        filter->setText(QStringLiteral("почт"));
        EXPECT_TRUE(WaitFor([&] { return !dialog.Reading(); }));
        const QString csvPath = dir.filePath(QStringLiteral("h.csv"));
        const QString jsonPath = dir.filePath(QStringLiteral("h.json"));
        // exportPathAsker stands in for the file dialog; the flag tells which format is being
        // asked for.
        dialog.exportPathAsker = [&](bool asJson) { return asJson ? jsonPath : csvPath; };
        csv->click();
        // Exporting turns false once the thread has finished writing; the status line then holds
        // the count and the path.
        EXPECT_TRUE(WaitFor([&] { return !dialog.Exporting(); }));
        EXPECT_EQ(status->text(), QStringLiteral("Экспортировано 2 записей в ") + csvPath);
        json->click();
        EXPECT_TRUE(WaitFor([&] { return !dialog.Exporting(); }));
        EXPECT_EQ(status->text(), QStringLiteral("Экспортировано 2 записей в ") + jsonPath);
        // The cells are saved after both exports, so the script compares the files with what was
        // on screen when they were written.
        std::ofstream(dir.filePath(QStringLiteral("shown.json")).toStdString())
            << ShownCells(model);

        // A file that cannot be written says so, with the system's reason.
        dialog.exportPathAsker = [&](bool) { return dir.filePath(QStringLiteral("none/h.csv")); };
        csv->click();
        EXPECT_TRUE(WaitFor([&] { return !dialog.Exporting(); }));
        EXPECT_TRUE(status->text().startsWith(QStringLiteral("Экспорт не записан в ")))
            << status->text().toStdString();
        return 0;
    });
    window->OnCommand(cmd::History);
    ASSERT_TRUE(ran);

    const std::string folder = dir.path().toStdString();
    // Probes for both modules the script needs and skips, rather than fails, where python3 is
    // missing. The exports above have already been checked in-process.
    if (std::system("python3 -c 'import csv, json' >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "python3 is not installed";
    }
    std::ofstream(folder + "/check.py") << kReadBack;
    // stderr is redirected into the pipe, so a failed assertion's message lands in `output` and in
    // the failure text.
    const std::string command = "python3 " + folder + "/check.py " + folder + " 2>&1";
    std::string output;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
        // A nonzero exit status means an assertion failed or the script could not run.
        EXPECT_EQ(::pclose(pipe), 0) << output;
    }
    // The script prints "same" only after every assertion has passed.
    EXPECT_EQ(output, "same\n");
}

// Turns the history on, changes both limits in the dialog, and checks the window's settings and
// the ini file.
TEST_F(HistoryWindowTest, RetentionLimitsSetInTheWindowAreKeptAndTaken) {
    BuildWithFiles();
    MenuAction(cmd::KeepHistory)->trigger();
    ASSERT_TRUE(window->History()->Settings().enabled);
    bool ran = false;
    window->Dialogs().SetRunner([&](QDialog& shown) {
        ran = true;
        auto* age = shown.findChild<QSpinBox*>(HistoryDialog::kMaxAgeName);
        auto* size = shown.findChild<QSpinBox*>(HistoryDialog::kMaxSizeName);
        EXPECT_TRUE(age && size);
        if (!(age && size)) return 0;
        // The defaults, 30 days and 200 MB, are shown before any change.
        EXPECT_EQ(age->value(), 30);
        EXPECT_EQ(size->value(), 200);
        age->setValue(7);
        size->setValue(50);
        // Past the limits a stored value may have, the field stops.
        size->setValue(10'000'000);
        EXPECT_EQ(size->value(), 100'000);
        return 0;
    });
    window->OnCommand(cmd::History);
    ASSERT_TRUE(ran);
    // Read right after OnCommand returns: the values changed in the dialog are already in force.
    const history::HistorySettings& taken = window->History()->Settings();
    EXPECT_TRUE(taken.enabled);
    EXPECT_EQ(taken.maxAgeDays, 7);
    EXPECT_EQ(taken.maxSizeMb, 100'000);
    const QSettings ini(IniPath(), QSettings::IniFormat);
    EXPECT_EQ(ini.value(QStringLiteral("History/maxAgeDays")).toInt(), 7);
    // The ini key is spelled maxSizeMB, while the settings field is maxSizeMb.
    EXPECT_EQ(ini.value(QStringLiteral("History/maxSizeMB")).toInt(), 100'000);
    EXPECT_TRUE(ini.value(QStringLiteral("History/enabled")).toBool());
}

}  // namespace
}  // namespace tarvex::test
