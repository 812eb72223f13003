#pragma once
// Whether what each refresh sees goes to the history, and what the user is told when the
// history's file fails. The writing itself happens elsewhere, behind HistorySink.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/History.h"

namespace tarvex {

class View;

namespace history {

// The menu items and the status texts of the history.
namespace text {
inline constexpr const char* kKeepHistoryItem = "Вести историю";
inline constexpr const char* kHistoryItem = "История...";
inline constexpr const char* kWindowTitle = "История подключений";
inline constexpr const char* kCorrupt = "История остановлена: файл истории повреждён";
inline constexpr const char* kLocked = "История остановлена: файл занят другой копией Tarvex";
inline constexpr const char* kDiskFull = "История остановлена: диск заполнен";
inline constexpr const char* kReadOnly = "История остановлена: нет права записи в папку истории";
inline constexpr const char* kTooNew = "История остановлена: файл от более новой версии Tarvex";
inline constexpr const char* kFailed = "История остановлена: %s";
inline constexpr const char* kSettingsNotSaved = "Настройки истории не сохранены в %s";
}  // namespace text

// How the history's file answered the last thing asked of it.
enum class StoreStatus {
    Ok,
    Corrupt,   // not a database, or damaged
    Locked,    // another copy holds it
    DiskFull,  // no room left on its disk
    ReadOnly,  // its folder or file may not be written
    TooNew,    // written by a newer version, with a schema this one does not know
    Failed,    // anything else; the detail says what
};

// The status text of a failure; `detail` fills kFailed. Empty for Ok.
std::string StoreStatusText(StoreStatus status, const std::string& detail);

// What a read hands the history: where its observations go and the time they are stamped with.
struct HistoryHandOff {
    std::shared_ptr<HistorySink> sink;
    int64_t timeMs = 0;
};

class HistoryRecorder {
  public:
    // `wallClockMs`: the time stamped on what a refresh saw, ms since the epoch.
    HistoryRecorder(View& view, std::function<int64_t()> wallClockMs);

    // History on: what refreshes see goes to `sink` from now on. Clears a pause.
    void Start(std::shared_ptr<HistorySink> sink);
    // History off: nothing goes anywhere.
    void Stop();
    bool Recording() const { return sink_ != nullptr && !paused_; }
    bool Paused() const { return paused_; }

    // For a read about to start: where what it sees goes, stamped now; none unless recording.
    // The read hands its observations over itself, on its own thread.
    std::optional<HistoryHandOff> NextHandOff() const;
    // The writer's word on its file: a failure pauses the history and says so once, in the
    // status bar; the monitor itself goes on. Switching the history off and on tries again.
    void OnStoreStatus(StoreStatus status, const std::string& detail);

  private:
    View& view_;
    std::function<int64_t()> clock_;
    std::shared_ptr<HistorySink> sink_;
    bool paused_ = false;
};

}  // namespace history
}  // namespace tarvex
