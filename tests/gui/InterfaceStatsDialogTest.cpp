// The interface statistics dialog: its opening, drop-down, refresh and end, with a scripted
// platform and against the real kernel in a namespace of the test's own.
#include <net/if.h>

#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QToolButton>
#include <cmath>
#include <cstdio>
#include <fstream>

#include "WindowFixture.h"
#include "core/Commands.h"
#include "core/Controls.h"
#include "core/InterfaceStatistics.h"
#include "fakes/TestNetworkNamespace.h"
#include "gui/dialogs/DialogHost.h"
#include "gui/dialogs/InterfaceStatsDialog.h"
#include "platform/linux/LinuxPlatform.h"

namespace tarvex::test {
namespace {

// Upper bound for waiting on one `refreshed` signal. The dialog's timer ticks every 1000 ms, as
// the Enter test checks, so a wait this long runs out only when ticks have stopped.
constexpr int kTickWaitMs = 10000;

// Finds the label whose object name is the decimal form of `id`. A missing label fails the test
// but does not end it, and yields an empty string so the caller's comparison still runs.
QString Text(const QWidget& dialog, int id) {
    const auto* label = dialog.findChild<QLabel*>(QString::number(id));
    EXPECT_NE(label, nullptr) << id;
    return label ? label->text() : QString();
}

// The interface drop-down, found by the object name of ctl::IfaceList. It is null when absent, and
// callers dereference it without a check.
QComboBox* DropDown(const QWidget& dialog) {
    return dialog.findChild<QComboBox*>(QString::number(ctl::IfaceList));
}

// Keeps list order, so one comparison checks both the names and their order.
QStringList Items(const QComboBox& list) {
    QStringList items;
    for (int i = 0; i < list.count(); ++i) items << list.itemText(i);
    return items;
}

AdapterRecord Adapter(uint32_t index, const char* description, uint8_t last) {
    AdapterRecord r;
    r.index = index;
    r.description = description;
    r.type = if_type::Ethernet;
    r.hardwareAddress = {0x00, 0xA0, 0xC9, 0x14, 0xC8, last};
    r.firstAddress =
        AddressWithMask{Addr("10.0.0.1") + (uint32_t{last} << 24), Addr("255.255.255.0")};
    r.speedBitsPerSecond = 10'000'000;
    r.outOctets = 1340;
    return r;
}

// Three adapters with indexes 1, 4 and 9: a loopback, an Ethernet one and a wireless one. Only the
// wireless one has a DHCP server and gateway, so the others show "N/A" for both.
class InterfaceCommandTest : public WindowFixture {
  protected:
    void SetUp() override {
        WindowFixture::SetUp();
        // The trailing spaces in "eth0   " are expected to be trimmed: the drop-down shows "eth0".
        platform.adapters = {Adapter(1, "lo", 1), Adapter(4, "eth0   ", 2), Adapter(9, "wlan0", 3)};
        platform.adapters[0].type = if_type::Loopback;
        platform.adapters[2].type = if_type::Ieee80211;
        platform.adapters[2].dhcpServer = Addr("10.0.0.254");
        platform.adapters[2].gateway = Addr("10.0.0.253");
    }

    // Opens the dialog by `open` and lets `drive` act on it while it is shown; the number of
    // dialogs run.
    int Open(const std::function<void()>& open,
             const std::function<void(InterfaceStatsDialog&)>& drive = {}) {
        int runs = 0;
        // The runner stands in for the modal loop. It shows the dialog, runs `drive`
        // synchronously, and returns whatever result `drive` left, for example 1 after OK. `runs`
        // counts its calls, so 0 proves that no dialog was opened.
        window->Dialogs().SetRunner([&](QDialog& d) {
            ++runs;
            auto* dialog = qobject_cast<InterfaceStatsDialog*>(&d);
            EXPECT_NE(dialog, nullptr);
            d.show();
            if (dialog && drive) drive(*dialog);
            return d.result();
        });
        // The runner is invoked from within this call, so `drive` has finished by the time `Open`
        // returns.
        open();
        return runs;
    }
};

TEST_F(InterfaceCommandTest, MenuItemAndToolbarButtonOpenIt) {
    BuildShown();
    QAction* item = MenuAction(cmd::Interfaces);
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->isEnabled());
    // Each of the two ways must run exactly one dialog.
    EXPECT_EQ(Open([item] { item->trigger(); }), 1);
    auto* button = Toolbar()->findChild<QToolButton*>(QString::number(cmd::InterfaceButton));
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->isEnabled());
    EXPECT_EQ(Open([button] { button->click(); }), 1);
}

