// The About box: its texts, the links' look, and links that open (or fail) leaving it open.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "WindowFixture.h"
#include "core/About.h"
#include "core/Commands.h"
#include "gui/dialogs/AboutDialog.h"
#include "gui/dialogs/DialogHost.h"

namespace tarvex::test {
namespace {

// Empty labels are left out, so that only labels that show text are compared.
QStringList Texts(const QWidget& dialog) {
    QStringList texts;
    for (const QLabel* label : dialog.findChildren<QLabel*>()) {
        if (!label->text().isEmpty()) texts << label->text();
    }
    return texts;
}

TEST(AboutDialogTest, ShowsTheProductLineAndItsTexts) {
    // The opener is never called here, and its answer does not matter.
    AboutDialog dialog([](const QUrl&) { return true; });
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("О-Программе Tarvex"));
    // Labels are found by their object names, as they stand.
    EXPECT_EQ(dialog.findChild<QLabel*>("2018")->text(),
              QStringLiteral("Tarvex 1.6 - Oct 22 2001"));
    const QStringList texts = Texts(dialog);
    for (const char* text : {"Утилита Сетевой информации", "Контакт с автором:",
                             "Модификация & Других инструментов:", AboutRightsLine()}) {
        EXPECT_TRUE(texts.contains(QString::fromUtf8(text))) << text;
    }
    // The contact label shows the address alone; the mailto link is built only when the label is
    // clicked.
    EXPECT_EQ(dialog.findChild<QLabel*>("1133")->text(), QString::fromUtf8(AboutContactAddress()));
    EXPECT_EQ(dialog.findChild<QPushButton*>("1")->text(), QStringLiteral("OK"));
}

TEST(AboutDialogTest, LinksAreDarkBlueUnderlinedOnTheButtonFace) {
    AboutDialog dialog([](const QUrl&) { return true; });
    for (const char* id : {"1133", "1134"}) {
        auto* link = dialog.findChild<LinkLabel*>(id);
        ASSERT_NE(link, nullptr) << id;
        // The links get the explicit colour (0, 0, 200).
        EXPECT_EQ(link->palette().color(QPalette::WindowText), QColor(0, 0, 200)) << id;
        // With autoFillBackground on, the label paints the dialog's Button colour behind itself
        // instead of the Window colour.
        EXPECT_EQ(link->palette().color(QPalette::Window), dialog.palette().color(QPalette::Button))
            << id;
        EXPECT_TRUE(link->autoFillBackground()) << id;
        EXPECT_TRUE(link->font().underline()) << id;
    }
    // Every other text keeps the default colours.
    EXPECT_NE(dialog.findChild<QLabel*>("2018")->palette().color(QPalette::WindowText),
              QColor(0, 0, 200));
}

TEST(AboutDialogTest, ClickedLinksOpenTheirAddressesAndTheBoxStaysWhetherOrNot) {
    // Both outcomes of the opener are run, to show that a failed open neither closes the box nor
    // reports an error by closing it.
    for (bool opens : {true, false}) {
        std::vector<QUrl> opened;
        AboutDialog dialog([&](const QUrl& url) {
            opened.push_back(url);
            return opens;
        });
        dialog.show();
        QTest::mouseClick(dialog.findChild<QLabel*>("1133"), Qt::LeftButton);
        QTest::mouseClick(dialog.findChild<QLabel*>("1134"), Qt::LeftButton);
        // Each click calls the opener exactly once, in click order.
        ASSERT_EQ(opened.size(), 2u);
        EXPECT_EQ(opened[0].toString(),
                  QStringLiteral("mailto:%1?Subject=Tarvex").arg(AboutContactAddress()));
        EXPECT_EQ(opened[1], AboutDialog::WebPageUrl());
        EXPECT_TRUE(dialog.isVisible()) << opens;
        // result() stays 0 because no button ended the dialog.
        EXPECT_EQ(dialog.result(), 0);
    }
}

// With no web page configured, the link is the help installed beside the program: a local
// file, so it opens without a network.
TEST(AboutDialogTest, WebPageWithoutConfigurationIsTheInstalledHelp) {
    // The test applies only when AboutWebPage() is an empty string; any other value is used as the
    // page instead of the local help.
    if (*AboutWebPage() != '\0') GTEST_SKIP() << "this build names a web page";
    const QUrl url = AboutDialog::WebPageUrl();
    EXPECT_TRUE(url.isLocalFile());
    EXPECT_TRUE(url.toLocalFile().endsWith(QStringLiteral("/share/doc/tarvex/html/index.html")))
        << url.toString().toStdString();
}

class AboutCommandTest : public WindowFixture {};

TEST_F(AboutCommandTest, MenuAndTrayOpenTheBoxModalOverTheWindow) {
    Build();
    int opened = 0;
    // The runner stands in for running the dialog, so no modal loop blocks the test; returning 1
    // plays the OK button.
    window->Dialogs().SetRunner([&](QDialog& dialog) {
        EXPECT_NE(dynamic_cast<AboutDialog*>(&dialog), nullptr);
        EXPECT_TRUE(dialog.isModal());
        ++opened;
        return 1;
    });
    // The box is opened once through the menu action and once by sending the command directly, and
    // each must reach the runner.
    MenuAction(cmd::About)->trigger();
    window->OnCommand(cmd::About);
    EXPECT_EQ(opened, 2);
}

}  // namespace
}  // namespace tarvex::test
