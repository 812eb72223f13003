// Host information, the host cache viewer and the lookups from the window, with dialogs run
// without a modal loop.
#include <gtest/gtest.h>

#include <QLabel>
#include <QListWidget>
#include <QTest>
#include <functional>
#include <string>

#include "WindowFixture.h"
#include "core/Commands.h"
#include "core/Controls.h"
#include "core/HostCache.h"
#include "gui/dialogs/DialogHost.h"
#include "gui/dialogs/HostCacheDialog.h"
#include "gui/dialogs/HostInfoDialog.h"

namespace tarvex::test {
namespace {

// Reads the label whose object name is the control number. A missing label yields "(missing id)",
// so a comparison fails with a readable value instead of a null dereference.
QString Text(const QWidget& dialog, int id) {
    const auto* label = dialog.findChild<QLabel*>(QString::number(id));
    return label ? label->text() : QStringLiteral("(missing %1)").arg(id);
}

class HostDialogsTest : public WindowFixture {
  protected:
    // Records the dialogs the window runs; `inspect` sees each one before it "closes".
    void CaptureDialogs(std::function<void(QDialog&)> inspect = {}) {
        // Replaces the window's modal run. It records each dialog's object name in `opened`, lets
        // `inspect` read its labels while the dialog exists, and returns 1 as its result.
        window->Dialogs().SetRunner([this, inspect](QDialog& dialog) {
            opened << dialog.objectName();
            if (inspect) inspect(dialog);
            return 1;
        });
    }
    void DoubleClick(int row, int column) {
        // Aims at the centre of the cell's rectangle, in the viewport's coordinates, which are the
        // ones its mouse events use.
        const QRect cell = List()->visualRect(Model()->index(row, column));
        Pointer(QTest::MouseDClick, List()->viewport(), Qt::LeftButton, cell.center());
    }
    // Returns the row whose first column shows `column0` exactly, or -1 when no row does.
    int RowOf(const QString& column0) const {
        for (int row = 0; row < Model()->rowCount(); ++row) {
            if (Cell(row, 0) == column0) return row;
        }
        return -1;
    }

    QStringList opened;
};

TEST_F(HostDialogsTest, DoubleClickOnColumnZeroOfARemoteRowShowsTheHost) {
    BuildShown();
    QStringList values;
    CaptureDialogs([&values](QDialog& dialog) {
        for (int id : {ctl::HostInfoName, ctl::HostInfoAddress, ctl::HostInfoClass,
                       ctl::HostInfoRegion, ctl::HostInfoDomain, ctl::HostInfoWebServer}) {
            values << Text(dialog, id);
        }
    });
    // The fixture's remote entry, shown with port 443 as https.
    const int remote = RowOf("10.0.0.9:https");
    ASSERT_GE(remote, 0);
    // Double-clicks on columns 1 to 3 of the same row must open nothing.
    for (int column = 1; column < 4; ++column) DoubleClick(remote, column);
    EXPECT_TRUE(opened.isEmpty()) << "only the first column tells about the host";

    DoubleClick(remote, 0);
    // 1400 is the host information dialog's object name; the HostInfo command below opens the same
    // one.
    EXPECT_EQ(opened, QStringList{"1400"});
    EXPECT_EQ(values, (QStringList{"-", "10.0.0.9", "Class A", "-", "-", "-"}));

    opened.clear();
    // The listener row, "*:*" in column 0, opens nothing.
    DoubleClick(RowOf("*:*"), 0);
    EXPECT_TRUE(opened.isEmpty()) << "a listener has no remote host";
}

TEST_F(HostDialogsTest, HostInfoCommandNeedsASelectionMark) {
    Build();
    CaptureDialogs();
    window->OnCommand(cmd::HostInfo);
    // Without a selection, the command leaves a prompt in status field 1 and opens no dialog.
    EXPECT_EQ(Field(1), "Выберите правильный вход...");
    EXPECT_TRUE(opened.isEmpty());
    SelectRow(RowOf("10.0.0.9:https"));
    window->OnCommand(cmd::HostInfo);
    EXPECT_EQ(opened, QStringList{"1400"});
}

TEST_F(HostDialogsTest, CacheCommandsOpenTheViewerAndTheLookupAnswerReachesTheRows) {
    // With refreshOnResolve set, a lookup answer rewrites the rows in place, so the row turns to
    // the name without a refresh.
    settings.refreshOnResolve = 1;
    platform.names->SetName(Addr("10.0.0.9"), "nine.example.de");
    Build();
    // The background lookup of 10.0.0.9 answers through the pool's queued signal.
    ASSERT_TRUE(QTest::qWaitFor([&] { return RowOf("nine.example.de:https") >= 0; }, 20000));

    QStringList names;
    CaptureDialogs([&names](QDialog& dialog) {
        const auto* list = dialog.findChild<QListWidget*>(QStringLiteral("1702"));
        for (int i = 0; list && i < list->count(); ++i) names << list->item(i)->text();
    });
    window->OnCommand(cmd::HostCacheMenu);
    window->OnCommand(cmd::HostCacheButton);
    // Both commands open the same viewer, 1900, and each run lists localhost and the name that was
    // looked up.
    EXPECT_EQ(opened, (QStringList{"1900", "1900"}));
    EXPECT_EQ(names, (QStringList{"localhost", "nine.example.de", "localhost", "nine.example.de"}));

    QStringList values;
    CaptureDialogs([&values](QDialog& dialog) {
        values << Text(dialog, ctl::HostInfoName) << Text(dialog, ctl::HostInfoDomain);
    });
    SelectRow(RowOf("nine.example.de:https"));
    window->OnCommand(cmd::HostInfo);
    // The dialog takes the name from the cache and shows Germany as the domain of the .de name.
    EXPECT_EQ(values, (QStringList{"nine.example.de", "Germany"}));
}

TEST_F(HostDialogsTest, ResolveCommandAnnouncesTheLookupAndItsAnswer) {
    platform.names->SetName(Addr("10.0.0.9"), "nine.example");
    // With autoResolve off there is no background lookup; only the Resolve command asks.
    settings.autoResolve = 0;
    Build();
    SelectRow(RowOf("10.0.0.9:https"));
    window->OnCommand(cmd::Resolve);
    // The announcement is written before the answer arrives.
    EXPECT_EQ(Field(1), "Resolve :: Looking up 10.0.0.9");
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return Field(1) != "Resolve :: Looking up 10.0.0.9"; }, 20000));
    EXPECT_EQ(Field(1), "Resolve :: 10.0.0.9 :: nine.example");
    EXPECT_EQ(Cell(RowOf("10.0.0.9:https"), 0), "10.0.0.9:https") << "refreshOnResolve is off";
    // A refresh reads the rows again and then shows the name from the cache.
    window->OnCommand(cmd::Refresh);
    WaitForReads();
    EXPECT_GE(RowOf("nine.example:https"), 0);
}

