// Host names: the lookup command, host information, the cache viewer and the two reference
// table browsers; the lookup pool's answers reach the engine here.

#include <QMetaObject>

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
}

void MainWindow::RegisterHostCommands() {
    CommandTable& table = commandTable_;
    table.Add(cmd::Resolve, [this] {
        lookups_->OnResolveCommand(monitor_->GetRowRecord(monitor_->GetSelectedIndex()));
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
    dialogs_->Run<HostInfoDialog>(DescribeHost(cache_, host));
}

}  // namespace tarvex
