// The help: every routed topic exists, F1 opens the contents, pop-ups from the dialogs that
// have the help button, and the help goes with the main window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QListWidget>
#include <QTest>
#include <QTextBrowser>
#include <QWhatsThis>

#include "WindowFixture.h"
#include "core/Commands.h"
#include "core/HelpTopics.h"
#include "core/OptionsRules.h"
#include "gui/dialogs/HelpWindow.h"
#include "gui/dialogs/HostInfoDialog.h"
#include "gui/dialogs/OptionsSheet.h"
#include "gui/dialogs/ProtocolStatsDialog.h"
#include "gui/util/ContextHelp.h"

namespace tarvex::test {
namespace {

// The pop-up Qt shows for QWhatsThis::showText, if one is up.
QWidget* PopUp() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible() && QByteArray(widget->metaObject()->className()) == "QWhatsThat") {
            return widget;
        }
    }
    return nullptr;
}

TEST(HelpTopicsTest, EveryRoutedContextNumberHasATopicWithText) {
    for (int number : RoutedHelpContexts()) {
        const QString html = HelpTopicHtml(number);
        EXPECT_GT(html.size(), 80) << number;
        EXPECT_TRUE(html.contains(QStringLiteral("<p>"))) << number;
    }
    EXPECT_TRUE(HelpTopicHtml(0).isEmpty());
    EXPECT_TRUE(HelpTopicHtml(36).isEmpty());
}

TEST(HelpTopicsTest, EveryContentsAndIndexPageExistsWithItsAnchor) {
    for (const std::span<const HelpEntry> list : {HelpContents(), HelpIndex()}) {
        for (const HelpEntry& entry : list) {
            const QString page = QString::fromUtf8(entry.page);
            const QString file = page.section(QLatin1Char('#'), 0, 0);
            const QString anchor = page.section(QLatin1Char('#'), 1);
            const QString html = HelpPageHtml(file);
            ASSERT_FALSE(html.isEmpty()) << entry.page;
            if (!anchor.isEmpty()) {
                EXPECT_TRUE(html.contains(QStringLiteral("id=\"%1\"").arg(anchor))) << entry.page;
            }
        }
    }
}

TEST(HelpTopicsTest, StatisticsAndHostLabelsPopUpTheirTopicOthersNothing) {
    QWhatsThis::hideText();
    EXPECT_TRUE(ShowContextHelp(cmd::IpStats, 108, QPoint(10, 10)));
    QWidget* popup = PopUp();
    ASSERT_NE(popup, nullptr);
    QWhatsThis::hideText();
    EXPECT_TRUE(ShowContextHelp(kHostInfoHelpKind, 1007, QPoint(10, 10)));
    EXPECT_NE(PopUp(), nullptr);
    QWhatsThis::hideText();
    EXPECT_FALSE(ShowContextHelp(cmd::IpStats, 2, QPoint(10, 10)));  // a value field
    EXPECT_EQ(PopUp(), nullptr);
}

class HelpWindowTest : public WindowFixture {};

TEST_F(HelpWindowTest, F1OpensTheContentsAndClosingTheWindowClosesTheHelp) {
    BuildShown();
    EXPECT_EQ(window->Help(), nullptr);
    QTest::keyClick(window.get(), Qt::Key_F1);
    HelpWindow* help = window->Help();
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(help->isVisible());
    EXPECT_EQ(help->CurrentPage(), QStringLiteral("index.html"));
    auto* page = help->findChild<QTextBrowser*>(QStringLiteral("page"));
    EXPECT_TRUE(page->toPlainText().contains(QStringLiteral("Tarvex показывает")));
    auto* index = help->findChild<QListWidget*>(QStringLiteral("index"));
    ASSERT_GT(index->count(), 0);
    // The index opens its page at the anchor.
    for (int i = 0; i < index->count(); ++i) {
        if (index->item(i)->text() == QStringLiteral("Снимок")) {
            emit index->itemActivated(index->item(i));
        }
    }
    EXPECT_EQ(help->CurrentPage(), QStringLiteral("snapshot.html"));
    window->OnCommand(cmd::Help);  // again: the contents
    EXPECT_EQ(help->CurrentPage(), QStringLiteral("index.html"));

    window->Exit(ExitRequest::User);
    EXPECT_EQ(window->Help(), nullptr);
}

