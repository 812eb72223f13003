#pragma once
// An "ssh" that is a script of the test's own, and a window attached through it: the stream of
// a host without a network.
#include <sys/stat.h>

#include <QString>
#include <QTemporaryDir>
#include <fstream>
#include <memory>
#include <string>

#include "core/Settings.h"
#include "gui/main/MainWindow.h"
#include "gui/main/StatusBar.h"
#include "platform/linux/LinuxPlatform.h"

namespace tarvex::test {

inline void WriteText(const QString& path, const std::string& text) {
    std::ofstream out(path.toStdString(), std::ios::binary);
    out << text;
}

inline bool HasLocalPort(const ConnectionList& rows, uint16_t port) {
    for (const ConnectionRow& row : rows) {
        if (row.Ends().localPort == port) return true;
    }
    return false;
}

// A host's first list with one listener, port 4321.
inline constexpr const char* kGoodList =
    R"({"version":1,"type":"list","time_ms":1,"rows":[{"protocol":"TCP","family":4,)"
    R"("local":"10.9.9.9","local_port":4321,"remote":"0.0.0.0","remote_port":0,"state":2,)"
    R"("remote_text":"*:*","local_text":"10.9.9.9:4321"}]})";

// An "ssh" that runs `script`.
inline QString FakeSsh(const QTemporaryDir& dir, const std::string& script) {
    const QString path = dir.filePath(QStringLiteral("fake-ssh"));
    WriteText(path, "#!/bin/sh\n" + script + "\n");
    ::chmod(path.toUtf8().constData(), 0755);
    return path;
}

// A window attached to "ops@web1" through the "ssh" of `script`, refreshing every 200 ms.
struct FakeHost {
    explicit FakeHost(const std::string& script) : ssh(FakeSsh(dir, script)) {
        DefaultSettings(settings);
        settings.refreshInterval = 200;
        window = std::make_unique<MainWindow>(platform, settings, SettingsLoadOutcome::Loaded);
        window->extendedSettingsFile = dir.filePath(QStringLiteral("extended.ini"));
        window->Construct();
        window->sshProgram = ssh;
        window->AttachToHostText(QStringLiteral("ops@web1"));
        status = window->findChild<StatusBar*>(QStringLiteral("708"));
    }
    QString Status() const { return status->FieldText(1); }

    QTemporaryDir dir;
    QString ssh;
    LinuxPlatform platform;
    SettingsRecord settings{};
    std::unique_ptr<MainWindow> window;
    StatusBar* status = nullptr;
};

}  // namespace tarvex::test
