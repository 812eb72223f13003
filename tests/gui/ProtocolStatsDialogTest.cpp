// The protocol statistics dialog: opened by its five commands, its pages, its refresh, its
// end; driven without a modal loop.
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QToolButton>

#include "WindowFixture.h"
#include "core/Commands.h"
#include "core/Controls.h"
#include "fakes/TestNetworkNamespace.h"
#include "gui/dialogs/DialogHost.h"
#include "gui/dialogs/ProtocolStatsDialog.h"
#include "platform/linux/LinuxPlatform.h"

namespace tarvex::test {
namespace {

// Generous: one tick is due each second, but the machine may be loaded.
constexpr int kTickWaitMs = 10000;

// Looks a label up by an object name equal to its decimal id. A missing label records a non-fatal
// failure and gives an empty string, so the calling test still checks the rest of the page.
QString Text(const QWidget& dialog, int id) {
    const auto* label = dialog.findChild<QLabel*>(QString::number(id));
    EXPECT_NE(label, nullptr) << id;
    return label ? label->text() : QString();
}

// Label and value of each line, "label | value".
QStringList Lines(const QWidget& dialog) {
    QStringList lines;
    // Each page has eleven rows, ids StatsLabel+n and StatsValue+n for n from 0 to 10. A row that
    // a page does not use reads " | ", with both sides empty.
    for (int n = 0; n < 11; ++n) {
        lines << Text(dialog, ctl::StatsLabel + n) + " | " + Text(dialog, ctl::StatsValue + n);
    }
    return lines;
}

// Gives each counter a distinct value, so each number on a page shows which field it came from.
class ProtocolStatsCommandTest : public WindowFixture {
  protected:
    void SetUp() override {
        WindowFixture::SetUp();
        // The first IP field is forwarding. The refresh test expects 2 to show as "No", and later
        // 1 to show as "Yes".
        platform.ipStatistics = IpStatistics{2, 64, 11, 12, 13, 14, 3000000000u, 16, 30};
        // On the TCP page, 23 shows as segments sent, 22 as received, 21 as failed connections and
        // 24 as retransmitted. The first field, 1, shows as "Unknown", and kTcpMaxConnDynamic
        // shows as "Dynamic".
        platform.tcpStatistics = TcpStatistics{1, kTcpMaxConnDynamic, 21, 22, 23, 24};
        platform.udpStatistics = UdpStatistics{31, 32, 33, 4294967296u};
        platform.icmpStatistics = IcmpStatistics{{41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51},
                                                 {61, 62, 63, 64, 65, 66, 67, 68, 69, 70, 71}};
    }

    // Opens the dialog by `open`, lets `drive` act on it while it is shown, and gives back
    // what the command opened (0 for none).
    int Open(const std::function<void()>& open,
             const std::function<void(ProtocolStatsDialog&)>& drive = {}) {
        // Installs a runner in place of the modal loop. The window passes it the dialog that the
        // command built; the runner records which command the dialog serves and shows it without
        // blocking. It lets `drive` act on it and returns the dialog's result as the outcome.
        // `opened` stays 0 if no dialog comes, or if it is not a ProtocolStatsDialog.
        int opened = 0;
        window->Dialogs().SetRunner([&](QDialog& d) {
            auto* dialog = qobject_cast<ProtocolStatsDialog*>(&d);
            EXPECT_NE(dialog, nullptr);
            if (!dialog) return 0;
            opened = dialog->Command();
            d.show();
            if (drive) drive(*dialog);
            return d.result();
        });
        open();
        return opened;
    }