TEST_F(InterfaceCommandTest, OpeningShowsTheLastInterfaceInARealCentredDialog) {
    // A shown window of known size gives real frame geometry, so centring can be measured.
    BuildShown(700, 500);
    Open([this] { window->OnCommand(cmd::Interfaces); },
         [this](InterfaceStatsDialog& d) {
             EXPECT_EQ(d.objectName(), "2015");
             EXPECT_EQ(d.windowTitle(), "Статистика");
             EXPECT_EQ(d.parentWidget(), window.get());
             EXPECT_TRUE(d.isModal());
             // Allows up to 4 pixels of Manhattan distance between the centres for frame rounding.
             EXPECT_LE(
                 (d.frameGeometry().center() - window->frameGeometry().center()).manhattanLength(),
                 4);
             EXPECT_EQ(Items(*DropDown(d)), (QStringList{"lo", "eth0", "wlan0"}));
             // The last of the three interfaces, wlan0, is selected on opening.
             EXPECT_EQ(DropDown(d)->currentIndex(), 2);
             EXPECT_EQ(Text(d, ctl::IfaceGatewayLabel), "Шлюз ПоУмолчанию");
             const std::pair<int, const char*> expected[] = {
                 {ctl::IfaceKind, "ДругойАдаптер "}, {ctl::IfaceHardware, "00-A0-C9-14-C8-03"},
                 {ctl::IfaceAddress, "10.0.0.4"},    {ctl::IfaceMask, "255.255.255.0"},
                 {ctl::IfaceDhcp, "10.0.0.254"},     {ctl::IfaceGateway, "10.0.0.253"},
                 {ctl::IfaceSpeed, "1.19 MB"},       {ctl::IfaceOutErrors, "0"},
                 {ctl::IfaceInErrors, "0"},          {ctl::IfaceSent, "1.30 KB"},
                 {ctl::IfaceReceived, "0 bytes"},
             };
             for (const auto& [id, text] : expected) EXPECT_EQ(Text(d, id), text) << id;
         });
    // `adapterReads` records adapter indexes in read order; 9 is wlan0's index.
    EXPECT_EQ(platform.adapterReads.front(), 9u) << "the last one is read first";
}

TEST_F(InterfaceCommandTest, AChoiceIsShownAtOnceAndKeptByTheTicks) {
    BuildShown();
    Open([this] { window->OnCommand(cmd::InterfaceButton); },
         [this](InterfaceStatsDialog& d) {
             // The choice must show at once, before any tick.
             DropDown(d)->setCurrentIndex(0);
             EXPECT_EQ(Text(d, ctl::IfaceKind), "ОбратныйАдаптер. ");
             EXPECT_EQ(Text(d, ctl::IfaceDhcp), "N/A");
             EXPECT_EQ(Text(d, ctl::IfaceGateway), "N/A");
             // 5,000,000,000 bytes is 4.656 GB, cut to "4.65 GB". That text is reachable only if
             // the count keeps its value above 2^32.
             platform.adapters[0].outOctets = 5000000000u;
             // The spy is created after the change, so the awaited tick is one that reads the new
             // count.
             QSignalSpy refreshed(&d, &InterfaceStatsDialog::refreshed);
             ASSERT_TRUE(refreshed.wait(kTickWaitMs));
             EXPECT_EQ(DropDown(d)->currentIndex(), 0);
             EXPECT_EQ(Text(d, ctl::IfaceKind), "ОбратныйАдаптер. ");
             EXPECT_EQ(Text(d, ctl::IfaceSent), "4.65 GB");
             // The tick read index 1 (lo), so it followed the user's choice rather than the last
             // adapter.
             EXPECT_EQ(platform.adapterReads.back(), 1u);
         });
}

