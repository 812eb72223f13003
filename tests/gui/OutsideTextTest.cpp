// Names from outside as the window shows them and a screen reader reads them: a host name and
// process names with a right-to-left override, line breaks, an escape sequence and zero-width
// characters, through the list, the status bar, the host dialogs and the extended view.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QClipboard>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QTest>

#include "WindowFixture.h"
#include "core/Commands.h"
#include "core/Controls.h"
#include "core/HistoryTable.h"
#include "fakes/SocketDetails.h"
#include "gui/dialogs/DialogHost.h"
#include "gui/dialogs/HistoryModel.h"

namespace tarvex::test {
namespace {

// "sshd" drawn right to left, then a line break, an escape sequence and a zero-width space.
const std::string kHostileHost = "\u202Edhss\n\x1b[2J\u200Bx.example";
const QString kShownHost = QStringLiteral(u"\uFFFDdhss␊␛[2J\uFFFDx.example");

QString LabelText(const QWidget& dialog, int id) {
    const auto* label = dialog.findChild<QLabel*>(QString::number(id));
    return label ? label->text() : QStringLiteral("(missing %1)").arg(id);
}

// What an assistive technology reads of a cell of the list.
QString AccessibleCellText(QTableView& list, int row, int column) {
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(&list);
    if (!table || !table->tableInterface()) return QStringLiteral("(no table)");
    QAccessibleInterface* cell = table->tableInterface()->cellAt(row, column);
    return cell ? cell->text(QAccessible::Name) : QStringLiteral("(no cell)");
}

// What an assistive technology reads of the status bar's first text field.
QString AccessibleStatusText(StatusBar& bar) {
    QAccessibleInterface* status = QAccessible::queryAccessibleInterface(&bar);
    QAccessibleInterface* field = status ? status->child(0) : nullptr;
    return field ? field->text(QAccessible::Name) : QStringLiteral("(no field)");
}

// Nothing in `text` that moves, hides or breaks what is around it.
bool Harmless(const QString& text) {
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x20 || (u >= 0x7F && u <= 0x9F) || (u >= 0x200B && u <= 0x200F) ||
            (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069) || u == 0xFEFF) {
            return false;
        }
    }
    return true;
}

class OutsideTextTest : public WindowFixture {
  protected:
    int RowOf(const QString& column0) const {
        for (int row = 0; row < Model()->rowCount(); ++row) {
            if (Cell(row, 0) == column0) return row;
        }
        return -1;
    }
    void CaptureDialogs(std::function<void(QDialog&)> inspect) {
        window->Dialogs().SetRunner([inspect](QDialog& dialog) {
            inspect(dialog);
            return 1;
        });
    }
};

TEST_F(OutsideTextTest, AHostileHostNameIsShownAndReadVisibly) {
    platform.names->SetName(Addr("10.0.0.9"), kHostileHost);
    settings.autoResolve = 0;
    BuildShown();
    SelectRow(RowOf("10.0.0.9:https"));
    window->OnCommand(cmd::Resolve);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return Field(1) != QStringLiteral("Resolve :: Looking up 10.0.0.9"); }, 20000));
    EXPECT_EQ(Field(1), QStringLiteral("Resolve :: 10.0.0.9 :: ") + kShownHost);
    EXPECT_EQ(AccessibleStatusText(*Status()), Field(1));

    window->OnCommand(cmd::Refresh);
    WaitForReads();
    const int row = RowOf(kShownHost + QStringLiteral(":https"));
    ASSERT_GE(row, 0) << "the list shows the name with its hidden characters made visible";
    EXPECT_EQ(AccessibleCellText(*List(), row, 0), kShownHost + QStringLiteral(":https"));
    const QVariant accessible = Model()->index(row, 0).data(Qt::AccessibleTextRole);
    EXPECT_TRUE(!accessible.isValid() || accessible.toString() == Cell(row, 0));
    for (int r = 0; r < Model()->rowCount(); ++r) {
        for (int c = 0; c < Model()->columnCount(); ++c) {
            EXPECT_TRUE(Harmless(Cell(r, c))) << r << "," << c;
        }
    }

    // The dialogs show the same; the cache keeps the true name.
    QString cacheListed, cacheName, infoName;
    CaptureDialogs([&](QDialog& dialog) {
        if (auto* list = dialog.findChild<QListWidget*>(QStringLiteral("1702"))) {
            list->setCurrentRow(list->count() - 1);
            cacheListed = list->item(list->count() - 1)->text();
            cacheName = LabelText(dialog, ctl::HostCacheName);
        } else {
            infoName = LabelText(dialog, ctl::HostInfoName);
        }
    });
    window->OnCommand(cmd::HostCacheMenu);
    EXPECT_EQ(cacheListed, kShownHost);
    EXPECT_EQ(cacheName, kShownHost);
    SelectRow(row);
    window->OnCommand(cmd::HostInfo);
    EXPECT_EQ(infoName, kShownHost);
    ASSERT_NE(window->Cache().NameOf(Addr("10.0.0.9")), nullptr);
    EXPECT_EQ(*window->Cache().NameOf(Addr("10.0.0.9")), kHostileHost);

    // A copy is the true name, as an export is: what is pasted is what the host is called.
    SelectRow(row);
    window->OnCommand(cmd::CopyHost);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromStdString(kHostileHost));
}

