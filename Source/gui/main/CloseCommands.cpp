// Close (40009) when the program's own rights do not reach: pkexec and the helper, answered here.

#include "gui/main/MainWindow.h"
#include "gui/workers/CloseHelperRunner.h"

namespace tarvex {

void MainWindow::ConnectPrivilegedClose() {
    monitor_->SetPrivilegedClose(
        {[this] { return closeHelper_->Availability(); },
         [this](const SocketTuple& connection) { closeHelper_->Start(connection); }});
    connect(closeHelper_.get(), &CloseHelperRunner::Finished, this,
            [this](const HelperExit& exit) { monitor_->OnPrivilegedCloseDone(exit); });
}

}  // namespace tarvex