// An interface removed while shown: the values go back to their first texts, nothing stops,
// and any other interface can still be chosen.
TEST_F(InterfaceCommandTest, ARemovedInterfaceLeavesTheDialogWorking) {
    BuildShown();
    Open([this] { window->OnCommand(cmd::Interfaces); },
         [this](InterfaceStatsDialog& d) {
             EXPECT_EQ(Text(d, ctl::IfaceAddress), "10.0.0.4");
             // Removes wlan0, the interface being shown.
             platform.adapters.pop_back();
             QSignalSpy refreshed(&d, &InterfaceStatsDialog::refreshed);
             ASSERT_TRUE(refreshed.wait(kTickWaitMs));
             // Each value returns to its text from InitialInterfaceValues.
             for (const InterfaceValue& v : InitialInterfaceValues()) {
                 EXPECT_EQ(Text(d, v.control), QString::fromStdString(v.text)) << v.control;
             }
             EXPECT_TRUE(d.isVisible());
             // The drop-down is not rebuilt on ticks; it keeps all three entries, including the
             // removed one.
             EXPECT_EQ(DropDown(d)->count(), 3) << "the list is the one of the opening";
             // Index 1 is eth0, whose hardware address ends in 02. It must show at once and
             // survive the next tick.
             DropDown(d)->setCurrentIndex(1);
             EXPECT_EQ(Text(d, ctl::IfaceHardware), "00-A0-C9-14-C8-02");
             ASSERT_TRUE(refreshed.wait(kTickWaitMs));
             EXPECT_EQ(Text(d, ctl::IfaceHardware), "00-A0-C9-14-C8-02");
         });
    // A vanished interface must not raise any warning box.
    EXPECT_TRUE(warnings.isEmpty());
}

TEST_F(InterfaceCommandTest, NoInterfacesWarnsAndOpensNothing) {
    // Built but not shown: the warning path needs no window geometry.
    Build();
    const std::function<void()> setups[] = {
        [this] { platform.adapters.clear(); },
        [this] { platform.failAdapterList = true; },
    };
    for (const auto& setup : setups) {
        setup();
        // Cleared for each case, so each case's warning is checked on its own. The setups are
        // cumulative, so the second runs with the list already empty.
        warnings.clear();
        // 0 runs: the runner is never reached.
        EXPECT_EQ(Open([this] { window->OnCommand(cmd::Interfaces); }), 0);
        EXPECT_EQ(warnings, QStringList{"Не найдены интерфейсы..."});
    }
}

TEST_F(InterfaceCommandTest, EnterClosesOnlyFromOkAndClosingEndsTheTicks) {
    BuildShown();
    // A QPointer becomes null when the timer is destroyed, which lets the test check this after
    // the dialog is gone.
    QPointer<QTimer> timer;
    Open([this] { window->OnCommand(cmd::Interfaces); },
         [&](InterfaceStatsDialog& d) {
             timer = d.findChild<QTimer*>(QStringLiteral("1639"));
             ASSERT_NE(timer, nullptr);
             EXPECT_TRUE(timer->isActive());
             EXPECT_EQ(timer->interval(), 1000);
             // With focus on the drop-down, Enter must not close the dialog.
             DropDown(d)->setFocus();
             QTest::keyClick(&d, Qt::Key_Return);
             EXPECT_TRUE(d.isVisible()) << "Enter elsewhere does not close it";
             auto* ok = d.findChild<QPushButton*>(QString::number(ctl::IfaceOk));
             ASSERT_NE(ok, nullptr);
             ok->setFocus();
             // Enter on OK closes the dialog with result 1.
             QTest::keyClick(ok, Qt::Key_Return);
             EXPECT_FALSE(d.isVisible());
             EXPECT_EQ(d.result(), 1);
             // The timer stops on closing, not only when the dialog is destroyed.
             EXPECT_FALSE(timer->isActive());
         });
    EXPECT_TRUE(timer.isNull()) << "no timer is left behind";
    // After 1.5 s, longer than one interval, the read count must be unchanged, which shows no tick
    // outlived the dialog.
    const std::size_t reads = platform.adapterReads.size();
    QTest::qWait(1500);
    EXPECT_EQ(platform.adapterReads.size(), reads);

    Open([this] { window->OnCommand(cmd::Interfaces); },
         [](InterfaceStatsDialog& d) {
             // Escape also ends the dialog with result 1, not 0.
             QTest::keyClick(&d, Qt::Key_Escape);
             EXPECT_FALSE(d.isVisible());
             EXPECT_EQ(d.result(), 1);
         });
}

