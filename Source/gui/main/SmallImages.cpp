#include "gui/main/SmallImages.h"

#include <QFile>
#include <QString>

namespace tarvex {

namespace {

QIcon IconFromFile(const QString& path) {
    // A missing resource would give an icon that draws nothing but is not null.
    return QFile::exists(path) ? QIcon(path) : QIcon();
}

}  // namespace

QIcon SmallImage(Image image) {
    const int index = static_cast<int>(image);
    if (index < 0 || index >= kImageCount) return {};
    return IconFromFile(QStringLiteral(":/icons/%1.svg").arg(index));
}

QIcon ProgramIcon() {
    QIcon icon = IconFromFile(QStringLiteral(":/icons/tarvex.svg"));
    return icon.isNull() ? SmallImage(Image::Info) : icon;
}

}  // namespace tarvex
