#pragma once
// A light view for the benchmark: the list goes into the real list model, everything else
// is only kept, so a tick or rebuild costs what core and the model cost.

#include <algorithm>
#include <array>
#include <stdexcept>
#include <string>

#include "core/View.h"
#include "gui/list/ConnectionModel.h"

namespace tarvex::bench {

class BenchView : public View {
  public:
    void ShowRows(const ConnectionList& rows) override {
        model_.ShowRows(rows);
        ++rowsShown_;
    }
    int SelectedIndex() const override { return -1; }
    int SelectedCount() const override { return 0; }
    void ScrollToTop() override {}
    void RowValuesChanged() override { model_.ExtendedValuesChanged(); }
    // A window's worth of rows from the top, as a list would show them.
    std::vector<const ConnectionRow*> RowsOnScreen() const override {
        std::vector<const ConnectionRow*> rows;
        for (int row = 0; row < std::min(model_.rowCount(), kRowsOnScreen); ++row) {
            if (const ConnectionRow* shown = model_.Row(row)) rows.push_back(shown);
        }
        return rows;
    }
    int TopRow() const override { return -1; }
    void SetTopRow(int) override {}
    void SetStatus(int field, int, const std::string& text) override {
        if (field >= 0 && field < static_cast<int>(status_.size())) status_[field] = text;
    }
    void SetTrayTip(const std::string& text) override { trayTip_ = text; }
    void ShowWarningBox(const std::string& text) override { status_[0] = text; }
    void PrintErrorLine(const std::string& line) override { status_[0] = line; }
    // A table that cannot be read ends the run; the message says which.
    [[noreturn]] void ShowFatalBox(const std::string& caption, const std::string& body) override {
        throw std::runtime_error(caption + ": " + body);
    }
    bool StartRefreshTimer(uint32_t) override { return true; }
    void StopRefreshTimer() override {}
    void CopyTextToClipboard(const std::string&) override {}
    void SetCommandEnabled(int, bool) override {}
    void SetCommandChecked(int, bool) override {}
    std::optional<std::string> AskSnapshotPath() override { return std::nullopt; }
    std::string CurrentTimeText() const override { return {}; }
    std::string CurrentDateText() const override { return {}; }

    ConnectionModel& Model() { return model_; }
    // How many times the list was shown: tells a tick that rebuilt from one that did not.
    int RowsShown() const { return rowsShown_; }
    const std::string& Status(int field) const { return status_[field]; }

  private:
    // About what a maximised window shows on a 1080-line screen.
    static constexpr int kRowsOnScreen = 50;

    ConnectionModel model_;
    int rowsShown_ = 0;
    std::array<std::string, 4> status_;
    std::string trayTip_;
};

}  // namespace tarvex::bench
