// The status icon as it is drawn.

#include <QPainter>

#include "WindowFixture.h"
#include "gui/main/SmallImages.h"

namespace tarvex::test {
namespace {

using StatusBarTest = WindowFixture;

// The bar's first part after a message with `icon`, and the same part drawn by hand: the
// background with the image at the part's top-left corner, in its own 16 x 16 size.
TEST_F(StatusBarTest, IconSitsAtThePartsTopLeftCornerUnscaled) {
    BuildShown(450, 300);
    const QRect part = Status()->PartRect(0);
    ASSERT_EQ(part, QRect(0, 0, 18, 20));
    for (int icon = StatusIconError; icon <= StatusIconInfo; ++icon) {
        window->SetStatus(1, icon, "message");
        const QImage drawn =
            Status()->grab(part).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);

        QImage expected(part.size(), QImage::Format_ARGB32_Premultiplied);
        expected.fill(Status()->palette().color(Status()->backgroundRole()));
        QPainter painter(&expected);
        painter.drawPixmap(0, 0, SmallImage(static_cast<Image>(icon)).pixmap(16, 16));
        painter.end();

        EXPECT_EQ(drawn, expected) << "icon " << icon;
    }
}

}  // namespace
}  // namespace tarvex::test