// The bytes a size text stands for: at least `low`, less than `high` (its digits are cut).
struct SizeBounds {
    // Inclusive lower bound in bytes.
    double low = 0;
    // Exclusive upper bound: one unit in the last shown digit above `low`.
    double high = 0;
};

// Example: "1.30 KB" splits into "1.30" and "KB". The unit is 1024 and there are 2 decimals, so
// low = 1331.2 and high = 1.31 × 1024 = 1341.44, and 1340 falls inside. "0 bytes" gives [0, 1).
SizeBounds BoundsOf(const QString& text) {
    const QStringList parts = text.split(' ');
    EXPECT_EQ(parts.size(), 2) << text.toStdString();
    // A malformed text has already failed the test; zero bounds let the caller go on.
    if (parts.size() != 2) return {};
    const QStringList units{"bytes", "KB", "MB", "GB", "TB"};
    const double unit = std::pow(1024.0, static_cast<double>(units.indexOf(parts[1])));
    const int decimals =
        parts[0].contains('.') ? static_cast<int>(parts[0].size() - parts[0].indexOf('.') - 1) : 0;
    const double number = parts[0].toDouble();
    return {number * unit, (number + std::pow(10.0, -decimals)) * unit};
}

// Runs the real LinuxPlatform against the kernel, inside the namespace TestNetworkNamespace sets
// up.
class InterfaceRealTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The test is skipped when the namespace cannot be entered. It fails when the namespace
        // was entered but a reason was still recorded.
        if (!ns.Entered()) GTEST_SKIP() << "no network namespace: " << ns.Why();
        ASSERT_TRUE(ns.Why().empty()) << ns.Why();
        // Reading under /proc/thread-self follows the network namespace of the calling thread,
        // which is the one the fixture entered.
        options.procRoot = "/proc/thread-self";
        // With no lease files found, DHCP is expected to read "N/A".
        options.leaseRoot = "/nonexistent";
    }

    // Builds the dialog straight from the platform's adapter list, without the window. It returns
    // null, after failing the test, when the list is empty or cannot be read.
    std::unique_ptr<InterfaceStatsDialog> Show(LinuxPlatform& platform) {
        const auto list = platform.ReadAdapterList();
        EXPECT_TRUE(list && !list->empty());
        if (!list || list->empty()) return nullptr;
        auto dialog = std::make_unique<InterfaceStatsDialog>(platform, *list);
        dialog->show();
        return dialog;
    }

    TestNetworkNamespace ns;
    LinuxPlatformOptions options;
};

