#pragma once
// The main window: list, toolbar, status bar, menus and tray icon. Shows what core decides
// and forwards the user's commands.

#include <QMainWindow>
#include <QSystemTrayIcon>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/ConnectionMonitor.h"
#include "core/ExtendedSettings.h"
#include "core/HostCache.h"
#include "core/LookupEngine.h"
#include "core/RemoteHost.h"
#include "core/Settings.h"
#include "core/View.h"
#include "gui/main/CommandTable.h"

class QAction;
class QItemSelection;
class QMenu;
class QTimer;
class QToolBar;

namespace tarvex {

class Platform;
class CommandActions;
class ConnectionListView;
class QuickFilterField;
class ReaderThread;
class StatusBar;
class DialogHost;
class HelpWindow;
class ProbeThreads;
class CloseHelperRunner;
class AgentLink;
class TableSource;
class LookupPool;
class HistoryService;
namespace history {
class HistoryRecorder;
}
struct MenuHooks;

class MainWindow : public QMainWindow, public View {
    Q_OBJECT

  public:
    MainWindow(Platform& platform, SettingsRecord& settings, SettingsLoadOutcome outcome,
               QWidget* parent = nullptr);
    ~MainWindow() override;

    // The construction steps, first refresh included; call once before showing.
    void Construct();

    // The one dispatcher of numbered commands: through the command table.
    void OnCommand(int command);

    // A second copy asked for the window: shown again when it sits minimised in the tray.
    void ShowFromSecondCopy();

    // Column widths and the restored rectangle, for saving.
    WindowState CaptureWindowState() const;

    // The orderly end ("Выход"): tray icon removed, timer stopped, settings saved once,
    // then the event loop quits with 0. `request` says who asked: only the user gets a box
    // when the save fails. A later call ends every event loop again (a box open at the
    // time included) without saving twice.
    void Exit(ExitRequest request = ExitRequest::Outside);
    // True once Exit has run: the run is over, whichever event loop is running.
    bool Exited() const { return exited_; }

    ConnectionMonitor& Monitor() { return *monitor_; }
    LookupEngine& Lookups() { return *lookups_; }
    LookupPool& LookupWorkers() { return *lookupPool_; }
    // Every dialog of the window is created, centred and run here.
    DialogHost& Dialogs() { return *dialogs_; }
    // The hosts resolved so far and their web-server banners.
    const HostCache& Cache() const { return cache_; }
    HostCache& Cache() { return cache_; }
    // The ping and web-query threads in flight.
    ProbeThreads& Probes() { return *probes_; }
    // The close through pkexec and the helper, for connections the program may not end.
    CloseHelperRunner& CloseHelper() { return *closeHelper_; }

    // Where the history's settings and file live; tests set their own before Construct.
    struct HistoryFiles {
        QString settings;  // the INI file beside the settings record
        QString database;
    };
    HistoryFiles historyFiles;
    // The history while the window runs; null before Construct and after Exit.
    HistoryService* History() { return history_.get(); }

    // Tests replace the modal boxes so nothing blocks.
    std::function<void(const QString&)> warningPresenter;
    // What a refresh cost, from what its read cost on the reader thread; tests replace it.
    std::function<std::chrono::microseconds(std::chrono::microseconds)> readDuration;

    // View
    void ShowRows(const ConnectionList& rows) override;
    int SelectedIndex() const override;
    int SelectedCount() const override;
    void ScrollToTop() override;
    int TopRow() const override;
    void SetTopRow(int row) override;
    void SetStatus(int field, int icon, const std::string& text) override;
    void SetTrayTip(const std::string& text) override;
    void ShowWarningBox(const std::string& text) override;
    void PrintErrorLine(const std::string& line) override;
    [[noreturn]] void ShowFatalBox(const std::string& caption, const std::string& body) override;
    bool StartRefreshTimer(uint32_t intervalMs) override;
    void StopRefreshTimer() override;
    void CopyTextToClipboard(const std::string& text) override;
    void SetCommandEnabled(int command, bool enabled) override;
    void SetCommandChecked(int command, bool checked) override;
    std::optional<std::string> AskSnapshotPath() override;
    std::string CurrentTimeText() const override;
    std::string CurrentDateText() const override;

