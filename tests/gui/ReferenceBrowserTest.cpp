// The service and country browsers, typed into as a user would.
#include <gtest/gtest.h>

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <memory>

#include "WindowFixture.h"
#include "core/Commands.h"
#include "core/Controls.h"
#include "gui/dialogs/CountryDialog.h"
#include "gui/dialogs/DialogHost.h"
#include "gui/dialogs/ServiceDialog.h"

namespace tarvex::test {
namespace {

// Finds a child of type Widget whose object name is the decimal id. If it is missing, it records a
// non-fatal failure and returns nullptr.
template <class Widget>
Widget* Get(const QWidget& dialog, int id) {
    auto* widget = dialog.findChild<Widget*>(QString::number(id));
    EXPECT_NE(widget, nullptr) << id;
    return widget;
}

// Sends one key event per character, so the dialog's search runs after each keystroke, as it does
// for a user.
void Type(QLineEdit* field, const char* text) { QTest::keyClicks(field, QString::fromUtf8(text)); }

class ServiceBrowserTest : public ::testing::Test {
  protected:
    // Each test gets a fresh, shown ServiceDialog built on its own, without the main window.
    void SetUp() override {
        dialog = std::make_unique<ServiceDialog>();
        dialog->show();
    }
    QLineEdit* ByName() const { return Get<QLineEdit>(*dialog, ctl::ServiceByName); }
    QLineEdit* ByPort() const { return Get<QLineEdit>(*dialog, ctl::ServiceByPort); }
    QListWidget* List() const { return Get<QListWidget>(*dialog, ctl::ServiceList); }
    // Group title, then name, port and description, then the selected list row.
    QStringList Shown() const {
        // value(0) yields null when nothing is selected, which is shown as "(none)".
        const auto* selected = List()->selectedItems().value(0);
        return {Get<QGroupBox>(*dialog, ctl::ServiceGroup)->title(),
                Get<QLabel>(*dialog, ctl::ServiceName)->text(),
                Get<QLabel>(*dialog, ctl::ServicePort)->text(),
                Get<QLabel>(*dialog, ctl::ServiceDescription)->text(),
                selected ? selected->text() : QString("(none)")};
    }

    std::unique_ptr<ServiceDialog> dialog;
};

TEST_F(ServiceBrowserTest, OpensWithAllEntriesAndNothingShown) {
    EXPECT_EQ(List()->count(), 179);
    EXPECT_EQ(List()->item(0)->text(), "tcpmux");
    EXPECT_EQ(List()->item(178)->text(), "directplay");
    EXPECT_EQ(Shown(), (QStringList{"База содержит     179 входов ", "", "", "", "(none)"}));
    EXPECT_EQ(dialog->windowTitle(), "Сервисы (порты Программ) база данных");
}

TEST_F(ServiceBrowserTest, NameSearchShowsTheFirstMatchAsTheUserTypes) {
    Type(ByName(), "napster");
    // The description is compared with itself, so only the name, port and selected row are
    // checked. The title shows the row's 1-based position.
    EXPECT_EQ(Shown().mid(1), (QStringList{"napster", "6699", Shown()[3], "napster"}));
    const int napster = List()->currentRow();
    EXPECT_EQ(Shown()[0], QStringLiteral("Показ входа      %1 от 179").arg(napster + 1));

    const QStringList before = Shown();
    // The field now reads "napsterzz". It matches nothing, so the previous entry stays shown.
    Type(ByName(), "zz");
    EXPECT_EQ(Shown(), before) << "no match changes nothing";

    ByName()->clear();
    EXPECT_EQ(Shown(), (QStringList{"Показ входа      1 от 179", "tcpmux", "1",
                                    "TCP Port Service Multiplexer", "tcpmux"}));
    EXPECT_EQ(ByPort()->text(), "") << "the other field keeps its text";
}

TEST_F(ServiceBrowserTest, PortSearchDigitByDigit) {
    QStringList names;
    // Digits accumulate in the field. "8" matches no entry, "80" matches http, and "808" matches
    // none, so http stays shown. "8080" matches http-proxy.
    for (const char digit : std::string("8080")) {
        Type(ByPort(), std::string(1, digit).c_str());
        names << Shown()[1];
    }
    EXPECT_EQ(names, (QStringList{"", "http", "http", "http-proxy"}));
    const QStringList before = Shown();
    ByPort()->clear();
    EXPECT_EQ(Shown(), before) << "an empty field reads 0, which no entry has";
    EXPECT_EQ(ByName()->text(), "");

    // Choosing a row in the list fills the fields too. Row 1 is compressnet on port 2.
    List()->setCurrentRow(1);
    EXPECT_EQ(Shown()[1], "compressnet");
    EXPECT_EQ(Shown()[2], "2");
}

TEST(CountryBrowser, SearchesByNameAndCodeAndShowsThePosition) {
    CountryDialog dialog;
    dialog.show();
    auto* position = Get<QLabel>(dialog, ctl::CountryPosition);
    auto* code = Get<QLabel>(dialog, ctl::CountryCode);
    auto* name = Get<QLabel>(dialog, ctl::CountryName);
    EXPECT_EQ(Get<QListWidget>(dialog, ctl::CountryList)->count(), 241);
    EXPECT_EQ(position->text(), "База содержит     241 входов ");
    EXPECT_EQ(code->text(), "");

    auto* byCode = Get<QLineEdit>(dialog, ctl::CountryByCode);
    auto* byName = Get<QLineEdit>(dialog, ctl::CountryByName);
    QStringList seen;
    // Code search works as the user types. "s" finds sa, "se" finds Sweden, and "sex" finds
    // nothing, so Sweden stays shown.
    for (const char* typed : {"s", "e", "x"}) {
        Type(byCode, typed);
        seen << code->text() + " " + name->text();
    }
    EXPECT_EQ(seen, (QStringList{"sa Saudi Arabia", "se Sweden", "se Sweden"}));
    Type(byName, "united");
    EXPECT_EQ(name->text(), "United Arab Emirates");
    // Searching by name leaves the code field's text alone.
    EXPECT_EQ(byCode->text(), "sex");
    // Clearing the name field goes back to the first entry and shows its position as 1 of 241.
    byName->clear();
    EXPECT_EQ(code->text() + " " + name->text(), "ad Andorra");
    EXPECT_EQ(position->text(), "Показ входа      1 от 241");
}

TEST_F(WindowFixture, DatabaseCommandsOpenTheirBrowsers) {
    Build();
    QStringList opened;
    // The runner records each dialog's object name and returns 1 without running it. "1300" is the
    // services browser and "1700" is the countries browser.
    window->Dialogs().SetRunner([&opened](QDialog& dialog) {
        opened << dialog.objectName();
        return 1;
    });
    window->OnCommand(cmd::Services);
    window->OnCommand(cmd::Countries);
    EXPECT_EQ(opened, (QStringList{"1300", "1700"}));
}

}  // namespace
}  // namespace tarvex::test
