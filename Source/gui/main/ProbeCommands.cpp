// Ping (1207) and web query (40004): started on their own threads, results shown on this one.

#include "core/Probes.h"
#include "gui/main/MainWindow.h"
#include "gui/workers/ProbeThreads.h"

namespace tarvex {

// Because `this` is the context object, a result signal emitted on a probe thread is queued, so
// each lambda runs on the window's own thread.
void MainWindow::ConnectProbes() {
    connect(probes_.get(), &ProbeThreads::PingDone, this,
            [this](uint32_t address, const PingMeasurement& measurement) {
                ShowPingResult(*this, address, measurement);
            });
    connect(probes_.get(), &ProbeThreads::WebQueryDone, this,
            [this](uint32_t address, const WebServerReply& reply) {
                ApplyWebServerReply(*this, cache_, address, reply);
            });
}

void MainWindow::OnPingCommand() {
    // The monitor chooses the address. When it returns none, no probe thread is started.
    if (const auto address = monitor_->OnPingCommand()) probes_->StartPing(*address);
}

void MainWindow::OnWebQueryCommand() {
    if (const auto address = monitor_->OnWebQueryCommand()) probes_->StartWebQuery(*address);
}

}  // namespace tarvex
