/*
 * Stores every row list, status text, warning, copied text and command state that core sends, so
 * tests can check them afterwards. Rows, selection and scroll position stay consistent the way a
 * list control keeps them: each ShowRows clears the selection and pulls the top row back into
 * range. The refresh timer is only a flag, which warnings and the snapshot dialog record, and
 * ShowFatalBox throws FatalStop instead of ending the process.
 */
#pragma once
// A view that records what core showed.

#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/View.h"

namespace tarvex::test {

// Thrown by ShowFatalBox so a test can see the stop instead of the process ending.
struct FatalStop : std::runtime_error {
    // what() gives the caption.
    FatalStop(std::string c, std::string b)
        : std::runtime_error(c), caption(std::move(c)), body(std::move(b)) {}
    std::string caption;
    std::string body;
};

class FakeView : public View {
  public:
    void ShowRows(const ConnectionList& r) override {
        rows = r;
        ++rowsShown;
        // A new row list leaves nothing selected.
        selected.clear();
        // Like a real list, the scroll position stays within the rows there are.
        if (rows.empty()) topRow = -1;
        // For example, topRow 5 with three rows becomes 2; with no rows it is -1.
        if (topRow >= static_cast<int>(rows.size())) topRow = static_cast<int>(rows.size()) - 1;
    }
    void RowValuesChanged() override { ++valuesChanged; }
    // The first `rowsOnScreen` rows shown.
    std::vector<const ConnectionRow*> RowsOnScreen() const override {
        // Pointers into rows, good only until the next ShowRows replaces them; with rowsOnScreen
        // at 0 nothing is on screen.
        std::vector<const ConnectionRow*> shown;
        for (std::size_t i = 0; i < rows.size() && i < rowsOnScreen; ++i) shown.push_back(&rows[i]);
        return shown;
    }
    // The lowest selected index, since `selected` is ascending, or -1 when nothing is selected.
    int SelectedIndex() const override { return selected.empty() ? -1 : selected.front(); }
    int SelectedCount() const override { return static_cast<int>(selected.size()); }
    void ScrollToTop() override {
        ++scrolledToTop;
        topRow = rows.empty() ? -1 : 0;
    }
    int TopRow() const override { return topRow; }
    void SetTopRow(int row) override { topRow = row; }
    void SetStatus(int field, int icon, const std::string& text) override {
        status[field] = text;
        // The icon is kept only for field 1; other fields' icons are dropped.
        if (field == 1) statusIcon = icon;
        // Every text in order, including texts later overwritten in `status`.
        statusLog.push_back(text);
    }
    void SetTrayTip(const std::string& text) override { trayTip = text; }
    void ShowWarningBox(const std::string& text) override {
        warnings.push_back(text);
        // Lets a test check whether the timer was stopped while the box was up.
        timerRunningDuringWarning.push_back(timerRunning);
    }
    void PrintErrorLine(const std::string& line) override { errorLines.push_back(line); }
    [[noreturn]] void ShowFatalBox(const std::string& caption, const std::string& body) override {
        throw FatalStop(caption, body);
    }
    bool StartRefreshTimer(uint32_t intervalMs) override {
        // A refused start changes no state and counts no start.
        if (refuseTimer) return false;
        timerRunning = true;
        timerInterval = intervalMs;
        ++timerStarts;
        return true;
    }
    void StopRefreshTimer() override { timerRunning = false; }
    void CopyTextToClipboard(const std::string& text) override { clipboard.push_back(text); }
    void SetCommandEnabled(int command, bool e) override { enabled[command] = e; }
    void SetCommandChecked(int command, bool c) override { checked[command] = c; }
    std::optional<std::string> AskSnapshotPath() override {
        // Taken before the hook runs, so it is the timer state when the dialog opened.
        timerRunningDuringDialog.push_back(timerRunning);
        if (duringSnapshotDialog) duringSnapshotDialog();
        return snapshotPath;
    }
    std::string CurrentTimeText() const override { return timeText; }
    std::string CurrentDateText() const override { return dateText; }

    // What was shown.
    ConnectionList rows;
    int rowsShown = 0;
    int valuesChanged = 0;
    std::size_t rowsOnScreen = 0;
    std::vector<int> selected;  // row indexes in the selected state, ascending
    int scrolledToTop = 0;
    // -1 means no top row, as when there are no rows.
    int topRow = -1;
    std::map<int, std::string> status;
    int statusIcon = -1;
    std::vector<std::string> statusLog;
    std::string trayTip;
    std::vector<std::string> warnings;
    std::vector<bool> timerRunningDuringWarning;
    std::vector<std::string> errorLines;
    bool refuseTimer = false;
    bool timerRunning = false;
    uint32_t timerInterval = 0;
    int timerStarts = 0;
    std::vector<std::string> clipboard;  // every text copied, in order
    std::map<int, bool> enabled;
    std::map<int, bool> checked;
    // The snapshot dialog's answer (nullopt: cancelled) and what runs while it is up.
    std::optional<std::string> snapshotPath;
    std::function<void()> duringSnapshotDialog;
    std::vector<bool> timerRunningDuringDialog;
    std::string timeText = "14:05:09";
    std::string dateText = "Mar 05 24";
};

}  // namespace tarvex::test
