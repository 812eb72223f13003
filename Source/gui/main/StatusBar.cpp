/*
 * Paints a four-part status bar itself. Part 0 holds only the icon of the last field-1 message,
 * and parts 1 to 3 hold texts set by SetField. Part edges come from StatusPartEdges for the
 * current width, so PartRect and painting follow every resize. Each text change repaints the bar
 * and notifies the accessibility interface, whose factory is installed when a bar is built.
 */
#include "gui/main/StatusBar.h"

#include <qdrawutil.h>

#include <QPainter>

#include "core/Controls.h"
#include "core/Layout.h"
#include "gui/main/SmallImages.h"
#include "gui/main/StatusBarAccessible.h"
#include "gui/util/QtText.h"

namespace tarvex {

namespace {

constexpr int kIconSize = 16;
constexpr int kTextMargin = 3;

}  // namespace

StatusBar::StatusBar(QWidget* parent) : QWidget(parent) {
    StatusBarAccessible::Install();
    setObjectName(ControlName(ctl::StatusBar));
    setFixedHeight(kStatusBarHeight);
    // Slot i holds Image i, so only the first six images are loaded. A missing file leaves a null
    // icon, which draws nothing.
    for (int i = 0; i < static_cast<int>(icons_.size()); ++i) {
        icons_[static_cast<std::size_t>(i)] = SmallImage(static_cast<Image>(i));
    }
}

void StatusBar::SetField(int field, int icon, const QString& text) {
    // Field 0 is the icon-only part and is rejected here along with out-of-range fields.
    if (field < 1 || field >= kPartCount) return;
    texts_[static_cast<std::size_t>(field)] = text;
    // The icon argument counts only for field 1 and is ignored for fields 2 and 3.
    if (field == 1) icon_ = icon;
    update();
    StatusBarAccessible::NotifyFieldChanged(this, field);
}

QString StatusBar::FieldText(int field) const {
    if (field < 1 || field >= kPartCount) return {};
    return texts_[static_cast<std::size_t>(field)];
}

std::array<int, StatusBar::kPartCount> StatusBar::PartEdges() const {
    return StatusPartEdges(width());
}

QRect StatusBar::PartRect(int part) const {
    if (part < 0 || part >= kPartCount) return {};
    const auto edges = PartEdges();
    // For example, with edges {20, 200, 300, -1} and a width of 500, part 2 spans x 200 to 299 and
    // part 3 spans x 300 to 499.
    const int left = part == 0 ? 0 : edges[static_cast<std::size_t>(part - 1)];
    const int edge = edges[static_cast<std::size_t>(part)];
    const int right = edge < 0 ? width() : edge;
    return QRect(QPoint(left, 0), QPoint(right - 1, height() - 1));
}

void StatusBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // icon_ is -1 before the first message, so nothing is drawn in part 0 then.
    if (icon_ >= 0 && icon_ < static_cast<int>(icons_.size())) {
        // At the part's top-left corner, in the image's own size.
        const QPixmap image = icons_[static_cast<std::size_t>(icon_)].pixmap(kIconSize, kIconSize);
        painter.drawPixmap(PartRect(0).topLeft(), image);
    }
    for (int field = 1; field < kPartCount; ++field) {
        const QRect part = PartRect(field);
        // Only the counts and view-mode parts get a sunken frame. The message part stays flat.
        if (field > 1) qDrawShadePanel(&painter, part, palette(), true, 1);
        const QRect textRect = part.adjusted(kTextMargin, 0, -kTextMargin, 0);
        const QString text =
            fontMetrics().elidedText(FieldText(field), Qt::ElideRight, textRect.width());
        painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, text);
    }
}

}  // namespace tarvex