    // The help window while it is open, null otherwise.
    HelpWindow* Help() const { return help_.get(); }
    // Stays on top of other windows or not, without moving.
    void SetAlwaysOnTop(bool on);

    // The extended view's list behaviour and its quick filter field, on or off.
    void SetExtendedView(bool on);
    void RowValuesChanged() override;
    std::vector<const ConnectionRow*> RowsOnScreen() const override;
    // The extended view's settings file; empty until construction puts it beside the
    // settings record. Tests set their own before Construct.
    QString extendedSettingsFile;
    // At the end of a run: the extended columns' widths (a dragged edge says nothing at once).
    void SaveExtendedLayout();

    // Another host's list through ssh and its agent (RemoteCommands.cpp). The ssh program and
    // options put before the window's own; tests give their own key and known hosts.
    QString sshProgram = QStringLiteral("ssh");
    QStringList sshOptions;
    // Asks for the host text; tests replace it so nothing blocks. nullopt: cancelled.
    std::function<std::optional<QString>()> hostTextPresenter;
    // Attaches to `text` when it is a valid host text, else says why in a warning box; nothing
    // runs for a refused text.
    void AttachToHostText(const QString& text);
    // Back to this computer's list.
    void DetachFromHost();
    // The host attached to (user@host[:port]); empty on this computer.
    QString AttachedHost() const;
    // Commands that act on this machine only, greyed while another host is shown.
    static bool ActsOnThisMachine(int command);

    // (private members: added by the window's implementation)
  protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // Construction steps (Init.cpp).
    void Init_FontCheck();
    void Init_Toolbar();
    void Init_Statuswindow();
    void Init_LV();
    void Init_MenuStates();
    void Init_History();
    void LayoutMainWindow();
    void SetColumn0Width();
    void Init_QuickFilter();

    // The extended view (ExtendedViewCommands.cpp): toggle, settings, export.
    void CreateExtendedActions();
    void AddExtendedToggle(QToolBar& toolbar);
    void Init_ExtendedView();
    void ApplyExtendedView(bool on);
    void UpdateExtendedRead();
    void AskCountersOnScreen();
    // Other rows may be on screen now (scrolled, resized, a new list).
    void RowsOnScreenMoved();
    void OnExtendedViewToggled(bool on);
    std::optional<QString> AskExportPath(bool json);
    void ExportList(bool json);
    void WriteExport(const QString& path, bool json);

    // One refresh; the timer is set for the next when its read lands (MainWindow.cpp).
    void OnRefreshTimer();
    void OnReadLanded(std::chrono::microseconds took);
    void ArmRefreshTimer(std::chrono::microseconds delay);

    // The command table, menus, accelerators and the toolbar toggle (MenuCommands.cpp).
    void RegisterCommands();
    MenuHooks Hooks();
    void CreateMenus();
    void CreateAccelerators();
    void ShowMenuHelp(int command);
    void ToggleToolbar();
    void OpenFilterDialog();
    void OpenInterfaceDialog();
    // Host names (HostCommands.cpp): lookups, host information, the cache and the tables.
    void RegisterHostCommands();
    void ConnectLookups();
    void ShowHostInfo(int row);

    // Snapshot, options, help and About (ShellDialogs.cpp).
    void OpenOptionsSheet();
    void OpenAboutDialog();
    void ToggleHistory();
    void SaveHistory();
    void OpenHistoryDialog();
    void ShowHelpWindow();
    // Another host (RemoteCommands.cpp).
    void CreateRemoteActions();
    void OnAttachCommand();
    void Attach(const SshTarget& target);
    void OnRemoteTables(std::shared_ptr<const SocketSnapshot> tables, std::size_t leftOut);
    void OnStreamFailed(StreamFailure failure, const QString& detail);
    void HoldLocalCommands(bool held);
    void UpdateRemoteActions();

