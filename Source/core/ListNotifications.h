#pragma once
// What the list's selection changes and clicks show.

#include <optional>
#include <string_view>

#include "core/ConnectionRows.h"
#include "core/View.h"

namespace tarvex {

// Item changed: the hint for the changed row's column-0 text, "1 entry selected" and the
// row buttons for one selected row, "Ready" and disabled buttons otherwise.
void OnListItemChanged(View& view, std::string_view column0Text, int selectedCount);

// The list reports a moved selection as two item changes: first for the row that lost it (no
// row is selected at that moment), then for the row that gained it. Either may be absent.
void OnListSelectionChanged(View& view, std::optional<std::string_view> lostRowText,
                            std::optional<std::string_view> gainedRowText, int selectedCount);

// What a click on the list asks for, by the row (-1: none) and the column under the pointer:
// a double click and a right click count only on a row's first column.
enum class ListMouse { DoubleClick, RightClick };
enum class ListMouseAction { None, HostInformation, ContextMenu };
ListMouseAction OnListMouse(ListMouse mouse, int row, int column);

// Double click on a row: false (with the failure message) when its column-0 text has no
// host part; true with `host` set otherwise. Rows whose text begins with "*" give false
// without a message.
bool HostOfDoubleClickedRow(View& view, std::string_view column0Text, std::string& host);

// Row context menu: whether a command is offered for the clicked row's record (nullptr: no
// record). "Отключить Все Фильтры" is always offered.
bool ContextCommandOffered(int command, const ConnectionRecord* record);
// The same for an IPv6 row: a TCP row with a remote end offers the lookup, the copy and the
// close; the commands that need an IPv4 host are not offered.
bool Ipv6ContextCommandOffered(int command, const ConnectionRow& row);

}  // namespace tarvex
