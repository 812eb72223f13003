#pragma once
// What core asks of the screen. The Qt main window implements it; tests use a fake.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/ConnectionRows.h"

namespace tarvex {

enum StatusIcon : int {
    StatusIconError = 0,
    StatusIconDone = 1,
    StatusIconBusy = 2,
    StatusIconHint = 3,
    StatusIconResult = 4,
    StatusIconInfo = 5,
};

class View {
  public:
    virtual ~View() = default;

    // The list now shows `rows` (owned by core, valid until the next call). Clears the
    // selection; keeps the scroll position.
    virtual void ShowRows(const ConnectionList& rows) = 0;
    // The rows shown are the same, but values of the extended view's columns changed.
    virtual void RowValuesChanged() {}
    // The rows the user can see now, in no particular order; valid until the list changes.
    virtual std::vector<const ConnectionRow*> RowsOnScreen() const { return {}; }
    // First selected row from the top, or -1.
    virtual int SelectedIndex() const = 0;
    virtual int SelectedCount() const = 0;
    virtual void ScrollToTop() = 0;
    // The row at the top of the list's viewport, -1 when none is shown; and the one to show
    // there (the list scrolls only as far as it can).
    virtual int TopRow() const = 0;
    virtual void SetTopRow(int row) = 0;

    // Status field 1 (with icon 0..5), 2 or 3. Must be safe to call from any thread.
    virtual void SetStatus(int field, int icon, const std::string& text) = 0;
    virtual void SetTrayTip(const std::string& text) = 0;

    // Modal warning box with caption "Tarvex"; returns when the user closed it.
    virtual void ShowWarningBox(const std::string& text) = 0;
    // One line on standard error, for what must be said even when no box can be.
    virtual void PrintErrorLine(const std::string& line) = 0;
    // Stop box, then the process ends at once with exit code 0, saving nothing.
    [[noreturn]] virtual void ShowFatalBox(const std::string& caption, const std::string& body) = 0;

    // The refresh timer; Start replaces a running timer. False when it cannot be started.
    virtual bool StartRefreshTimer(uint32_t intervalMs) = 0;
    virtual void StopRefreshTimer() = 0;

    // Puts plain text on the desktop's clipboard; nothing happens when it cannot be had.
    virtual void CopyTextToClipboard(const std::string& text) = 0;

    // Menu items and toolbar buttons of a command.
    virtual void SetCommandEnabled(int command, bool enabled) = 0;
    virtual void SetCommandChecked(int command, bool checked) = 0;

    // The save-file dialog of the snapshot: the full path chosen (UTF-8), nullopt when cancelled.
    virtual std::optional<std::string> AskSnapshotPath() = 0;
    // The current local time in the user's time format, and the date in the user's locale
    // after snapshot_text::kDatePicture.
    virtual std::string CurrentTimeText() const = 0;
    virtual std::string CurrentDateText() const = 0;
};

}  // namespace tarvex
