#pragma once
// Where the tray menu opens.

class QMenu;

namespace tarvex {

// Opens `menu` with its bottom-right corner at the cursor whenever it shows as our own pop-up,
// as it does over a tray that embeds the icon (XEmbed). A StatusNotifier host draws the menu
// itself from the exported items and places it as it likes; nothing is shown here then.
void PlaceTrayMenuAtCursor(QMenu& menu);

}  // namespace tarvex
