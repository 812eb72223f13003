// The history from the window: "Вести историю" switches it on and off and keeps the choice in
// the view settings file; "История..." shows what was stored, driven offscreen.
#include <QComboBox>
#include <QCoreApplication>
#include <QDateTimeEdit>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QTableView>
#include <QTemporaryDir>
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

constexpr int64_t kMinuteMs = 60 * 1000;

// Pumps events until `done` holds; false after a generous bound.
bool WaitFor(const std::function<bool()>& done) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > 30000) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

class HistoryWindowTest : public WindowFixture {
  protected:
    void SetUp() override {
        WindowFixture::SetUp();
        ASSERT_TRUE(dir.isValid());
    }

    MainWindow& BuildWithFiles() {
        window = std::make_unique<MainWindow>(platform, settings, SettingsLoadOutcome::Loaded);
        window->warningPresenter = [this](const QString& text) { warnings << text; };
        window->historyFiles = {IniPath(), DatabasePath()};
        window->Construct();
        WaitForReads();
        return *window;
    }

    QString IniPath() const { return dir.filePath(QStringLiteral("tarvex-extended.ini")); }
    QString DatabasePath() const { return dir.filePath(QStringLiteral("data/history.sqlite")); }

    QTemporaryDir dir;
};

TEST_F(HistoryWindowTest, KeepHistoryIsOffByDefaultAndItsChoiceIsKeptBesideTheViewSettings) {
    {
        // The extended view's own key in the same file stays as it is.
        QSettings ini(IniPath(), QSettings::IniFormat);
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

    keep->trigger();
    EXPECT_TRUE(keep->isChecked());
    // The tick's read hands what it saw to the writer from the reader thread.
    window->Monitor().RefreshTick();
    WaitForReads();
    window->History()->WaitIdle();
    {
        history::HistoryDatabase db;
        ASSERT_TRUE(db.Open(DatabasePath(), history::HistoryDatabase::Mode::Read));
        // Two TCP entries and the UDP socket of the fixture.
        EXPECT_EQ(db.RowCount(), 3);
    }
    {
        const QSettings ini(IniPath(), QSettings::IniFormat);
        EXPECT_TRUE(ini.value(QStringLiteral("History/enabled")).toBool());
        EXPECT_TRUE(ini.value(QStringLiteral("ExtendedView/enabled")).toBool());
    }

    // The next run starts with the history on, as it was left.
    window.reset();
    BuildWithFiles();
    EXPECT_TRUE(MenuAction(cmd::KeepHistory)->isChecked());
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
        uint32_t n = 0;
        for (const int64_t age : ages) {
            history::Batch batch;
            history::Sighting s;
            s.key = history::Ipv4Key(kProtocolTcp, Addr("10.0.0.2"), Port(40000 + n),
                                     Addr("10.0.0.9"), Port(443));
            s.state = 5;
            s.hostName = "host-" + std::to_string(n++);
            s.firstSeenMs = s.lastSeenMs = now - age;
            history::AddSighting(batch, s);
            ASSERT_TRUE(keeper.Write(batch));
        }
    }
    BuildWithFiles();

    bool ran = false;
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
        EXPECT_EQ(cell(0, history::column::Remote), QStringLiteral("host-3:https"));
        EXPECT_EQ(cell(0, history::column::State), QStringLiteral("Established"));

        struct Case {
            history::Range range;
            int rows;
        };
        for (const Case& c : {Case{history::Range::TenMinutes, 1}, Case{history::Range::Day, 3},
                              Case{history::Range::Hour, 2}}) {
            range->setCurrentIndex(static_cast<int>(c.range));
            EXPECT_TRUE(WaitFor([&] { return !dialog.Reading(); }));
            EXPECT_EQ(rows(), c.rows) << static_cast<int>(c.range);
        }
        EXPECT_FALSE(from->isEnabled());
        range->setCurrentIndex(static_cast<int>(history::Range::Custom));
        EXPECT_TRUE(from->isEnabled());
        from->setDateTime(QDateTime::fromMSecsSinceEpoch(now - 4 * 24 * 60 * kMinuteMs));
        to->setDateTime(QDateTime::fromMSecsSinceEpoch(now + 60 * kMinuteMs));
        EXPECT_TRUE(WaitFor([&] { return !dialog.Reading(); }));
        EXPECT_EQ(rows(), 4);

        // Sorted by last sight, newest first; a click on the header turns it round.
        table->sortByColumn(history::column::LastSeen, Qt::AscendingOrder);
        EXPECT_EQ(cell(0, history::column::Remote), QStringLiteral("host-0:https"));
        table->sortByColumn(history::column::LastSeen, Qt::DescendingOrder);
        EXPECT_EQ(cell(0, history::column::Remote), QStringLiteral("host-3:https"));

        filter->setText(QStringLiteral("HOST-1"));
        EXPECT_EQ(rows(), 1);
        EXPECT_EQ(cell(0, history::column::Remote), QStringLiteral("host-1:https"));
        EXPECT_EQ(count->text(), QStringLiteral("Записей: 1"));
        filter->clear();
        EXPECT_EQ(rows(), 4);
        return 0;
    });
    window->OnCommand(cmd::History);
    EXPECT_TRUE(ran);
}

}  // namespace
}  // namespace tarvex::test
