#pragma once
// The fourteen small images shared by the status bar and the toolbar, by name. The first six
// are the status icons of the message field.

#include "core/View.h"

namespace tarvex {

enum class Image : int {
    Error = StatusIconError,
    Done = StatusIconDone,
    Busy = StatusIconBusy,
    Ping = StatusIconBusy,  // the busy figure doubles as the ping button
    Hint = StatusIconHint,
    Result = StatusIconResult,
    Info = StatusIconInfo,
    HostCache = 6,
    Interfaces = 7,
    Copy = 8,
    Refresh = 9,
    Options = 10,
    CloseConnection = 11,
    WebQuery = 12,
    Resolve = 13,
};

inline constexpr int kImageCount = 14;

}  // namespace tarvex
