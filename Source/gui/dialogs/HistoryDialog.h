#pragma once
// "История...": the connections the history stored, over a time range, with the quick
// filter, in a sortable table with the list's column rules. Reads run off the UI thread on a
// connection of their own.

#include <QDialog>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "core/HistorySettings.h"
#include "core/HistoryTable.h"
#include "core/SettingsRecord.h"

class QComboBox;
class QPushButton;
class QSpinBox;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QTableView;
class QThread;

namespace tarvex {

class Platform;
class HistoryModel;
class HistoryFilterModel;

class HistoryDialog : public QDialog {
    Q_OBJECT

  public:
    // Object names of the controls, for tests.
    static constexpr const char* kRangeName = "historyRange";
    static constexpr const char* kFromName = "historyFrom";
    static constexpr const char* kToName = "historyTo";
    static constexpr const char* kFilterName = "historyFilter";
    static constexpr const char* kTableName = "historyTable";
    static constexpr const char* kCountName = "historyCount";
    static constexpr const char* kExportCsvName = "historyExportCsv";
    static constexpr const char* kExportJsonName = "historyExportJson";
    static constexpr const char* kExportStatusName = "historyExportStatus";
    static constexpr const char* kMaxAgeName = "historyMaxAgeDays";
    static constexpr const char* kMaxSizeName = "historyMaxSizeMb";

    // The retention limits as they are, and where a change of them goes.
    struct Limits {
        history::HistorySettings current;
        std::function<void(const history::HistorySettings&)> changed;
    };

    // `wallClockMs`: "now" for the fixed ranges; `platform` writes the exported files.
    HistoryDialog(QString databasePath, const SettingsRecord& settings,
                  std::function<int64_t()> wallClockMs, Platform& platform, Limits limits,
                  QWidget* parent = nullptr);
    // Waits for a read still running: it is bounded by SQLite's busy wait.
    ~HistoryDialog() override;

    // Reads the chosen range again.
    void Reload();
    // True while a read runs or waits.
    bool Reading() const { return reader_ != nullptr || pending_; }

    // Asks where an export goes (JSON or CSV); none: the user gave up. A save dialog unless a
    // test puts its own.
    std::function<std::optional<QString>(bool json)> exportPathAsker;

  signals:
    // A read landed (rows shown or its failure said).
    void Loaded();

  private:
    struct Answer;
    void BuildControls();
    QLayout* BuildLimits();
    void OnLimitsEdited();
    void OnRangeChosen(int index);
    void StartRead();
    void OnAnswer(const std::shared_ptr<Answer>& answer);
    void ShowCount();
    std::optional<QString> AskExportPath(bool json);
    // Writes the rows shown, in the order and with the filter shown, as JSON or CSV.
    void Export(bool json);

    const QString path_;
    const SettingsRecord settings_;
    std::function<int64_t()> clock_;
    Platform& platform_;
    Limits limits_;
    QComboBox* range_ = nullptr;
    QDateTimeEdit* from_ = nullptr;
    QDateTimeEdit* to_ = nullptr;
    QLineEdit* filter_ = nullptr;
    QTableView* table_ = nullptr;
    QLabel* count_ = nullptr;
    QLabel* exportStatus_ = nullptr;
    QPushButton* exportCsv_ = nullptr;
    QPushButton* exportJson_ = nullptr;
    QSpinBox* maxAge_ = nullptr;
    QSpinBox* maxSize_ = nullptr;
    HistoryModel* model_ = nullptr;
    HistoryFilterModel* proxy_ = nullptr;
    std::unique_ptr<QThread> reader_;
    bool pending_ = false;  // asked again while a read ran
    std::optional<QString> failure_;
};

}  // namespace tarvex
