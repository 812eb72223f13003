// Dialogs are centred over the main window, inside the work area.

#include <gtest/gtest.h>

#include <QDialog>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include "gui/dialogs/DialogHost.h"
#include "gui/dialogs/DialogPlacement.h"

namespace tarvex::test {
namespace {

// The primary screen's available geometry; cases are written relative to its top-left, so they
// hold on any screen position.
QRect WorkArea() { return QGuiApplication::primaryScreen()->availableGeometry(); }

struct PlacementCase {
    const char* name;
    QRect reference;  // relative to the work area's top-left
    QPoint expected;  // dialog 200 x 100, relative to the work area's top-left
};

// For a 200 x 100 dialog: "inside" gives x = 100 + (300 - 200) / 2 = 150 and y = 50 + (201 - 100)
// / 2 = 100. "Off the left" gives x = -200, clamped to 0, and y = 60. "Bottom right" gives w - 50
// and h, clamped to w - 200 and h - 100.
TEST(CenterDialogTest, CentresOverTheReferenceAndKeepsInsideTheWorkArea) {
    const QRect area = WorkArea();
    ASSERT_GE(area.width(), 400);
    ASSERT_GE(area.height(), 300);
    const PlacementCase cases[] = {
        {"inside", QRect(100, 50, 300, 201), QPoint(150, 100)},
        {"partly off the left", QRect(-250, 10, 300, 200), QPoint(0, 60)},
        {"partly off the bottom right", QRect(area.width() - 100, area.height() - 50, 300, 200),
         QPoint(area.width() - 200, area.height() - 100)},
    };
    for (const PlacementCase& c : cases) {
        QWidget reference;
        reference.setGeometry(c.reference.translated(area.topLeft()));
        QDialog dialog;
        dialog.resize(200, 100);
        CenterDialog(&dialog, &reference);
        EXPECT_EQ(dialog.pos(), c.expected + area.topLeft()) << c.name;
        // Placement only moves the dialog; its size must stay as it was.
        EXPECT_EQ(dialog.size(), QSize(200, 100)) << c.name;
    }
}

TEST(CenterDialogTest, NoReferenceOrAMinimisedOneMeansTheDesktop) {
    // The expected spot is centred on the screen's full geometry, not on its work area.
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const QPoint centred(screen.x() + (screen.width() - 200) / 2,
                         screen.y() + (screen.height() - 100) / 2);
    QDialog dialog;
    dialog.resize(200, 100);
    CenterDialog(&dialog, nullptr);
    EXPECT_EQ(dialog.pos(), centred);

    QWidget reference;
    reference.setGeometry(10, 10, 300, 200);
    reference.showMinimized();
    // Minimising happens asynchronously, so this waits. Moving the dialog to 0,0 makes sure the
    // next check sees a fresh placement, not the first one.
    ASSERT_TRUE(QTest::qWaitFor([&] { return reference.isMinimized(); }));
    dialog.move(0, 0);
    CenterDialog(&dialog, &reference);
    EXPECT_EQ(dialog.pos(), centred);
}

// A dialog of fixed size whose constructor takes the owner last, as every dialog does.
class FixedDialog : public QDialog {
  public:
    FixedDialog(QSize size, QWidget* parent) : QDialog(parent) { setFixedSize(size); }
};

// The runner stands in for running the dialog. While it runs, the dialog must be the host's
// Current, modal and parented to the owner, and its 7 becomes Run's result. The owner matches the
// "inside" case, so the position is 150,100. Afterwards the dialog must be destroyed and Current
// null.
TEST(DialogHostTest, BuildsTheDialogOverTheOwnerCentredAndModalThenLetsItGo) {
    const QRect area = WorkArea();
    QWidget owner;
    owner.setGeometry(QRect(area.topLeft() + QPoint(100, 50), QSize(300, 201)));
    DialogHost host(owner);
    QPointer<QDialog> seen;
    QPoint position;
    host.SetRunner([&](QDialog& dialog) {
        seen = &dialog;
        position = dialog.pos();
        EXPECT_EQ(host.Current(), &dialog);
        EXPECT_TRUE(dialog.isModal());
        EXPECT_EQ(dialog.parentWidget(), &owner);
        return 7;
    });
    EXPECT_EQ(host.Run<FixedDialog>(QSize(200, 100)), 7);
    EXPECT_EQ(position, area.topLeft() + QPoint(150, 100));
    EXPECT_TRUE(seen.isNull()) << "the dialog outlived its run";
    EXPECT_EQ(host.Current(), nullptr);
}

}  // namespace
}  // namespace tarvex::test
