// Closing the selected TCP connection and copying the selected row's host.
#include "core/ConnectionMonitor.h"
#include "core/ListNotifications.h"
#include "core/Status.h"
#include "core/View.h"

namespace tarvex {

void ConnectionMonitor::OnCloseCommand() {
    const ConnectionRecord* record = GetRowRecord(GetSelectedIndex());
    if (!record) {
        ShowStatus(view_, 1, StatusIconError, "%s", "Не могу Закр.UDP Соеди-е");
        return;
    }
    const TcpEntry row{kTcpStateDeleteTcb, record->localAddr, record->localPort, record->remoteAddr,
                       record->remotePort};
    const int error = platform_.SetTcpEntry(row);
    if (error == 0) {
        ShowStatus(view_, 1, StatusIconDone, "%s", "Успешное завершение подключения         ");
    } else {
        ShowStatus(view_, 1, StatusIconError, "Неудача завершения: %s",
                   LastErrorText(platform_, error).c_str());
    }
    RebuildConnectionList();
}

std::optional<std::string> ConnectionMonitor::GetSelectedHostText() {
    const int index = GetSelectedIndex();
    if (index < 0 || static_cast<std::size_t>(index) >= rows_.size()) return std::nullopt;
    // The same rule as a double click: "*" rows have no host, a text without ":" says so.
    std::string host;
    if (!HostOfDoubleClickedRow(view_, rows_[static_cast<std::size_t>(index)].remote, host)) {
        return std::nullopt;
    }
    return host;
}

void ConnectionMonitor::OnCopyCommand() {
    if (const auto host = GetSelectedHostText()) view_.CopyTextToClipboard(*host);
}

}  // namespace tarvex
