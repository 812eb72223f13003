#pragma once
// "История...": the connections the history stored, over a time range, with the quick
// filter, in a sortable table with the list's column rules. Reads run off the UI thread on a
// connection of their own, a page at a time as the table scrolls, sorted and filtered there;
// closing the window never waits for them.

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
class QTimer;

namespace tarvex {

class HistoryModel;
class HistoryRead;
struct HistoryPage;
struct HistoryExportDone;
struct HistoryQuery;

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

    // `wallClockMs`: "now" for the fixed ranges.
    HistoryDialog(QString databasePath, const SettingsRecord& settings,
                  std::function<int64_t()> wallClockMs, Limits limits, QWidget* parent = nullptr);
    // Leaves its reads to end by themselves; never waits.
    ~HistoryDialog() override;

    // Reads the chosen range again from its first page.
    void Reload();
    // True while a page is awaited or a typed filter waits to apply.
    bool Reading() const;
    // True while an export writes.
    bool Exporting() const { return export_ != nullptr; }

    // Asks where an export goes (JSON or CSV); none: the user gave up. A save dialog unless a
    // test puts its own.
    std::function<std::optional<QString>(bool json)> exportPathAsker;

  signals:
    // A page landed (rows shown or its failure said).
    void Loaded();
    // An export ended, written or not.
    void Exported();

  private:
    void BuildControls();
    QLayout* BuildLimits();
    void OnLimitsEdited();
    void OnRangeChosen(int index);
    void OnSortWanted(int column, Qt::SortOrder order);
    void OnMoreWanted();
    HistoryQuery CurrentQuery() const;
    void OnPage(uint64_t generation, HistoryPage page);
    void ShowCount();
    std::optional<QString> AskExportPath(bool json);
    // Writes every row of the range, in the order and with the filter shown, as JSON or CSV.
    void Export(bool json);
    void OnExported(const QString& path, const HistoryExportDone& done);

    const QString path_;
    const SettingsRecord settings_;
    std::function<int64_t()> clock_;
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
    QTimer* filterDelay_ = nullptr;  // typing restarts the read once it pauses
    HistoryModel* model_ = nullptr;
    int sortColumn_ = 0;
    Qt::SortOrder sortOrder_ = Qt::DescendingOrder;
    bool built_ = false;
    std::unique_ptr<HistoryRead> read_;    // held while rows are left to read
    std::unique_ptr<HistoryRead> export_;  // held while an export writes
    uint64_t generation_ = 0;              // pages of an earlier read are dropped
    bool awaiting_ = false;                // a page is on its way
    bool capped_ = false;                  // the window holds all the rows it may
    std::optional<QString> failure_;
};

}  // namespace tarvex
