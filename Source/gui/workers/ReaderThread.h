#pragma once
// The reader thread: the table reads and the row building of the connection list, off the UI
// thread. A request goes in by value, the finished result comes back by value to the UI thread.

#include <QObject>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include "core/ConnectionRead.h"
#include "platform/linux/UniqueFd.h"

class QSocketNotifier;

namespace tarvex {

class ReaderThread final : public QObject, public ConnectionReader {
    Q_OBJECT

  public:
    // `platform`'s table reads belong to this thread from now on.
    explicit ReaderThread(Platform& platform, QObject* parent = nullptr);
    // Waits for a read in flight to end (one pass over the tables) and drops its result.
    ~ReaderThread() override;

    // UI thread. One read at a time: the caller waits for `landed` before the next Start.
    void Start(ReadRequest request, Landed landed) override;

  private:
    void Run(std::stop_token stop);
    void OnResultReady();

    Platform& platform_;
    // Everything between the threads passes under this lock.
    std::mutex mutex_;
    std::condition_variable_any wake_;
    std::optional<ReadRequest> request_;
    std::optional<ReadResult> result_;

    Landed landed_;   // UI thread only
    UniqueFd ready_;  // an eventfd the reader counts up when a result is ready
    QSocketNotifier* readyNotifier_ = nullptr;
    std::jthread thread_;  // last: starts after the rest exists, stops before it goes
};

}  // namespace tarvex
