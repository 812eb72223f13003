// The main window's command table, menus, accelerators, menu help and the toolbar toggle.

#include <QAction>
#include <QKeySequence>
#include <QMenuBar>
#include <QToolBar>

#include "core/Commands.h"
#include "core/InterfaceStatistics.h"
#include "core/Status.h"
#include "gui/dialogs/DialogHost.h"
#include "gui/dialogs/FilterDialog.h"
#include "gui/dialogs/InterfaceStatsDialog.h"
#include "gui/dialogs/ProtocolStatsDialog.h"
#include "gui/list/ConnectionListView.h"
#include "gui/main/CommandActions.h"
#include "gui/main/MainWindow.h"
#include "gui/main/MenuBuilder.h"
#include "gui/util/QtText.h"

namespace tarvex {

// Maps each command number to its handler. The host commands are added by RegisterHostCommands
// partway through.
void MainWindow::RegisterCommands() {
    CommandTable& table = commandTable_;
    table.Add(cmd::Exit, [this] { Exit(ExitRequest::User); });
    table.Add(cmd::ShowWindow, [this] { showNormal(); });
    // A manual refresh is wrapped in the list's starting and done marks, as timer ticks are. It
    // passes false, so it is never counted the way a tick's landing can be.
    table.Add(cmd::Refresh, [this] {
        list_->RefreshStarting();
        monitor_->OnRefreshCommand();
        list_->RefreshDone(false);
    });
    table.Add(cmd::Resume, [this] { monitor_->OnResumeCommand(); });
    table.Add(cmd::Pause, [this] { monitor_->OnPauseCommand(); });
    table.Add(cmd::Toolbar, [this] { ToggleToolbar(); });
    // Registered so the number has a handler that does nothing.
    table.Add(cmd::NoAction, [] {});
    // One handler per view mode, each capturing its own mode number.
    for (int mode : {cmd::ViewAll, cmd::ViewListening, cmd::ViewEstablished, cmd::ViewTransient}) {
        table.Add(mode, [this, mode] { monitor_->OnViewModeCommand(mode); });
    }
    table.Add(cmd::Filters, [this] { OpenFilterDialog(); });
    table.Add(cmd::WatchHost, [this] { monitor_->OnWatchHostCommand(); });
    table.Add(cmd::FiltersOff, [this] { monitor_->OnFiltersOffCommand(); });
    table.Add(cmd::CloseConnection, [this] { monitor_->OnCloseCommand(); });
    table.Add(cmd::CopyHost, [this] { monitor_->OnCopyCommand(); });
    table.Add(cmd::Ping, [this] { OnPingCommand(); });
    table.Add(cmd::WebQuery, [this] { OnWebQueryCommand(); });
    for (int page :
         {cmd::IpStats, cmd::TcpStats, cmd::IcmpInStats, cmd::IcmpOutStats, cmd::UdpStats}) {
        // The page number tells the protocol statistics dialog which protocol to show.
        table.Add(page, [this, page] { dialogs_->Run<ProtocolStatsDialog>(page, platform_); });
    }
    table.Add(cmd::InterfaceButton, [this] { OpenInterfaceDialog(); });
    // The toolbar button and the menu item open the same dialog.
    table.Add(cmd::Interfaces, [this] { OpenInterfaceDialog(); });
    RegisterHostCommands();
    table.Add(cmd::Snapshot, [this] { monitor_->SaveSnapshot(); });
    table.Add(cmd::Options, [this] { OpenOptionsSheet(); });
    table.Add(cmd::Help, [this] { ShowHelpWindow(); });
    table.Add(cmd::About, [this] { OpenAboutDialog(); });
    table.Add(cmd::KeepHistory, [this] { ToggleHistory(); });
    table.Add(cmd::History, [this] { OpenHistoryDialog(); });
}

void MainWindow::OpenFilterDialog() {
    FilterDialogHooks hooks;
    hooks.warn = [this](const std::string& text) {
        ShowWarning(*this, platform_, settings_.refreshInterval, text);
    };
    hooks.rebuild = [this] { monitor_->RebuildConnectionList(); };
    // pendingRangeText_ is shared with the dialog, so the range text typed last is there at the
    // next opening.
    dialogs_->Run<FilterDialog>(settings_, pendingRangeText_, std::move(hooks));
}

// Without a readable list of interfaces the dialog does not open.
void MainWindow::OpenInterfaceDialog() {
    const auto interfaces = platform_.ReadAdapterList();
    // A list that cannot be read and an empty list get the same warning.
    if (!interfaces || interfaces->empty()) {
        ShowWarning(*this, platform_, settings_.refreshInterval, iface_text::kNoInterfaces);
        return;
    }
    dialogs_->Run<InterfaceStatsDialog>(platform_, *interfaces);
}

MenuHooks MainWindow::Hooks() {
    // Menu choices go through OnCommand, so the check that holds local-only commands while another
    // host is shown applies to them too.
    return {[this](int command) { OnCommand(command); },
            [this](int command) { ShowMenuHelp(command); }};
}

void MainWindow::CreateMenus() { FillMenuBar(*menuBar(), MainMenu(), Hooks(), *commands_); }

// The keys work whether or not a menu item of the command exists or is greyed; the command
// itself decides.
void MainWindow::CreateAccelerators() {
    for (const Accelerator& accelerator : Accelerators()) {
        // Parented to and added to the window with WindowShortcut, so a key works anywhere in the
        // active window without any menu.
        auto* action = new QAction(this);
        const int command = accelerator.command;
        action->setObjectName(QStringLiteral("key %1").arg(command));
        action->setData(command);
        action->setShortcut(QKeySequence(ToQString(accelerator.key)));
        action->setShortcutContext(Qt::WindowShortcut);
        connect(action, &QAction::triggered, this, [this, command] { OnCommand(command); });
        addAction(action);
    }
}

void MainWindow::ShowMenuHelp(int command) {
    // A command without help text leaves the status field unchanged.
    if (const char* text = MenuHelpText(command)) SetStatus(1, StatusIconHint, text);
}

// The toolbar is destroyed and made anew, never merely hidden.
void MainWindow::ToggleToolbar() {
    // The flag flips: 0 becomes 1, and any other value becomes 0.
    settings_.toolbarShown = settings_.toolbarShown == 0 ? 1 : 0;
    if (toolbar_) {
        // Resetting the unique_ptr destroys the toolbar, and Init_Toolbar builds a new one.
        toolbar_.reset();
    } else {
        Init_Toolbar();
    }
    SetCommandChecked(cmd::Toolbar, settings_.toolbarShown == 1);
    // The client area's layout is recomputed because the toolbar's space appeared or went away.
    LayoutMainWindow();
}

}  // namespace tarvex
