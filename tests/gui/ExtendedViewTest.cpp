// The extended view in the window: its toggle, its columns and rows, its settings file, the
// export, and that with it off the window is the faithful one.
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QSettings>

#include "WindowFixture.h"
#include "core/Commands.h"
#include "core/ExtendedSettings.h"
#include "fakes/SocketDetails.h"
#include "gui/dialogs/DialogHost.h"
#include "gui/extended/ExtendedSettingsStore.h"
#include "gui/list/ConnectionListView.h"

namespace tarvex::test {
namespace {

class ExtendedViewTest : public WindowFixture {
  protected:
    // Five socket details, with process names for pids 812 and 900. The expected counts elsewhere
    // follow from them: "3/3" with the view off and "5/5 IPv4+IPv6" with it on.
    void SetUp() override {
        WindowFixture::SetUp();
        // Set to 0; the expectations below look for numeric ports such as "[::]:22" rather than
        // service names.
        settings.serviceNames = 0;
        // Only this detail has counters. Its 1048576 sent bytes show as "1.00 MB" in column 5, and
        // the JSON export writes the same 1048576 as a raw number.
        SocketDetail web = Detail(true, 4, "10.0.0.2", 40000, "10.0.0.9", 443, 5, 2, 900);
        web.hasCounters = true;
        web.bytesSent = 1048576;
        platform.details = {
            Detail(true, 4, "0.0.0.0", 22, "0.0.0.0", 0, 2, 1, 812),
            web,
            Detail(false, 4, "0.0.0.0", 53, "0.0.0.0", 0, 0, 3),
            Detail(true, 6, "::", 22, "::", 0, 2, 4, 812),
            Detail(true, 6, "2001:db8::1", 443, "2001:db8::2", 50000, 5, 5),
        };
        // Pid 812 maps to sshd, which gives the Process cell "sshd (812)". It is shared by the two
        // port-22 listeners.
        platform.processNames = {{812, "sshd"}, {900, "curl"}};
    }
    // The toggle and the export actions are found by their object names, not by their menu
    // position.
    QAction* Toggle() const { return window->findChild<QAction*>(QStringLiteral("extended view")); }
    QAction* Export(bool json) const {
        return window->findChild<QAction*>(json ? QStringLiteral("export json")
                                                : QStringLiteral("export csv"));
    }
    // Collects one column's display texts from every model row, from top to bottom.
    QStringList Column(int column) const {
        QStringList out;
        for (int row = 0; row < Model()->rowCount(); ++row) out << Cell(row, column);
        return out;
    }
    // Reads back the INI file the window itself uses, to see what a toggle saved.
    ExtendedSettings Stored() const { return LoadExtendedSettings(window->extendedSettingsFile); }
};

TEST_F(ExtendedViewTest, OneToggleInTheViewMenuAndBesideTheRefreshButtonOffByDefault) {
    Build();
    QAction* toggle = Toggle();
    ASSERT_NE(toggle, nullptr);
    EXPECT_EQ(toggle->text(), QStringLiteral("Расширенный вид"));
    EXPECT_TRUE(toggle->isCheckable());
    EXPECT_FALSE(toggle->isChecked());
    QMenu* view = nullptr;
    for (QAction* top : window->menuBar()->actions()) {
        // The View menu is identified as the top-level menu that holds the ViewAll command.
        if (top->menu() && Find(*top->menu(), cmd::ViewAll)) view = top->menu();
    }
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->actions().contains(toggle));
    const QList<QAction*> buttons = Toolbar()->actions();
    const qsizetype at = buttons.indexOf(toggle);
    // A position above 0 is required so that at - 1 names a real button, which must be Refresh.
    ASSERT_GT(at, 0);
    EXPECT_EQ(buttons[at - 1]->data().toInt(), cmd::Refresh);
    EXPECT_FALSE(Export(false)->isVisible());
    EXPECT_FALSE(Export(true)->isVisible());
    EXPECT_EQ(Model()->columnCount(), 4);
    // While the view is off, building the window reads no socket details at all.
    EXPECT_EQ(platform.snapshotReads, 0);