TEST_F(OutsideTextTest, HostileProcessNamesInTheExtendedViewAndItsExport) {
    settings.serviceNames = 0;
    platform.details = {
        Detail(true, 4, "0.0.0.0", 22, "0.0.0.0", 0, 2, 1, 812),
        Detail(true, 4, "10.0.0.2", 40000, "10.0.0.9", 443, 5, 2, 900),
    };
    platform.processNames = {{812, "\u202Edhss"}, {900, "=HYPERLINK(1)\x07\x1b"}};
    BuildShown();
    window->findChild<QAction*>(QStringLiteral("extended view"))->trigger();
    WaitForReads();
    QStringList processes, read;
    for (int row = 0; row < Model()->rowCount(); ++row) {
        processes << Cell(row, 4);
        read << AccessibleCellText(*List(), row, 4);
    }
    EXPECT_TRUE(processes.contains(QStringLiteral(u"\uFFFDdhss (812)")))
        << processes.join('|').toStdString();
    EXPECT_TRUE(processes.contains(QStringLiteral(u"=HYPERLINK(1)␇␛ (900)")))
        << processes.join('|').toStdString();
    EXPECT_EQ(read, processes);

    const QString path = configDir.filePath(QStringLiteral("list.csv"));
    window->Dialogs().SetRunner([&](QDialog& dialog) {
        dynamic_cast<QFileDialog&>(dialog).selectFile(path);
        return int(QDialog::Accepted);
    });
    window->findChild<QAction*>(QStringLiteral("export csv"))->trigger();
    WaitForReads();
    ASSERT_TRUE(platform.files.contains(path.toStdString())) << Field(1).toStdString();
    const std::string& csv = platform.files[path.toStdString()];
    EXPECT_NE(csv.find(",\"'=HYPERLINK(1)␇␛\",900,"), std::string::npos) << csv;
    EXPECT_NE(csv.find(",\xEF\xBF\xBD"
                       "dhss,812,"),
              std::string::npos)
        << csv;
    EXPECT_EQ(csv.find_first_of("\x07\x1b"), std::string::npos);
}

// An attached host's rows and ssh's last words: an "ssh" that sends a list whose texts hold a
// right-to-left override, an escape sequence and a line break, then says the same on its
// standard error and ends.
TEST_F(OutsideTextTest, ARemoteHostsRowsAndSshsErrorLineAreShownVisibly) {
    BuildShown();
    window->findChild<QAction*>(QStringLiteral("extended view"))->trigger();
    WaitForReads();
    const QString ssh = configDir.filePath(QStringLiteral("fake-ssh"));
    {
        QFile script(ssh);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write(
            R"(#!/bin/sh
printf '%s\n' '{"version":1,"type":"list","time_ms":1,"rows":[{"protocol":"TCP","family":4,"local":"10.9.9.9","local_port":4321,"remote":"10.9.9.8","remote_port":22,"state":5,"remote_text":"10.9.9.8:22","local_text":"10.9.9.9:4321","inode":7,"pid":99,"program":"\u202edhss\u001b[2J\n\u200b"}]}'
printf 'ssh: \342\200\256dhss \033[2J\007\n' >&2
exit 255
)");
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    }
    window->sshProgram = ssh;
    window->AttachToHostText(QStringLiteral("ops@web1"));
    const QString program = QStringLiteral(u"\uFFFDdhss␛[2J␊\uFFFD (99)");
    const auto rowOf = [&] {
        for (int row = 0; row < Model()->rowCount(); ++row) {
            if (Cell(row, 4) == program) return row;
        }
        return -1;
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return rowOf() >= 0; }, 20000))
        << (Model()->rowCount() > 0 ? Cell(0, 4).toStdString() : std::string("no rows"));
    EXPECT_EQ(AccessibleCellText(*List(), rowOf(), 4), program);

    ASSERT_TRUE(QTest::qWaitFor([&] { return Field(1).contains(QStringLiteral("dhss")); }, 20000))
        << Field(1).toStdString();
    EXPECT_TRUE(Field(1).startsWith(QStringLiteral("ops@web1: "))) << Field(1).toStdString();
    EXPECT_TRUE(Field(1).contains(QStringLiteral(u"(ssh: \uFFFDdhss"))) << Field(1).toStdString();
    EXPECT_TRUE(Harmless(Field(1))) << Field(1).toStdString();
    EXPECT_EQ(AccessibleStatusText(*Status()), Field(1));
}

// The history window shows stored names as the list does: the file keeps them as they were.
TEST(HistoryOutsideText, StoredNamesAreShownVisibly) {
    history::StoredRow stored;
    history::Sighting& s = stored.sighting;
    s.key.protocol = kProtocolTcp;
    s.key.family = 4;
    s.key.remotePort = 443;
    s.state = 5;
    s.hostName = kHostileHost;
    s.program = "\u202Edhss\x1b[2J";
    SettingsRecord settings{};
    DefaultSettings(settings);
    HistoryModel model(settings);
    model.Append({stored});
    ASSERT_EQ(model.rowCount(), 1);
    const QString program = model.index(0, history::column::Program).data().toString();
    EXPECT_EQ(program, QStringLiteral(u"\uFFFDdhss␛[2J"));
    const QString remote = model.index(0, history::column::Remote).data().toString();
    EXPECT_TRUE(remote.startsWith(kShownHost)) << remote.toStdString();
    EXPECT_EQ(model.Row(0).sighting.program, s.program);
}

}  // namespace
}  // namespace tarvex::test