    // Ping and web query: started on their threads, results shown here (ProbeCommands.cpp).
    void ConnectProbes();
    void OnPingCommand();
    void OnWebQueryCommand();
    // A close refused for want of rights goes through pkexec (CloseCommands.cpp).
    void ConnectPrivilegedClose();

    // List notifications (ListEvents.cpp).
    void ConnectListSignals();
    void OnSelectionChanged(const QItemSelection& selected, const QItemSelection& deselected);
    void OnDoubleClicked(const QModelIndex& index);
    void OnContextMenuRequested(const QPoint& position);

    // Tray icon, minimise and close (WindowLifecycle.cpp).
    void CreateTrayIcon();
    void TrayIcon(int code);
    void OnTrayActivated(QSystemTrayIcon::ActivationReason reason);
    void ShowNormalAndActivate();
    void HideToTray();

    Platform& platform_;
    SettingsRecord& settings_;
    SettingsLoadOutcome outcome_;
    HostCache cache_;
    // Where the reader's tables come from: this machine or the host attached to.
    std::unique_ptr<TableSource> tables_;
    // Goes first in the destructor: its thread ends before the monitor it reports to.
    std::unique_ptr<ReaderThread> reader_;
    std::unique_ptr<ConnectionMonitor> monitor_;
    // Goes before the cache and the monitor: no result arrives once they are gone.
    std::unique_ptr<ProbeThreads> probes_;
    // Also before the monitor: its answers go to the monitor.
    std::unique_ptr<CloseHelperRunner> closeHelper_;
    // Background lookups: the pool's threads answer through queued signals to the engine.
    std::unique_ptr<LookupPool> lookupPool_;
    std::unique_ptr<LookupEngine> lookups_;
    // The history goes before the monitor that hands it each tick's tables.
    std::unique_ptr<history::HistoryRecorder> historyRecorder_;
    std::unique_ptr<HistoryService> history_;

    CommandTable commandTable_;
    std::unique_ptr<DialogHost> dialogs_;
    // The filter dialog's last range text; kept from one opening to the next.
    std::string pendingRangeText_;
    // The options page shown first last; the next sheet opens there. Not stored.
    int lastOptionsPage_ = 0;
    std::unique_ptr<HelpWindow> help_;
    std::unique_ptr<CommandActions> commands_;
    QWidget* client_ = nullptr;
    ConnectionListView* list_ = nullptr;
    // Above the list while the extended view is on.
    QuickFilterField* quickFilter_ = nullptr;
    StatusBar* status_ = nullptr;
    std::unique_ptr<QToolBar> toolbar_;  // a child of client_ while it exists
    QTimer* refreshTimer_ = nullptr;
    uint32_t refreshInterval_ = 0;
    bool refreshRunning_ = false;  // started and not stopped
    QSystemTrayIcon* tray_ = nullptr;
    QMenu* trayMenu_ = nullptr;
    // The row selected last (the list's selection mark), -1 after a rebuild.
    int selectionMark_ = -1;
    bool exited_ = false;
    ExtendedSettings extendedSettings_;
    QAction* extendedAction_ = nullptr;  // the menu item and the toolbar button
    QAction* exportCsvAction_ = nullptr;
    QAction* exportJsonAction_ = nullptr;
    // Rows that scrolled onto the screen get their counters when the scrolling rests.
    QTimer* countersOnScreenTimer_ = nullptr;
    // The host attached to and its stream; none on this computer.
    std::optional<SshTarget> target_;
    std::unique_ptr<AgentLink> link_;
    bool remoteShown_ = false;     // a list of the host has been shown since the link started
    bool overLimitShown_ = false;  // the host's rows past the limit have been said
    QAction* attachAction_ = nullptr;
    QAction* reconnectAction_ = nullptr;
    QAction* localAction_ = nullptr;
};

}  // namespace tarvex