TEST_F(InterfaceRealTest, AVethShowsItsValuesItsTrafficAndItsRemoval) {
    for (const char* command : {
             "link add tvx0 address 02:11:22:33:44:55 type veth peer name tvx1",
             "link set tvx0 addrgenmode none",
             "link set tvx1 addrgenmode none",
             "addr add 10.200.0.1/24 dev tvx0",
             "link set tvx0 up",
             "link set tvx1 up",
             "route add default via 10.200.0.254 dev tvx0",
             "neigh add 10.200.0.2 lladdr 02:11:22:33:44:66 dev tvx0 nud permanent",
         }) {
        ASSERT_TRUE(TestNetworkNamespace::Ip(command)) << command;
    }
    LinuxPlatform platform(options);
    auto dialog = Show(platform);
    ASSERT_TRUE(dialog);
    QComboBox* list = DropDown(*dialog);
    EXPECT_EQ(Items(*list), (QStringList{"lo", "tvx1", "tvx0"}));
    // As in the scripted test, the last listed interface is selected.
    EXPECT_EQ(list->currentText(), "tvx0");
    EXPECT_EQ(Text(*dialog, ctl::IfaceKind), "Ethernet Адаптер ");
    EXPECT_EQ(Text(*dialog, ctl::IfaceHardware), "02-11-22-33-44-55");
    EXPECT_EQ(Text(*dialog, ctl::IfaceAddress), "10.200.0.1");
    EXPECT_EQ(Text(*dialog, ctl::IfaceMask), "255.255.255.0");
    EXPECT_EQ(Text(*dialog, ctl::IfaceGateway), "10.200.0.254");
    EXPECT_EQ(Text(*dialog, ctl::IfaceDhcp), "N/A");
    EXPECT_EQ(Text(*dialog, ctl::IfaceOutErrors), "0");

    // Sent over tvx0: the "sent" text must account for at least the payload within two ticks.
    const SizeBounds before = BoundsOf(Text(*dialog, ctl::IfaceSent));
    constexpr int kDatagrams = 200;
    constexpr std::size_t kPayload = 1000;
    ASSERT_EQ(TestNetworkNamespace::SendDatagrams("10.200.0.1", "10.200.0.2", kDatagrams, kPayload),
              kDatagrams);
    // 200 × 1000 = 200,000 bytes of payload.
    const double sent = double{kDatagrams} * kPayload;
    QSignalSpy refreshed(dialog.get(), &InterfaceStatsDialog::refreshed);
    // Waits for at most two ticks and stops early once the growth is proven. It subtracts
    // `before.high` from the current `low`, so cut digits can only understate the growth.
    while (refreshed.count() < 2 && refreshed.wait(kTickWaitMs)) {
        if (BoundsOf(Text(*dialog, ctl::IfaceSent)).low - before.high >= sent) break;
    }
    EXPECT_LE(refreshed.count(), 2);
    EXPECT_GE(BoundsOf(Text(*dialog, ctl::IfaceSent)).low - before.high, sent)
        << Text(*dialog, ctl::IfaceSent).toStdString();

    // Deleted while shown: the next tick shows the first texts, and the dialog goes on.
    ASSERT_TRUE(TestNetworkNamespace::Ip("link del tvx0"));
    // The first tick after the deletion must already show the initial texts.
    ASSERT_TRUE(refreshed.wait(kTickWaitMs));
    EXPECT_EQ(Text(*dialog, ctl::IfaceKind), "-");
    EXPECT_EQ(Text(*dialog, ctl::IfaceAddress), "");
    EXPECT_TRUE(dialog->isVisible());
    // Choosing lo shows its values at once; the next tick must keep them.
    list->setCurrentIndex(0);
    EXPECT_EQ(Text(*dialog, ctl::IfaceKind), "ОбратныйАдаптер. ");
    EXPECT_EQ(Text(*dialog, ctl::IfaceAddress), "127.0.0.1");
    ASSERT_TRUE(refreshed.wait(kTickWaitMs));
    EXPECT_EQ(Text(*dialog, ctl::IfaceAddress), "127.0.0.1");
    // Closes the dialog before the unique_ptr destroys it.
    dialog->done(0);
}

TEST_F(InterfaceRealTest, TwoHundredInterfacesAreAllListed) {
    // 100 veth pairs give 200 interfaces; with lo, the list holds 201.
    constexpr int kPairs = 100;
    {
        // One `ip -batch` call creates all the links from a file.
        const std::string batch = ::testing::TempDir() + "tarvex-links.batch";
        std::ofstream out(batch);
        for (int i = 0; i < kPairs; ++i) {
            out << "link add tva" << i << " type veth peer name tvb" << i << "\n";
        }
        // Closed so the data is flushed before ip reads the file.
        out.close();
        ASSERT_TRUE(TestNetworkNamespace::Ip("-batch " + batch));
        std::remove(batch.c_str());
    }
    LinuxPlatform platform(options);
    auto dialog = Show(platform);
    ASSERT_TRUE(dialog);
    const QStringList items = Items(*DropDown(*dialog));
    EXPECT_EQ(items.size(), 2 * kPairs + 1);
    for (int i = 0; i < kPairs; ++i) {
        EXPECT_TRUE(items.contains(QStringLiteral("tva%1").arg(i))) << i;
        EXPECT_TRUE(items.contains(QStringLiteral("tvb%1").arg(i))) << i;
    }
    EXPECT_TRUE(items.contains("lo"));
    // The last index, 200, is selected.
    EXPECT_EQ(DropDown(*dialog)->currentIndex(), 2 * kPairs);
    EXPECT_EQ(Text(*dialog, ctl::IfaceKind), "Ethernet Адаптер ");
    dialog->done(0);
}

}  // namespace
}  // namespace tarvex::test