class HostCacheDialogTest : public ::testing::Test {
  protected:
    HostCacheDialog& Open() {
        // Each Open builds a new dialog from the cache as it is at that moment, replacing the
        // previous dialog.
        dialog = std::make_unique<HostCacheDialog>(cache);
        dialog->show();
        return *dialog;
    }
    QListWidget* Names() const { return dialog->findChild<QListWidget*>(QStringLiteral("1702")); }
    QStringList Listed() const {
        QStringList out;
        for (int i = 0; i < Names()->count(); ++i) out << Names()->item(i)->text();
        return out;
    }
    QStringList Shown() const {
        return {Text(*dialog, ctl::HostCacheAddress), Text(*dialog, ctl::HostCacheName),
                Text(*dialog, ctl::HostCacheWebServer)};
    }
    void AddHosts(int first, int count) {
        for (int i = first; i < first + count; ++i) {
            cache.Add(
                Addr(("10.1." + std::to_string(i / 256) + "." + std::to_string(i % 256)).c_str()),
                "h" + std::to_string(i) + ".example");
        }
    }

    HostCache cache;
    std::unique_ptr<HostCacheDialog> dialog;
};

TEST_F(HostCacheDialogTest, AfterStartOnlyLocalhostWithNoBanner) {
    Open();
    EXPECT_EQ(Listed(), QStringList{"localhost"});
    EXPECT_EQ(Shown(), (QStringList{"", "", ""})) << "nothing selected at first";
    Names()->setFocus();
    EXPECT_EQ(Shown(), (QStringList{"", "", ""})) << "focus alone selects nothing";
    Names()->setCurrentRow(0);
    EXPECT_EQ(Shown(), (QStringList{"127.0.0.1", "localhost", "N/A"}));
}

TEST_F(HostCacheDialogTest, ListsSlotsUpToTheNextIndexAndReadsTheSlotAgainOnSelection) {
    AddHosts(1, 127);
    Open();
    // Localhost plus the 127 added hosts.
    ASSERT_EQ(Names()->count(), 128);
    EXPECT_EQ(Names()->item(127)->text(), "h127.example");

    // Set after the dialog was built. Selection reads the slot at that point, so the new banner
    // shows.
    cache.SetWebServer(Addr("10.1.0.5"), "Apache/1.3");
    cache.SetWebServer(Addr("10.1.0.6"), "A");
    Names()->setCurrentRow(5);
    EXPECT_EQ(Shown(), (QStringList{"10.1.0.5", "h5.example", "Apache/1.3"}));
    Names()->setCurrentRow(6);
    // The one-letter banner is shown as N/A.
    EXPECT_EQ(Shown(), (QStringList{"10.1.0.6", "h6.example", "N/A"}));

    // The list stops at the next index: localhost and the two new entries only.
    AddHosts(200, 2);  // the index wraps: slots 1 and 2 are new
    Open();
    EXPECT_EQ(Listed(), (QStringList{"localhost", "h200.example", "h201.example"}));
}

}  // namespace
}  // namespace tarvex::test