    // A toolbar made anew has it again.
    window->OnCommand(cmd::Toolbar);
    WaitForReads();
    window->OnCommand(cmd::Toolbar);
    WaitForReads();
    EXPECT_TRUE(Toolbar()->actions().contains(toggle));
}

TEST_F(ExtendedViewTest, OnShowsNineColumnsIpv6RowsAndCountsBothFamilies) {
    BuildShown();
    Toggle()->trigger();
    WaitForReads();
    ASSERT_EQ(Model()->columnCount(), 9);
    EXPECT_EQ(Model()->headerData(4, Qt::Horizontal).toString(), QStringLiteral("Процесс"));
    EXPECT_EQ(Model()->headerData(8, Qt::Horizontal).toString(), QStringLiteral("Время"));
    EXPECT_TRUE(Column(1).contains(QStringLiteral("[::]:22")));
    EXPECT_TRUE(Column(0).contains(QStringLiteral("[2001:db8::2]:50000")));
    EXPECT_TRUE(Column(4).contains(QStringLiteral("sshd (812)")));
    EXPECT_TRUE(Column(5).contains(QStringLiteral("1.00 MB")));
    // Field 2 counts both address families once the view is on.
    EXPECT_EQ(Field(2), QStringLiteral("5/5 соединения IPv4+IPv6"));
    EXPECT_TRUE(Export(false)->isVisible());
    EXPECT_TRUE(Stored().enabled) << "saved in its own file";

    // Turning it off again drops back to four columns and three rows. It writes false to the INI
    // and hides the export.
    Toggle()->trigger();
    WaitForReads();
    EXPECT_EQ(Model()->columnCount(), 4);
    EXPECT_EQ(Model()->rowCount(), 3);
    EXPECT_EQ(Field(2), QStringLiteral("3/3 соединения "));
    EXPECT_FALSE(Stored().enabled);
    EXPECT_FALSE(Export(true)->isVisible());
}

TEST_F(ExtendedViewTest, AStoredOnComesBackAtTheStartWithItsColumnsAndOrder) {
    ExtendedSettings stored;
    stored.enabled = true;
    stored.hiddenColumns = {6};
    stored.sortColumn = 1;
    // The INI is written before Build under the file name the window looks for, so the start-up
    // load finds it.
    ASSERT_TRUE(
        SaveExtendedSettings(configDir.filePath(QStringLiteral("tarvex-extended.ini")), stored));
    Build();
    EXPECT_TRUE(Toggle()->isChecked());
    EXPECT_EQ(Model()->columnCount(), 9);
    EXPECT_TRUE(List()->isColumnHidden(6));
    // Starting with the view on means the first refresh already reads details. It does not wait
    // for a toggle.
    EXPECT_GT(platform.snapshotReads, 0) << "the first refresh read the details";
    EXPECT_EQ(Field(2), QStringLiteral("5/5 соединения IPv4+IPv6"));
}

// As the header's menu does: hidden columns are no longer read for, shown ones are again.
TEST_F(ExtendedViewTest, HiddenColumnsAreNotReadFor) {
    ExtendedSettings stored;
    stored.enabled = true;
    stored.hiddenColumns = {column::Process, column::Sent, column::Received, column::Rtt};
    ASSERT_TRUE(
        SaveExtendedSettings(configDir.filePath(QStringLiteral("tarvex-extended.ini")), stored));
    BuildShown();
    // Hides the given columns as the header menu would and announces the layout change. It then
    // forces one refresh tick and returns the options the fake platform last saw for a snapshot
    // read.
    const auto readAfter = [this](std::vector<int> hidden) {
        auto* list = static_cast<ConnectionListView*>(List());
        list->SetHiddenColumns(hidden);
        list->onLayoutChanged();
        window->Monitor().RefreshTick();
        WaitForReads();
        return platform.lastSnapshotOptions;
    };
    // With Process, Sent, Received and RTT hidden, nothing extra is asked for: no TCP counters, no
    // per-row counter list and no owners.
    SnapshotOptions options = readAfter(stored.hiddenColumns);
    EXPECT_FALSE(options.tcpCounters);
    EXPECT_TRUE(options.countersOf.empty());
    EXPECT_FALSE(options.owners);

    // Showing RTT alone brings back a per-row counter list, but tcpCounters stays false because
    // only the rows on screen are asked for.
    options = readAfter({column::Process, column::Sent, column::Received});
    EXPECT_FALSE(options.tcpCounters) << "only the rows on screen";
    EXPECT_FALSE(options.countersOf.empty()) << "RTT shown again";
    EXPECT_FALSE(options.owners);

    options = readAfter({});
    EXPECT_FALSE(options.countersOf.empty());
    EXPECT_TRUE(options.owners);
}

TEST_F(ExtendedViewTest, ExportWritesTheShownColumnsAsCsvAndJson) {
    Build();
    Toggle()->trigger();
    WaitForReads();
    // Column 7 is hidden before exporting, and neither file may contain the RTT text.
    List()->setColumnHidden(7, true);
    for (bool json : {false, true}) {
        const QString path =
            configDir.filePath(json ? QStringLiteral("list.json") : QStringLiteral("list.csv"));
        QString filter;
        // The runner stands in for the modal loop. It records the offered name filters, picks the
        // target path and accepts.
        window->Dialogs().SetRunner([&](QDialog& dialog) {
            auto& files = dynamic_cast<QFileDialog&>(dialog);
            filter = files.nameFilters().join(QLatin1Char('|'));
            files.selectFile(path);
            return int(QDialog::Accepted);
        });
        Export(json)->trigger();
        WaitForReads();
        EXPECT_EQ(filter, json ? QStringLiteral("JSON (*.json)") : QStringLiteral("CSV (*.csv)"));
        // platform.files is the fake's store of written files. On failure, status field 1 is
        // printed to show why.
        ASSERT_TRUE(platform.files.contains(path.toStdString())) << Field(1).toStdString();
        const QString text = QString::fromStdString(platform.files[path.toStdString()]);
        EXPECT_EQ(Field(1), QStringLiteral("Экспортировано 5 записей в ") + path);
        EXPECT_TRUE(text.contains(QStringLiteral("[2001:db8::2]:50000"))) << "raw address";
        EXPECT_FALSE(text.contains(QStringLiteral("RTT"))) << "a hidden column is not written";
        if (json) {
            // JSON writes the byte count as a plain number, not as the "1.00 MB" shown on screen.
            EXPECT_TRUE(text.contains(QStringLiteral("\"Отправлено\": 1048576")));
        } else {
            // The CSV header row ends in CRLF, and its columns exclude the hidden one.
            EXPECT_TRUE(text.startsWith(QStringLiteral(
                "Удаленный Ад-с,Удаленный Ад-с: адрес,Локальный А-с,Локальный А-с: адрес,"
                "Протокол,Статус,Процесс,PID,Отправлено,Получено,Время\r\n")));
        }
    }
    const QString denied = configDir.filePath(QStringLiteral("denied.csv"));
    window->Dialogs().SetRunner([&denied](QDialog& dialog) {
        dynamic_cast<QFileDialog&>(dialog).selectFile(denied);
        return int(QDialog::Accepted);
    });
    // EACCES makes the fake refuse to replace the file. The status field must then report that the
    // export was not written.
    platform.replaceFileError = EACCES;
    Export(false)->trigger();
    WaitForReads();
    EXPECT_TRUE(Field(1).startsWith(QStringLiteral("Экспорт не записан в ")))
        << Field(1).toStdString();
}

// The counters are read for the rows on screen. Rows scrolled to get theirs once the scrolling
// rests; sorting by a counter reads every row's, and so does the export.
TEST_F(ExtendedViewTest, CountersOfTheRowsOnScreenAndOfAllWhenSortedOrExported) {
    // 300 rows are more than fit on screen, so off-screen rows are left unread.
    constexpr int kRows = 300;
    platform.tcp.entries.clear();
    platform.udp.entries.clear();
    platform.details.clear();
    for (int i = 0; i < kRows; ++i) {
        const auto port = static_cast<uint16_t>(10000 + i);
        platform.tcp.entries.push_back(Tcp(5, "127.0.0.1", port, "127.0.0.2", 443));
        SocketDetail d = Detail(true, 4, "127.0.0.1", port, "127.0.0.2", 443, 5, 1000 + i);
        d.hasCounters = true;
        // Sent bytes are 1000*(i+1)+7. Row 0 gets 1007 and row 299 gets 300007, so every value is
        // distinct, the sort order can be checked, and the JSON search can tell the first and last
        // rows apart.
        d.bytesSent = 1000 * static_cast<uint64_t>(i + 1) + 7;
        platform.details.push_back(d);
    }
    BuildShown();
    Toggle()->trigger();
    WaitForReads();
    auto* list = static_cast<ConnectionListView*>(List());
    const auto sent = [this](int row) { return Cell(row, column::Sent); };
    ASSERT_EQ(Model()->rowCount(), kRows);
    EXPECT_FALSE(sent(0).isEmpty());
    EXPECT_TRUE(sent(kRows - 1).isEmpty()) << "off screen, not read";
    EXPECT_FALSE(platform.lastSnapshotOptions.tcpCounters);
    EXPECT_LT(platform.lastSnapshotOptions.countersOf.size(), std::size_t{kRows});

    list->scrollToBottom();
    // Polls for up to 5 seconds until the bottom row's counters arrive once the scrolling has
    // rested.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !sent(kRows - 1).isEmpty(); }, 5000));
    ASSERT_FALSE(platform.counterRequests.empty());
    // Even after scrolling, the request covers only the visible rows, not all 300.
    EXPECT_LT(platform.counterRequests.back().size(), std::size_t{kRows});

    // Sorted by what was sent, largest first: every row's counters, at once.
    list->SetSort({column::Sent, true});
    list->onLayoutChanged();
    WaitForReads();
    EXPECT_EQ(platform.counterRequests.back().size(), std::size_t{kRows});
    EXPECT_EQ(list->ListRow(0), kRows - 1) << "the largest first";
    for (int row = 0; row < kRows; ++row) ASSERT_FALSE(sent(row).isEmpty()) << row;

    // Back to the kernel's order, scrolled to the end: a tick forgets the top rows' counters,
    // and the export reads them again.
    list->SetSort({});
    list->onLayoutChanged();
    list->scrollToBottom();
    window->Monitor().RefreshTick();
    WaitForReads();
    EXPECT_TRUE(sent(0).isEmpty());
    const QString path = configDir.filePath(QStringLiteral("all.json"));
    window->Dialogs().SetRunner([&path](QDialog& dialog) {
        dynamic_cast<QFileDialog&>(dialog).selectFile(path);
        return int(QDialog::Accepted);
    });
    Export(true)->trigger();
    WaitForReads();
    ASSERT_TRUE(platform.files.contains(path.toStdString())) << Field(1).toStdString();
    const std::string& text = platform.files[path.toStdString()];
    // The trailing comma anchors the match, so 1007 cannot also match inside a larger number.
    EXPECT_NE(text.find("\"Отправлено\": 1007,"), std::string::npos) << "the first row";
    EXPECT_NE(text.find("\"Отправлено\": 300007,"), std::string::npos) << "the last row";
}

// What a person and the settings record see of the window after a fixed run of commands.
struct Observed {
    QStringList cells, headers, status, menus;
    QString tray;
    // Raw bytes of the saved settings record, compared byte for byte.
    std::vector<std::byte> record;
    int columns = 0;
    // The defaulted comparison covers every field, so any difference between runs fails the test.
    bool operator==(const Observed&) const = default;
};

// The faithful window, never switched on or switched on and off again, is the same window:
// the same scenario gives the same list, texts, counts, menus and settings record.
class FaithfulWhenOff : public ExtendedViewTest {
  protected:
    // Clears any stored record and builds a fresh window, optionally toggling the view on and off.
    // It then runs the same three commands and collects everything a user or the record would
    // show.
    Observed Run(bool onThenOff) {
        platform.storedSettings.reset();
        Build();
        if (onThenOff) {
            Toggle()->trigger();
            WaitForReads();
            Toggle()->trigger();
            WaitForReads();
        }
        for (int command : {cmd::ViewListening, cmd::ViewAll, cmd::Refresh}) {
            window->OnCommand(command);
            WaitForReads();
        }
        Observed o;
        o.columns = Model()->columnCount();
        for (int c = 0; c < o.columns; ++c) {
            o.headers << Model()->headerData(c, Qt::Horizontal).toString();
            for (int r = 0; r < Model()->rowCount(); ++r) o.cells << Cell(r, c);
        }
        for (int field : {1, 2, 3}) o.status << Field(field);
        for (QAction* top : window->menuBar()->actions()) {
            if (!top->menu()) continue;
            for (QAction* item : top->menu()->actions()) {
                if (item->isVisible() && item != Toggle()) o.menus << item->text();
            }
        }
        if (auto* tray = window->findChild<QSystemTrayIcon*>()) o.tray = tray->toolTip();
        // What the orderly end saves, without ending the test's event loops.
        SaveSettingsAtExit(platform, *window, settings, window->CaptureWindowState(),
                           SettingsLoadOutcome::Loaded, ExitRequest::Outside);
        // Left empty if nothing was stored, so a run that saves no record compares as empty.
        if (platform.storedSettings) o.record = *platform.storedSettings;
        // The window is destroyed so the next Run builds a new one from the same fake platform.
        window.reset();
        return o;
    }
};

TEST_F(FaithfulWhenOff, NeverOnAndOnThenOffGiveTheSameWindowAndRecord) {
    const Observed never = Run(false);
    // Checked before the second run, whose toggle does read details.
    EXPECT_EQ(platform.snapshotReads, 0) << "never on: no details read, no /proc scan";
    const Observed again = Run(true);
    EXPECT_EQ(never.columns, 4);
    EXPECT_EQ(never.status[1], QStringLiteral("3/3 соединения "));
    // The record keeps its size. The extended view's state lives only in the separate INI file.
    EXPECT_EQ(never.record.size(), sizeof(SettingsRecord)) << "the record keeps its size";
    EXPECT_FALSE(never.menus.contains(QStringLiteral("Экспорт CSV...")));
    EXPECT_EQ(never.cells, again.cells);
    EXPECT_EQ(never.headers, again.headers);
    EXPECT_EQ(never.status, again.status);
    EXPECT_EQ(never.menus, again.menus);
    EXPECT_EQ(never.tray, again.tray);
    EXPECT_EQ(never.record, again.record);
}

}  // namespace
}  // namespace tarvex::test