    // The frame centre is compared with the dialog's frame centre, with a Manhattan tolerance of 4
    // px.
    QPoint WindowCentre() const { return window->frameGeometry().center(); }
};

TEST_F(ProtocolStatsCommandTest, MenuItemsAndTheToolbarDropDownOpenTheirOwnPage) {
    BuildShown();
    // Each menu item must be enabled and must open a dialog for its own command, not for a shared
    // default.
    for (int command :
         {cmd::IpStats, cmd::TcpStats, cmd::IcmpInStats, cmd::IcmpOutStats, cmd::UdpStats}) {
        QAction* item = MenuAction(command);
        ASSERT_NE(item, nullptr);
        EXPECT_TRUE(item->isEnabled()) << command;
        EXPECT_EQ(Open([item] { item->trigger(); }), command);
    }
    // The statistics button's drop-down lists the same five commands.
    auto* button = Toolbar()->findChild<QToolButton*>(QString::number(cmd::InterfaceButton));
    ASSERT_NE(button, nullptr);
    ASSERT_NE(button->menu(), nullptr);
    int found = 0;
    for (QAction* item : button->menu()->actions()) {
        if (item->text() != " UDP Информация") continue;
        ++found;
        EXPECT_EQ(Open([item] { item->trigger(); }), cmd::UdpStats);
    }
    EXPECT_EQ(found, 1);
}

// The items' mnemonics: I, T and U choose IP, TCP and UDP in the open "Статистика" menu,
// with or without Alt.
TEST_F(ProtocolStatsCommandTest, MnemonicsOfTheStatisticsMenu) {
    BuildShown();
    // The "Статистика" menu is taken as the parent of the IP item's action.
    auto* statistics = qobject_cast<QMenu*>(MenuAction(cmd::IpStats)->parent());
    ASSERT_NE(statistics, nullptr);
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int command;
    } cases[] = {{Qt::Key_I, Qt::AltModifier, cmd::IpStats},
                 {Qt::Key_T, Qt::AltModifier, cmd::TcpStats},
                 {Qt::Key_U, Qt::AltModifier, cmd::UdpStats},
                 {Qt::Key_U, Qt::NoModifier, cmd::UdpStats}};
    for (const auto& c : cases) {
        const int opened = Open([&] {
            // The menu must be exposed before the key is sent, or the key would not reach it. An
            // ASSERT inside this lambda ends only the lambda, not the test.
            statistics->popup(window->mapToGlobal(QPoint(10, 10)));
            ASSERT_TRUE(QTest::qWaitForWindowExposed(statistics));
            QTest::keyClick(statistics, c.key, c.modifiers);
        });
        EXPECT_EQ(opened, c.command) << c.key;
        // Hides the menu so each case starts from a closed menu.
        statistics->hide();
    }
}

TEST_F(ProtocolStatsCommandTest, ARealDialogWithItsIdsCentredOverTheWindow) {
    BuildShown(700, 500);
    Open([this] { window->OnCommand(cmd::TcpStats); },
         [this](ProtocolStatsDialog& d) {
             // "900" is the dialog's id as its object name.
             EXPECT_EQ(d.objectName(), "900");
             EXPECT_EQ(d.windowTitle(), "Tarvex Статистика");
             EXPECT_EQ(d.parentWidget(), window.get());
             EXPECT_TRUE(d.isModal());
             EXPECT_LE((d.frameGeometry().center() - WindowCentre()).manhattanLength(), 4);
             EXPECT_EQ(Text(d, ctl::StatsTitle), "Контроль управления Передачи.");
             // The TCP page fills six of the eleven rows. Blank rows separate the groups, and the
             // last three rows stay empty.
             EXPECT_EQ(Lines(d), (QStringList{
                                     "Посланные Сегменты | 23",
                                     "Полученные Сегменты | 22",
                                     " | ",
                                     "Используемый Алгоритм Блокировки времени | Unknown",
                                     "Максимально подключений TCP | Dynamic",
                                     " | ",
                                     "Неудавшиеся подключения | 21",
                                     "Повторно переданные сегменты | 24",
                                     " | ",
                                     " | ",
                                     " | ",
                                 }));
             auto* ok = d.findChild<QPushButton*>(QString::number(ctl::StatsOk));
             ASSERT_NE(ok, nullptr);
             EXPECT_EQ(ok->text(), "OK");
         });
}

TEST_F(ProtocolStatsCommandTest, TicksRefreshTheValuesOnlyAndClosingEndsThem) {
    BuildShown();
    QPointer<QTimer> timer;
    Open([this] { window->OnCommand(cmd::IpStats); },
         [&](ProtocolStatsDialog& d) {
             // Finds the refresh timer by object name "1108". It must be running once the dialog
             // is shown, with a 1000 ms period.
             timer = d.findChild<QTimer*>(QStringLiteral("1108"));
             ASSERT_NE(timer, nullptr);
             EXPECT_TRUE(timer->isActive());
             EXPECT_EQ(timer->interval(), 1000);
             EXPECT_EQ(Text(d, ctl::StatsValue + 8), "No") << "forwarding 2";
             // Changing the platform's values between ticks shows that each tick reads the
             // platform again, not a cached copy.
             platform.ipStatistics->forwarding = 1;
             platform.ipStatistics->inReceives = 5000000000u;
             QSignalSpy refreshed(&d, &ProtocolStatsDialog::refreshed);
             ASSERT_TRUE(refreshed.wait(kTickWaitMs));
             EXPECT_EQ(Text(d, ctl::StatsValue + 8), "Yes");
             EXPECT_EQ(Text(d, ctl::StatsValue + 1), "5000000000");
             // A tick rewrites only the values. Rows left blank, such as value 2 and label 7, stay
             // empty.
             EXPECT_EQ(Text(d, ctl::StatsValue + 2), "") << "blank lines stay blank";
             EXPECT_EQ(Text(d, ctl::StatsLabel + 7), "");

             // Emptying the optional statistics makes the next read fail. Values go blank, labels
             // stay, and no warning is raised.
             platform.ipStatistics.reset();  // a failed read: no message, values emptied
             ASSERT_TRUE(refreshed.wait(kTickWaitMs));
             EXPECT_EQ(Text(d, ctl::StatsValue + 1), "");
             EXPECT_EQ(Text(d, ctl::StatsLabel + 1), "Полученные Пакеты");
             EXPECT_TRUE(warnings.isEmpty());

             d.findChild<QPushButton*>(QString::number(ctl::StatsOk))->click();
             EXPECT_FALSE(d.isVisible());
             EXPECT_EQ(d.result(), 1);
             EXPECT_FALSE(timer->isActive());
         });
    // The QPointer is null once the dialog is gone, so the timer was destroyed with it. Waiting
    // 1.5 s, longer than one period, with no new statistics reads confirms that polling ended.
    EXPECT_TRUE(timer.isNull()) << "no timer is left behind";
    const int reads = platform.statisticsReads;
    QTest::qWait(1500);
    EXPECT_EQ(platform.statisticsReads, reads);
}

TEST_F(ProtocolStatsCommandTest, EnterEscapeAndTheCloseBoxEndItWithResultOne) {
    BuildShown();
    // Return, Escape and the close box are each checked separately. Every one must hide the dialog
    // with result 1 and stop its timer.
    const std::function<void(QDialog&)> ends[] = {
        [](QDialog& d) { QTest::keyClick(&d, Qt::Key_Return); },
        [](QDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); },
        [](QDialog& d) { d.close(); },
    };
    for (const auto& end : ends) {
        bool stopped = false;
        Open([this] { window->OnCommand(cmd::UdpStats); },
             [&](ProtocolStatsDialog& d) {
                 end(d);
                 EXPECT_FALSE(d.isVisible());
                 EXPECT_EQ(d.result(), 1);
                 // The dialog still exists inside `drive`, so its timer can be looked up after it
                 // is hidden.
                 stopped = !d.findChild<QTimer*>(QStringLiteral("1108"))->isActive();
             });
        EXPECT_TRUE(stopped);
    }
}

