// Closing the selected TCP connection and copying the selected row's host.
#include "core/CloseRequest.h"
#include "core/ConnectionMonitor.h"
#include "core/ListNotifications.h"
#include "core/Status.h"
#include "core/View.h"

namespace tarvex {

namespace {

void ShowCloseAnswer(View& view, Platform& platform, const CloseAnswer& answer) {
    if (answer.closed) {
        ShowStatus(view, 1, StatusIconDone, "%s", "Успешное завершение подключения         ");
        return;
    }
    const std::string text =
        answer.text.empty() ? LastErrorText(platform, answer.systemError) : answer.text;
    ShowStatus(view, 1, StatusIconError, "Неудача завершения: %s", text.c_str());
}

}  // namespace

void ConnectionMonitor::OnCloseCommand() {
    if (const ConnectionRow* row = GetIpv6Row(GetSelectedIndex())) {
        if (row->protocol == kProtocolTcp) {
            CloseIpv6Connection(*row);
            return;
        }
    }
    const ConnectionRecord* record = GetRowRecord(GetSelectedIndex());
    if (!record) {
        ShowStatus(view_, 1, StatusIconError, "%s", "Не могу Закр.UDP Соеди-е");
        return;
    }
    const TcpEntry row{kTcpStateDeleteTcb, record->localAddr, record->localPort, record->remoteAddr,
                       record->remotePort};
    const int error = platform_.SetTcpEntry(row);
    if (error != 0 && privileged_.availability && privileged_.start &&
        ChooseCloseRoute(error, privileged_.availability()) == CloseRoute::AskHelper) {
        // The answer, and the rebuild after it, come when the helper's run ends.
        privileged_.start(TupleOfEntry(row));
        return;
    }
    ShowCloseAnswer(view_, platform_, {error == 0, error, {}});
    RebuildConnectionList();
}

// The same route as an IPv4 row: the program's own rights first, then the helper.
void ConnectionMonitor::CloseIpv6Connection(const ConnectionRow& row) {
    const SocketTuple connection = TupleOfEnds(row.Ends());
    const int error = platform_.CloseTcpConnection(connection);
    if (error != 0 && privileged_.availability && privileged_.start &&
        ChooseCloseRoute(error, privileged_.availability()) == CloseRoute::AskHelper) {
        privileged_.start(connection);
        return;
    }
    ShowCloseAnswer(view_, platform_, {error == 0, error, {}});
    RebuildConnectionList();
}

void ConnectionMonitor::OnPrivilegedCloseDone(const HelperExit& exit) {
    ShowCloseAnswer(view_, platform_, AnswerOfHelper(exit));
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
