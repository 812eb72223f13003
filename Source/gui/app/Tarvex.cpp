#include "gui/app/Tarvex.h"

#include <QApplication>
#include <QIcon>
#include <QSystemTrayIcon>
#include <cerrno>
#include <cstdio>
#include <memory>

#include "core/Limits.h"
#include "core/Settings.h"
#include "core/Status.h"
#include "core/Texts.h"
#include "gui/app/LagProbe.h"
#include "gui/app/SignalHandler.h"
#include "gui/app/SingleInstance.h"
#include "gui/main/MainWindow.h"
#include "platform/linux/LinuxPlatform.h"

// Q_INIT_RESOURCE must name the resource function from the global namespace.
static void InitTarvexResources() {
    Q_INIT_RESOURCE(tarvex);
    Q_INIT_RESOURCE(help);
}

namespace tarvex {

namespace {

constexpr const char* kPrimaryWindowStep = "Primary window";

void SetUpApplication() {
    QApplication::setApplicationName(QString::fromUtf8(kProductName));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/tarvex.svg")));
    // A window hidden behind the tray icon is not the end of the program.
    QApplication::setQuitOnLastWindowClosed(false);
}

// The native window is what the platform can refuse us; without it there is no program.
void CreatePrimaryWindow(MainWindow& window, Platform& platform) {
    window.winId();
    if (!window.windowHandle()) {
        FatalError(window, platform, kPrimaryWindowStep, fatal_line::kPrimaryWindow, __FILE__,
                   errno);
    }
}

}  // namespace

void InitResources() { ::InitTarvexResources(); }

void ShowAtStart(MainWindow& window, bool startInTray) {
    if (!startInTray) {
        window.show();
    } else if (QSystemTrayIcon::isSystemTrayAvailable()) {
        // Minimised and hidden, as after a minimise: the tray icon brings it back.
        window.setWindowState(window.windowState() | Qt::WindowMinimized);
    } else {
        window.showMinimized();
    }
}

int RunTarvex(int argc, char** argv) {
    // Before anything that takes time: from here a stop signal waits in the socket pair for
    // the first event loop (a box at start-up, or the main loop) instead of ending the process
    // unsaved.
    StopSignals stopSignals;

    // The settings come first: they exist before the single-instance check and any window.
    LinuxPlatform platform;
    SettingsRecord settings{};
    const SettingsLoadOutcome outcome = LoadSettings(platform, settings);

    QApplication app(argc, argv);
    InitResources();
    SetUpApplication();

    // No event loop runs before the window exists, so every stop finds it.
    MainWindow* running = nullptr;
    SignalHandler signalHandler(stopSignals, [&running] {
        if (running) running->Exit(ExitRequest::Outside);
    });

    // Never a folder that another user can write: that user could answer in this copy's place.
    const QString serverName = SingleInstance::DefaultServerName();
    if (serverName.isEmpty()) {
        std::fprintf(stderr, "%s\n", kNoPrivateRuntimeFolder);
        return 1;
    }
    SingleInstance instance(serverName);
    if (!instance.Claim()) return 0;
    // The one running copy: no other is in the middle of a save.
    platform.RemoveStaleTemporaryFiles();

    MainWindow window(platform, settings, outcome);
    CreatePrimaryWindow(window, platform);
    running = &window;
    instance.SetShowHandler([&window] { window.ShowFromSecondCopy(); });

    window.Construct();
    // Stopped inside a box of the construction: saved already, and the main loop would never
    // be told to end.
    if (window.Exited()) return 0;
    ShowAtStart(window, settings.startInTray == 1);
    std::unique_ptr<LagProbe> lagProbe;
    if (const QString report = LagProbe::ReportPathFromEnvironment(); !report.isEmpty()) {
        lagProbe = std::make_unique<LagProbe>(report);
    }
    return QApplication::exec();
}

}  // namespace tarvex
