#pragma once
// The fourteen 16x16 images shared by the status bar and the toolbar, and the program icon.

#include <QIcon>

#include "core/Images.h"

namespace tarvex {

// An empty icon when the image file is missing.
QIcon SmallImage(Image image);

// The program's own icon; the info image when the program icon is missing.
QIcon ProgramIcon();

}  // namespace tarvex
