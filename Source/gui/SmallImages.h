#pragma once
// The fourteen 16x16 images shared by the status bar and the toolbar, and the program icon.

#include <QIcon>

namespace tarvex {

inline constexpr int kSmallImageCount = 14;

// Image `index` (0..13); an empty icon when the index or the image file is missing.
QIcon SmallImage(int index);

// The program's own icon; image 5 when the program icon is missing.
QIcon ProgramIcon();

}  // namespace tarvex
