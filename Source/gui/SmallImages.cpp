#include "gui/SmallImages.h"

#include <QFile>
#include <QString>

namespace tarvex {

namespace {

constexpr int kStatusIconInfoImage = 5;

QIcon IconFromFile(const QString& path) {
    // A missing resource would give an icon that draws nothing but is not null.
    return QFile::exists(path) ? QIcon(path) : QIcon();
}

}  // namespace

QIcon SmallImage(int index) {
    if (index < 0 || index >= kSmallImageCount) return {};
    return IconFromFile(QStringLiteral(":/icons/%1.svg").arg(index));
}

QIcon ProgramIcon() {
    QIcon icon = IconFromFile(QStringLiteral(":/icons/tarvex.svg"));
    return icon.isNull() ? SmallImage(kStatusIconInfoImage) : icon;
}

}  // namespace tarvex
