// Host names: the lookup command, host information, the cache viewer and the two reference
// table browsers; the lookup pool's answers reach the engine here.

#include <QMetaObject>
#include <cstring>

#include "core/Commands.h"
#include "core/FilterRules.h"
#include "core/HostInfo.h"
#include "core/ListNotifications.h"
#include "core/Status.h"
#include "gui/dialogs/CountryDialog.h"
#include "gui/dialogs/DialogHost.h"
#include "gui/dialogs/HostCacheDialog.h"
#include "gui/dialogs/HostInfoDialog.h"
#include "gui/dialogs/ServiceDialog.h"
#include "gui/list/ConnectionListView.h"
#include "gui/list/ConnectionModel.h"
#include "gui/main/MainWindow.h"
#include "gui/workers/LookupPool.h"

namespace tarvex {

void MainWindow::ConnectLookups() {
    monitor_->SetLookups(lookups_.get());
    lookups_->SetRebuild([this] { monitor_->RebuildConnectionList(); });
    // Queued: the answer is applied on this thread, between two events, never inside a rebuild.
    connect(
        lookupPool_.get(), &LookupPool::LookupDone, this,
        [this](quint32 handle, int error, const QByteArray& name, quint32 address) {
            lookups_->OnLookupDone(handle, error, name.toStdString(), address);
        },
        Qt::QueuedConnection);
    connect(
        lookupPool_.get(), &LookupPool::Lookup6Done, this,
        [this](quint32 handle, int error, const QByteArray& name, const QByteArray& address) {
            Ipv6Address bytes{};
            if (address.size() != static_cast<qsizetype>(bytes.size())) return;
            std::memcpy(bytes.data(), address.constData(), bytes.size());
            lookups_->OnLookupDone(handle, error, name.toStdString(), bytes);
        },
        Qt::QueuedConnection);
}

void MainWindow::RegisterHostCommands() {
    CommandTable& table = commandTable_;
    table.Add(cmd::Resolve, [this] {
        const int index = monitor_->GetSelectedIndex();
        if (const ConnectionRow* row = monitor_->GetIpv6Row(index)) {
            // A UDP row has no remote host, as with IPv4.
            if (row->protocol == kProtocolTcp)
                lookups_->StartLookup(row->side->ends.remoteAddr, true);
            return;
        }
        lookups_->OnResolveCommand(monitor_->GetRowRecord(index));
    });
    table.Add(cmd::HostInfo, [this] {
        if (selectionMark_ < 0) {
            ShowStatus(*this, 1, StatusIconError, "%s", filter_text::kNothingSelected);
            return;
        }
        ShowHostInfo(selectionMark_);
    });
    for (int command : {cmd::HostCacheMenu, cmd::HostCacheButton}) {
        table.Add(command, [this] { dialogs_->Run<HostCacheDialog>(cache_); });
    }
    table.Add(cmd::Services, [this] { dialogs_->Run<ServiceDialog>(); });
    table.Add(cmd::Countries, [this] { dialogs_->Run<CountryDialog>(); });
}

void MainWindow::ShowHostInfo(int row) {
    if (!list_) return;
    std::string host;
    if (!HostOfDoubleClickedRow(*this, list_->ListedColumn0Text(row), host)) return;
    // What the dialog tells of a host (class, region, cache) is about IPv4 addresses.
    if (monitor_->RefusedForIpv6(row)) return;
    dialogs_->Run<HostInfoDialog>(DescribeHost(cache_, host));
}

}  // namespace tarvex
