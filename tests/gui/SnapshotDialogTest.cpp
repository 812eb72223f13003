// Ctrl+S through the real save-file dialog (run by the test instead of its modal loop), and
// the time and date stamps of the header in the user's locale.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTest>

#include "WindowFixture.h"
#include "core/Commands.h"
#include "core/Snapshot.h"
#include "gui/dialogs/DialogHost.h"
#include "gui/util/LocalStamps.h"

namespace tarvex::test {
namespace {

class SnapshotDialogTest : public WindowFixture {
  protected:
    QTemporaryDir folder;
};

TEST_F(SnapshotDialogTest, CtrlSAsksWithTheSnapshotFilterAndWritesWhatTheListShows) {
    ASSERT_TRUE(folder.isValid());
    BuildShown();
    QString filter;
    QString suffix;
    bool confirmsOverwrite = false;
    bool saving = false;
    window->Dialogs().SetRunner([&](QDialog& dialog) {
        auto& files = dynamic_cast<QFileDialog&>(dialog);
        filter = files.nameFilters().join(QLatin1Char('|'));
        suffix = files.defaultSuffix();
        confirmsOverwrite = !files.testOption(QFileDialog::DontConfirmOverwrite);
        saving = files.acceptMode() == QFileDialog::AcceptSave;
        // Typed without an extension.
        files.selectFile(folder.filePath(QStringLiteral("снимок")));
        return int(QDialog::Accepted);
    });
    QTest::keyClick(window.get(), Qt::Key_S, Qt::ControlModifier);
    // QFileDialog folds runs of blanks in a filter into one.
    EXPECT_EQ(filter, QStringLiteral("Tarvex снимок (*.txt)"));
    EXPECT_EQ(suffix, QStringLiteral("txt"));
    EXPECT_TRUE(confirmsOverwrite);
    EXPECT_TRUE(saving);

    // The window's platform is the fake one: it keeps what would be written.
    const QString path = folder.filePath(QStringLiteral("снимок.txt"));
    ASSERT_TRUE(platform.files.contains(path.toStdString())) << Field(1).toStdString();
    const QByteArray bytes = QByteArray::fromStdString(platform.files[path.toStdString()]);
    // The rows of the list, in its order, as it shows them.
    QByteArray remotes;
    for (const QByteArray& line : bytes.split('\n')) {
        if (line.startsWith("\xD3\xE4\xE0\xEB\xE5\xED-\xE9")) remotes += line.mid(17) + '|';
    }
    QByteArray shown;
    for (int row = 0; row < Model()->rowCount(); ++row) shown += Cell(row, 0).toLatin1() + '|';
    EXPECT_EQ(remotes, shown);
    EXPECT_EQ(Field(1), QStringLiteral("Wrote 3 entries to ") + path);
}

TEST_F(SnapshotDialogTest, CancelledDialogSaysSoAndWritesNothing) {
    BuildShown();
    window->Dialogs().SetRunner([](QDialog&) { return int(QDialog::Rejected); });
    window->OnCommand(cmd::Snapshot);
    EXPECT_EQ(Field(1), QStringLiteral("Сохранение прервано "));
}

TEST(LocalStampsTest, DateUsesTheLocalesMonthAbbreviationAndTwoDigitDayAndYear) {
    const QDate date(2024, 3, 5);
    const struct {
        QLocale locale;
        const char* expected;
    } cases[] = {
        {QLocale(QLocale::English, QLocale::UnitedStates), "Mar 05 24"},
        {QLocale(QLocale::Russian, QLocale::Russia), "мар. 05 24"},
        {QLocale(QLocale::German, QLocale::Germany), "März 05 24"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LocalDateText(c.locale, date), QString::fromUtf8(c.expected))
            << c.locale.name().toStdString();
    }
}

TEST(LocalStampsTest, TimeHasSecondsAndNoZone) {
    const QTime time(14, 5, 9);
    EXPECT_EQ(LocalTimeText(QLocale(QLocale::Russian, QLocale::Russia), time),
              QStringLiteral("14:05:09"));
    EXPECT_EQ(LocalTimeText(QLocale(QLocale::English, QLocale::UnitedStates), time),
              QStringLiteral("2:05:09 PM"));
}

}  // namespace
}  // namespace tarvex::test
