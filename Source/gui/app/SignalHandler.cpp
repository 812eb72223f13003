#include "gui/app/SignalHandler.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QGuiApplication>
#include <atomic>
#include <cerrno>

namespace tarvex {

namespace {

// The write end as the signal handler sees it; -1 while no handler is installed.
std::atomic<int> signalWriteFd{-1};

extern "C" void WriteSignalByte(int) {
    const int savedErrno = errno;
    const int fd = signalWriteFd.load();
    if (fd >= 0) {
        const char byte = 1;
        // A full pipe already holds an unread request; losing this byte loses nothing.
        [[maybe_unused]] ssize_t written = ::write(fd, &byte, 1);
    }
    errno = savedErrno;
}

bool MakeSocketPair(UniqueFd& readEnd, UniqueFd& writeEnd) {
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, fds) != 0) {
        return false;
    }
    readEnd.Reset(fds[0]);
    writeEnd.Reset(fds[1]);
    return true;
}

}  // namespace

SignalHandler::SignalHandler(std::function<void()> onExit, QObject* parent)
    : QObject(parent), onExit_(std::move(onExit)) {
    if (qGuiApp) {
        connect(qGuiApp, &QGuiApplication::commitDataRequest, this, [this] { onExit_(); });
    }
    if (!MakeSocketPair(readEnd_, writeEnd_)) return;
    notifier_ = std::make_unique<QSocketNotifier>(readEnd_.Get(), QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &SignalHandler::OnSignalByte);
    signalWriteFd.store(writeEnd_.Get());

    struct sigaction action {};
    action.sa_handler = WriteSignalByte;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    installed_ = true;
    for (std::size_t i = 0; i < kSignals.size(); ++i) {
        if (::sigaction(kSignals[i], &action, &previous_[i]) != 0) installed_ = false;
    }
}

SignalHandler::~SignalHandler() {
    if (notifier_) {
        for (std::size_t i = 0; i < kSignals.size(); ++i) {
            ::sigaction(kSignals[i], &previous_[i], nullptr);
        }
    }
    signalWriteFd.store(-1);
}

void SignalHandler::OnSignalByte() {
    char bytes[16];
    ssize_t count = 0;
    while ((count = ::read(readEnd_.Get(), bytes, sizeof bytes)) > 0) {
        for (ssize_t i = 0; i < count; ++i) onExit_();
    }
}

}  // namespace tarvex