// The options sheet carries the help button; its controls pop up topic (identifier - 1700).
TEST(OptionsHelpTest, ControlsPopUpTheirTopic) {
    SettingsRecord settings{};
    int lastPage = 0;
    OptionsSheet sheet(settings, lastPage, {});
    EXPECT_TRUE(sheet.windowFlags().testFlag(Qt::WindowContextHelpButtonHint));
    sheet.show();
    auto* box = sheet.PageWidget(OptionsPage::General)->findChild<QCheckBox*>("1737");
    EXPECT_EQ(box->whatsThis(), HelpTopicHtml(37));
    QWhatsThis::hideText();
    // Keys reach a dialog's shortcuts only while it is the active window.
    sheet.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&sheet));
    box->setFocus();
    QTest::keyClick(box, Qt::Key_F1);
    EXPECT_NE(PopUp(), nullptr);
    QWhatsThis::hideText();
    // A caption help-button click on a control comes as a What's This request.
    QHelpEvent request(QEvent::WhatsThis, QPoint(2, 2), box->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(box, &request);
    EXPECT_NE(PopUp(), nullptr);
    QWhatsThis::hideText();
}

// The protocol statistics dialog carries the help button; its labels pop up their topics
// ("Действие как шлюз" on the IP page is topic 7), its values nothing.
TEST(StatisticsHelpTest, LabelsCarryTheirTopicsValuesNone) {
    FakePlatform platform;
    ProtocolStatsDialog ip(cmd::IpStats, platform);
    EXPECT_TRUE(ip.windowFlags().testFlag(Qt::WindowContextHelpButtonHint));
    EXPECT_EQ(ip.findChild<QWidget*>("108")->whatsThis(), HelpTopicHtml(7));
    EXPECT_TRUE(ip.findChild<QWidget*>("102")->whatsThis().isEmpty());  // a blank line
    EXPECT_TRUE(ip.findChild<QWidget*>("8")->whatsThis().isEmpty());    // a value
    ProtocolStatsDialog udp(cmd::UdpStats, platform);
    EXPECT_EQ(udp.findChild<QWidget*>("104")->whatsThis(), HelpTopicHtml(19));
    for (int command : {cmd::IcmpInStats, cmd::IcmpOutStats}) {
        ProtocolStatsDialog icmp(command, platform);
        for (int control = 100; control <= 110; ++control) {
            EXPECT_EQ(icmp.findChild<QWidget*>(QString::number(control))->whatsThis(),
                      HelpTopicHtml(20 + control - 100))
                << command << "/" << control;
        }
    }
    ip.show();
    QWhatsThis::hideText();
    QHelpEvent request(QEvent::WhatsThis, QPoint(2, 2), QPoint(20, 20));
    QApplication::sendEvent(ip.findChild<QWidget*>("108"), &request);
    EXPECT_NE(PopUp(), nullptr);
    QWhatsThis::hideText();
}

// The host information dialog carries the help button too: "Имя хоста" (1007) is topic 32,
// "Webserver" (52) topic 52; values have none.
TEST(HostInfoHelpTest, LabelsCarryTheirTopics) {
    HostInfoDialog dialog(HostInfo{});
    EXPECT_TRUE(dialog.windowFlags().testFlag(Qt::WindowContextHelpButtonHint));
    const struct {
        int control;
        int topic;
    } cases[] = {{31, 31}, {1007, 32}, {33, 33}, {34, 34}, {35, 35}, {52, 52}};
    for (const auto& c : cases) {
        EXPECT_EQ(dialog.findChild<QWidget*>(QString::number(c.control))->whatsThis(),
                  HelpTopicHtml(c.topic))
            << c.control;
    }
    EXPECT_TRUE(dialog.findChild<QWidget*>(QStringLiteral("1401"))->whatsThis().isEmpty());
}

}  // namespace
}  // namespace tarvex::test