// The real kernel: the UDP page's "sent" value grows by what the test sends, within two ticks.
TEST(ProtocolStatsRealTest, SentDatagramsShowWithinTwoRefreshes) {
    TestNetworkNamespace ns;
    if (!ns.Entered()) GTEST_SKIP() << "no network namespace: " << ns.Why();
    LinuxPlatformOptions options;
    // Points the platform's proc reads at the calling thread's view, which is the network
    // namespace just entered.
    options.procRoot = "/proc/thread-self";
    LinuxPlatform platform(options);
    ProtocolStatsDialog dialog(cmd::UdpStats, platform);
    dialog.show();
    // On the UDP page, value row 0 is the "sent" counter. It is read once before anything is sent.
    const uint64_t before = Text(dialog, ctl::StatsValue).toULongLong();
    constexpr int kSent = 25;
    ASSERT_EQ(TestNetworkNamespace::SendDatagrams("127.0.0.1", "127.0.0.1", kSent, 16), kSent);
    QSignalSpy refreshed(&dialog, &ProtocolStatsDialog::refreshed);
    // Waits for at most two refreshes and stops early once the counter reaches before + 25. A wait
    // that times out after 10 s ends the loop. The check is "at least" because other traffic in
    // the namespace may add to the counter.
    while (refreshed.count() < 2 && refreshed.wait(kTickWaitMs)) {
        if (Text(dialog, ctl::StatsValue).toULongLong() >= before + kSent) break;
    }
    EXPECT_LE(refreshed.count(), 2);
    EXPECT_GE(Text(dialog, ctl::StatsValue).toULongLong(), before + kSent);
    dialog.done(0);
}

}  // namespace
}  // namespace tarvex::test
