/*
 * Runs connection reads on a thread of its own and hands each finished result back to the thread
 * that owns this object. Start stores the request under the mutex and wakes Run. Run takes the
 * request, reads, puts the result under the same mutex and counts up the eventfd. A
 * QSocketNotifier on that eventfd calls OnResultReady on the owning thread, which takes the result
 * and calls the stored callback once.
 */
#include "gui/workers/ReaderThread.h"

#include <pthread.h>
#include <sys/eventfd.h>

#include <QSocketNotifier>
#include <cerrno>
#include <cstdint>
#include <stdexcept>
#include <system_error>

namespace tarvex {

ReaderThread::ReaderThread(Platform& platform, QObject* parent)
    : QObject(parent), platform_(platform), ready_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    if (!ready_) throw std::system_error(errno, std::generic_category(), "eventfd");
    // The wake-up carries no data: the result itself passes under the lock.
    readyNotifier_ = new QSocketNotifier(ready_.Get(), QSocketNotifier::Read, this);
    connect(readyNotifier_, &QSocketNotifier::activated, this, &ReaderThread::OnResultReady);
    thread_ = std::jthread([this](std::stop_token stop) { Run(std::move(stop)); });
}

// The stop wakes a waiting Run at once. A Run inside ReadConnections ends only after that pass,
// and the stop check after the read drops its result.
ReaderThread::~ReaderThread() {
    readyNotifier_->setEnabled(false);
    thread_.request_stop();
    if (thread_.joinable()) thread_.join();
}

void ReaderThread::Start(ReadRequest request, Landed landed) {
    landed_ = std::move(landed);
    {
        const std::lock_guard lock(mutex_);
        request_ = std::move(request);
    }
    wake_.notify_one();
}

void ReaderThread::Run(std::stop_token stop) {
    ::pthread_setname_np(::pthread_self(), "tarvex-reader");
    while (true) {
        ReadRequest request;
        {
            std::unique_lock lock(mutex_);
            // With the stop token the wait returns false only when a stop came while no request
            // was pending, which ends the thread. A request already waiting is still read.
            if (!wake_.wait(lock, stop, [this] { return request_.has_value(); })) return;
            request = std::move(*request_);
            request_.reset();
        }
        ReadResult result = ReadConnections(platform_, request);
        // A stop raised during the read drops the result instead of signalling a notifier the
        // destructor has already disabled.
        if (stop.stop_requested()) return;
        {
            const std::lock_guard lock(mutex_);
            result_ = std::move(result);
        }
        const uint64_t one = 1;
        // Each write adds 1 to the eventfd counter. The written count is not checked, because
        // OnResultReady takes whatever result_ holds.
        [[maybe_unused]] const ssize_t written = ::write(ready_.Get(), &one, sizeof one);
    }
}

void ReaderThread::OnResultReady() {
    uint64_t count = 0;
    // Reading a non-semaphore eventfd returns its counter and resets it to zero, so one read
    // drains any number of writes and the notifier stops firing. The count itself is not used.
    [[maybe_unused]] const ssize_t got = ::read(ready_.Get(), &count, sizeof count);
    std::optional<ReadResult> result;
    {
        const std::lock_guard lock(mutex_);
        result.swap(result_);
    }
    // Nothing to deliver when an earlier activation already took the result or no callback is set.
    if (!result || !landed_) return;
    // The callback may start the next read, which sets a new `landed_`.
    const Landed landed = std::move(landed_);
    // A moved-from std::function is left in an unspecified state. Clearing it keeps the check
    // above false until the next Start.
    landed_ = nullptr;
    landed(std::move(*result));
}

}  // namespace tarvex
