/*
 * Maps list events to status texts, toolbar button states and mouse actions. It also extracts the
 * host from a row's first column and decides which context commands a row offers. Rows whose
 * column-0 text starts with "*" have no remote end and never enable the row buttons. Selection
 * changes go through OnListItemChanged, once for the row that lost selection and once for the row
 * that gained it.
 */
#include "core/ListNotifications.h"

#include <algorithm>

#include "core/Commands.h"
#include "core/Status.h"

namespace tarvex {

namespace {

// A column-0 text beginning with "*" belongs to a row without a remote end.
bool IsWildcardRow(std::string_view text) { return !text.empty() && text.front() == '*'; }

// Enabling also requires IsCommandBuilt, so passing true cannot light a command the build lacks.
void EnableRowButtons(View& view, bool enabled) {
    for (int command : kRowCommands) {
        // A command this build does not carry stays greyed.
        view.SetCommandEnabled(command, enabled && IsCommandBuilt(command));
    }
}

}  // namespace

// Status part 1 first gets a hint for the row. When the selection count is not exactly one, that
// hint is replaced by "Ready" and the buttons are disabled. With one wildcard row selected, the
// buttons keep their previous state.
void OnListItemChanged(View& view, std::string_view column0Text, int selectedCount) {
    const bool wildcard = IsWildcardRow(column0Text);
    ShowStatus(view, 1, StatusIconHint, "%s",
               wildcard ? "*:* means that any remote address and port is accepted"
                        : "Double click for information or right click for tools");
    if (selectedCount == 1) {
        ShowStatus(view, 2, 0, "%s", "1 entry selected");
        if (!wildcard) EnableRowButtons(view, true);
    } else {
        EnableRowButtons(view, false);
        ShowStatus(view, 1, StatusIconInfo, "%s", "Ready");
    }
}

// The lost row is handled first, with the gained row subtracted from the count, and the gained row
// last, so its state stands. Moving a single selection, for example, passes 0 then 1: buttons off
// and "Ready", then the hint and the buttons on.
void OnListSelectionChanged(View& view, std::optional<std::string_view> lostRowText,
                            std::optional<std::string_view> gainedRowText, int selectedCount) {
    if (lostRowText) {
        OnListItemChanged(view, *lostRowText, std::max(0, selectedCount - (gainedRowText ? 1 : 0)));
    }
    if (gainedRowText) OnListItemChanged(view, *gainedRowText, selectedCount);
}

// Both actions need a row (row -1 means none) and column 0; any other click does nothing.
ListMouseAction OnListMouse(ListMouse mouse, int row, int column) {
    const bool onRow = row >= 0;
    switch (mouse) {
        case ListMouse::DoubleClick:
            return onRow && column == 0 ? ListMouseAction::HostInformation : ListMouseAction::None;
        case ListMouse::RightClick:
            return onRow && column == 0 ? ListMouseAction::ContextMenu : ListMouseAction::None;
    }
    return ListMouseAction::None;
}

// The text is cut to kMaxColumnText bytes before parsing. Text starting with "[" but lacking "]"
// falls through to CutAtColon.
bool HostOfDoubleClickedRow(View& view, std::string_view column0Text, std::string& host) {
    if (IsWildcardRow(column0Text)) return false;
    std::string text(column0Text.substr(0, kMaxColumnText));
    // "[2001:db8::1]:443": the address is what the brackets hold.
    if (const auto close = text.find(']'); text.starts_with('[') && close != std::string::npos) {
        // The substring between the brackets is taken, so "[2001:db8::1]:443" gives "2001:db8::1".
        host = text.substr(1, close - 1);
        return true;
    }
    // When CutAtColon fails, the error shows in status part 1 and `host` is left unchanged.
    if (!CutAtColon(text)) {
        ShowStatus(view, 1, StatusIconError, "%s", "Не мог получить информацию....");
        return false;
    }
    host = std::move(text);
    return true;
}

// FiltersOff is offered whenever it is built. The remote commands need a record that has a remote
// address, so a null record offers only FiltersOff.
bool ContextCommandOffered(int command, const ConnectionRecord* record) {
    if (!IsCommandBuilt(command)) return false;
    if (command == cmd::FiltersOff) return true;
    constexpr int kRemoteCommands[] = {cmd::Ping,     cmd::Resolve,         cmd::CopyHost,
                                       cmd::WebQuery, cmd::CloseConnection, cmd::WatchHost};
    const bool remoteCommand = std::find(std::begin(kRemoteCommands), std::end(kRemoteCommands),
                                         command) != std::end(kRemoteCommands);
    return remoteCommand && record != nullptr && !record->noRemoteAddress;
}

// IPv6 rows offer a smaller set, and only on TCP rows whose remote address is not all zeros.
bool Ipv6ContextCommandOffered(int command, const ConnectionRow& row) {
    if (!IsCommandBuilt(command)) return false;
    if (command == cmd::FiltersOff) return true;
    constexpr int kIpv6Commands[] = {cmd::Resolve, cmd::CopyHost, cmd::CloseConnection};
    const bool offered = std::find(std::begin(kIpv6Commands), std::end(kIpv6Commands), command) !=
                         std::end(kIpv6Commands);
    return offered && row.protocol == kProtocolTcp && row.Ends().remoteAddr != Ipv6Address{};
}

}  // namespace tarvex
