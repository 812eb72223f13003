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

StopSignals::StopSignals() {
    if (!MakeSocketPair(readEnd_, writeEnd_)) return;
    signalWriteFd.store(writeEnd_.Get());

    struct sigaction action {};
    action.sa_handler = WriteSignalByte;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    installed_ = true;
    sigset_t stops;
    sigemptyset(&stops);
    for (std::size_t i = 0; i < kSignals.size(); ++i) {
        sigaddset(&stops, kSignals[i]);
        if (::sigaction(kSignals[i], nullptr, &previous_[i]) != 0) {
            installed_ = false;
            continue;
        }
        // A signal ignored by whoever started us (nohup ignores SIGHUP) stays ignored.
        if (previous_[i].sa_handler == SIG_IGN) continue;
        if (::sigaction(kSignals[i], &action, nullptr) != 0) installed_ = false;
    }
    // A signal held back until now is handled here, by writing its byte.
    ::pthread_sigmask(SIG_UNBLOCK, &stops, nullptr);
}

StopSignals::~StopSignals() {
    if (readEnd_) {
        for (std::size_t i = 0; i < kSignals.size(); ++i) {
            ::sigaction(kSignals[i], &previous_[i], nullptr);
        }
    }
    signalWriteFd.store(-1);
}

SignalHandler::SignalHandler(StopSignals& stopSignals, std::function<void()> onExit,
                             QObject* parent)
    : QObject(parent), stopSignals_(stopSignals), onExit_(std::move(onExit)) {
    if (qGuiApp) {
        connect(qGuiApp, &QGuiApplication::commitDataRequest, this, [this] { onExit_(); });
    }
    if (stopSignals_.ReadFd() < 0) return;
    notifier_ = std::make_unique<QSocketNotifier>(stopSignals_.ReadFd(), QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &SignalHandler::OnSignalByte);
}

void SignalHandler::OnSignalByte() {
    char bytes[16];
    ssize_t count = 0;
    while ((count = ::read(stopSignals_.ReadFd(), bytes, sizeof bytes)) > 0) {
        for (ssize_t i = 0; i < count; ++i) onExit_();
    }
}

}  // namespace tarvex
