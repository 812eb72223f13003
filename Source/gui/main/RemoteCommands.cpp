// Another host's list in the window: "Файл" > "Подключиться к хосту...", the stream of its
// agent through ssh, and "Этот компьютер" to come back. Commands that act on this machine are
// greyed meanwhile: closing or probing a connection of another host from here would act on
// the wrong machine, and the statistics are this machine's.
#include <QAction>
#include <QInputDialog>
#include <QMenuBar>
#include <algorithm>
#include <cstdio>

#include "core/Commands.h"
#include "core/Limits.h"
#include "core/Status.h"
#include "core/TableSource.h"
#include "gui/main/CommandActions.h"
#include "gui/main/MainWindow.h"
#include "gui/main/MenuBuilder.h"
#include "gui/util/QtText.h"
#include "gui/workers/AgentLink.h"

namespace tarvex {

namespace {

constexpr int kLocalOnlyCommands[] = {
    cmd::CloseConnection, cmd::Ping,         cmd::WebQuery,
    cmd::IpStats,         cmd::TcpStats,     cmd::UdpStats,
    cmd::IcmpInStats,     cmd::IcmpOutStats, cmd::Interfaces,
    cmd::InterfaceButton,
};

QMenu* FileMenu(QMenuBar& bar) {
    for (QAction* top : bar.actions()) {
        if (top->menu() && FindCommandAction(*top->menu(), cmd::Exit)) return top->menu();
    }
    return nullptr;
}

}  // namespace

bool MainWindow::ActsOnThisMachine(int command) {
    return std::find(std::begin(kLocalOnlyCommands), std::end(kLocalOnlyCommands), command) !=
           std::end(kLocalOnlyCommands);
}

void MainWindow::CreateRemoteActions() {
    attachAction_ = new QAction(ToQString(remote_text::kAttachCommand), this);
    attachAction_->setObjectName(QStringLiteral("attach to host"));
    reconnectAction_ = new QAction(ToQString(remote_text::kReconnectCommand), this);
    reconnectAction_->setObjectName(QStringLiteral("reconnect to host"));
    localAction_ = new QAction(ToQString(remote_text::kLocalCommand), this);
    localAction_->setObjectName(QStringLiteral("this computer"));
    connect(attachAction_, &QAction::triggered, this, &MainWindow::OnAttachCommand);
    connect(reconnectAction_, &QAction::triggered, this, [this] {
        if (target_) Attach(*target_);
    });
    connect(localAction_, &QAction::triggered, this, &MainWindow::DetachFromHost);
    // Above "Выход", apart from the file commands.
    if (QMenu* file = FileMenu(*menuBar())) {
        QAction* exit = FindCommandAction(*file, cmd::Exit);
        QAction* separator = file->insertSeparator(exit);
        file->insertAction(separator, attachAction_);
        file->insertAction(separator, reconnectAction_);
        file->insertAction(separator, localAction_);
    }
    UpdateRemoteActions();
}

void MainWindow::UpdateRemoteActions() {
    reconnectAction_->setEnabled(target_.has_value());
    localAction_->setEnabled(target_.has_value());
}

QString MainWindow::AttachedHost() const {
    return target_ ? QString::fromStdString(target_->Text()) : QString();
}

void MainWindow::OnAttachCommand() {
    std::optional<QString> text;
    if (hostTextPresenter) {
        text = hostTextPresenter();
    } else {
        bool ok = false;
        const QString given = QInputDialog::getText(this, ToQString(remote_text::kAskCaption),
                                                    ToQString(remote_text::kAskLabel),
                                                    QLineEdit::Normal, AttachedHost(), &ok);
        if (ok) text = given;
    }
    if (text) AttachToHostText(*text);
}

void MainWindow::AttachToHostText(const QString& text) {
    std::string why;
    const std::string bytes = text.toStdString();
    const std::optional<SshTarget> target = ParseSshTarget(bytes, why);
    if (!target) {
        char message[kStatusTextMax + 1];
        // The text as given, but never a line break or a control character in the box.
        const std::string shown = ShownText(bytes, 64);
        std::snprintf(message, sizeof message, remote_text::kBadHost, shown.c_str(), why.c_str());
        ShowWarningBox(message);
        return;
    }
    Attach(*target);
}

void MainWindow::Attach(const SshTarget& target) {
    link_.reset();
    target_ = target;
    remoteShown_ = false;
    overLimitShown_ = false;
    const QString host = AttachedHost();
    setWindowTitle(QStringLiteral("Tarvex - ") + ShownQString(target.Text()));
    HoldLocalCommands(true);
    UpdateRemoteActions();
    // Nothing of this machine stays in the list while the host's first list is on its way.
    auto empty = std::make_shared<SocketSnapshot>();
    empty->tcp.status = TableStatus::Ok;
    empty->udp.status = TableStatus::Ok;
    tables_->SetRemote(std::move(empty));
    monitor_->RebuildConnectionList();
    ShowStatus(*this, 1, StatusIconBusy, remote_text::kConnecting, host.toUtf8().constData());

    QStringList arguments = sshOptions;
    for (const std::string& argument : SshArguments(target, {settings_.refreshInterval})) {
        arguments << QString::fromStdString(argument);
    }
    link_ = std::make_unique<AgentLink>(sshProgram, arguments,
                                        SilenceLimitMs(settings_.refreshInterval));
    connect(link_.get(), &AgentLink::TablesArrived, this, &MainWindow::OnRemoteTables);
    connect(link_.get(), &AgentLink::StreamFailed, this, &MainWindow::OnStreamFailed);
}

void MainWindow::DetachFromHost() {
    if (!target_) return;
    link_.reset();
    target_.reset();
    tables_->SetRemote(nullptr);
    setWindowTitle(QStringLiteral("Tarvex"));
    HoldLocalCommands(false);
    UpdateRemoteActions();
    monitor_->RebuildConnectionList();
    ShowStatus(*this, 1, StatusIconInfo, "%s", remote_text::kBackHome);
}

void MainWindow::OnRemoteTables(std::shared_ptr<const SocketSnapshot> tables, std::size_t leftOut) {
    if (!target_) return;
    tables_->SetRemote(std::move(tables));
    // Said once each time the host goes past the limit, never passed over in silence.
    const bool overLimit = leftOut > 0;
    const bool sayLimit = overLimit && !overLimitShown_;
    overLimitShown_ = overLimit;
    if (sayLimit) {
        ShowStatus(*this, 1, StatusIconInfo, "%s",
                   RowLimitText(target_->Text(), kRemoteRowLimit).c_str());
    }
    if (remoteShown_) return;  // from now on the ticks follow it as they follow this machine
    remoteShown_ = true;
    monitor_->RebuildConnectionList();
    if (!sayLimit) {
        ShowStatus(*this, 1, StatusIconDone, remote_text::kAttached, target_->Text().c_str());
    }
}

void MainWindow::OnStreamFailed(StreamFailure failure, const QString& detail) {
    if (!target_) return;
    // The last good list stays: the tables are left as they were.
    ShowStatus(*this, 1, StatusIconError, "%s",
               StreamFailureText(failure, target_->Text(), detail.toStdString()).c_str());
}

void MainWindow::HoldLocalCommands(bool held) {
    for (const int command : kLocalOnlyCommands) commands_->SetHeld(command, held);
}

}  // namespace tarvex
