/*
 * Queries a history database page by page and shows the rows through HistoryModel. Any change of
 * range, dates, filter text (after a pause) or sort calls Reload. Reload drops the current read,
 * bumps generation_, clears the model and starts HistoryRead::Pages; pages tagged with an older
 * generation are ignored in OnPage. The model asks for more rows with MoreWanted, and reading
 * stops at the last page, at kMaxShownRows or on failure, with ShowCount reporting which. Export
 * runs a separate HistoryRead::Export of the same query into a chosen file, one export at a time,
 * and the limit fields report edits through limits_.changed.
 */
#include "gui/dialogs/HistoryDialog.h"

#include <QComboBox>
#include <QDateTime>
#include <QDateTimeEdit>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include "core/Export.h"
#include "core/HistoryRecorder.h"
#include "gui/dialogs/ExportFileDialog.h"
#include "gui/dialogs/HistoryModel.h"
#include "gui/workers/HistoryReads.h"

namespace tarvex {

namespace {

// The combo's index is read as a history::Range, so the items added from kRangeTexts must keep the
// enum's order.
constexpr int kCustomIndex = static_cast<int>(history::Range::Custom);
constexpr const char* kDateTimeFormat = "yyyy-MM-dd HH:mm";
// A typed filter applies once the typing pauses this long.
constexpr int kFilterDelayMs = 250;

// Both %s and %d are replaced with the same value, so a text may use either placeholder, e.g. "%d
// rows" with "42" gives "42 rows".
QString Format(const char* format, const QString& value) {
    return QString::fromUtf8(format)
        .replace(QStringLiteral("%s"), value)
        .replace(QStringLiteral("%d"), value);
}

}  // namespace

HistoryDialog::HistoryDialog(QString databasePath, const SettingsRecord& settings,
                             std::function<int64_t()> wallClockMs, Limits limits, QWidget* parent)
    : QDialog(parent),
      path_(std::move(databasePath)),
      settings_(settings),
      clock_(std::move(wallClockMs)),
      limits_(std::move(limits)) {
    setWindowTitle(QString::fromUtf8(history::text::kWindowTitle));
    BuildControls();
    resize(760, 420);
    // Until built_ is set, OnSortWanted only records the sort; the single Reload here then uses
    // it.
    built_ = true;
    Reload();
}

// The reads are only detached: each ends its current step and is reaped by itself.
HistoryDialog::~HistoryDialog() = default;

void HistoryDialog::BuildControls() {
    auto* layout = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    range_ = new QComboBox(this);
    range_->setObjectName(QString::fromUtf8(kRangeName));
    for (const char* text : history::kRangeTexts) range_->addItem(QString::fromUtf8(text));
    // Opens on the last hour.
    range_->setCurrentIndex(static_cast<int>(history::Range::Hour));
    bar->addWidget(range_);

    const QDateTime now = QDateTime::fromMSecsSinceEpoch(clock_());
    // The custom edits start at one hour before now through now, and stay disabled until Custom is
    // chosen.
    from_ = new QDateTimeEdit(now.addSecs(-3600), this);
    to_ = new QDateTimeEdit(now, this);
    from_->setObjectName(QString::fromUtf8(kFromName));
    to_->setObjectName(QString::fromUtf8(kToName));
    for (QDateTimeEdit* edit : {from_, to_}) {
        edit->setDisplayFormat(QString::fromUtf8(kDateTimeFormat));
        edit->setCalendarPopup(true);
        edit->setEnabled(false);
    }
    bar->addWidget(new QLabel(QString::fromUtf8(history::kFromLabel), this));
    bar->addWidget(from_);
    bar->addWidget(new QLabel(QString::fromUtf8(history::kToLabel), this));
    bar->addWidget(to_);
    filter_ = new QLineEdit(this);
    filter_->setObjectName(QString::fromUtf8(kFilterName));
    filter_->setPlaceholderText(QString::fromUtf8(history::kQuickFilterPlaceholder));
    filter_->setClearButtonEnabled(true);
    bar->addWidget(filter_, 1);
    layout->addLayout(bar);

    model_ = new HistoryModel(settings_, this);
    connect(model_, &HistoryModel::SortWanted, this, &HistoryDialog::OnSortWanted);
    connect(model_, &HistoryModel::MoreWanted, this, &HistoryDialog::OnMoreWanted);
    table_ = new QTableView(this);
    table_->setObjectName(QString::fromUtf8(kTableName));
    table_->setModel(model_);
    table_->setSortingEnabled(true);
    // The initial sort is by last seen, newest first.
    table_->sortByColumn(history::column::LastSeen, Qt::DescendingOrder);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->verticalHeader()->hide();
    table_->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(table_, 1);
    auto* foot = new QHBoxLayout;
    count_ = new QLabel(this);
    count_->setObjectName(QString::fromUtf8(kCountName));
    foot->addWidget(count_);
    exportStatus_ = new QLabel(this);
    exportStatus_->setObjectName(QString::fromUtf8(kExportStatusName));
    foot->addWidget(exportStatus_, 1);
    exportCsv_ = new QPushButton(QString::fromUtf8(export_text::kCsvCommand), this);
    exportCsv_->setObjectName(QString::fromUtf8(kExportCsvName));
    exportJson_ = new QPushButton(QString::fromUtf8(export_text::kJsonCommand), this);
    exportJson_->setObjectName(QString::fromUtf8(kExportJsonName));
    foot->addLayout(BuildLimits());
    foot->addWidget(exportCsv_);
    foot->addWidget(exportJson_);
    layout->addLayout(foot);
    connect(exportCsv_, &QPushButton::clicked, this, [this] { Export(false); });
    connect(exportJson_, &QPushButton::clicked, this, [this] { Export(true); });

    connect(range_, &QComboBox::currentIndexChanged, this, &HistoryDialog::OnRangeChosen);
    connect(from_, &QDateTimeEdit::dateTimeChanged, this, [this] { Reload(); });
    connect(to_, &QDateTimeEdit::dateTimeChanged, this, [this] { Reload(); });
    filterDelay_ = new QTimer(this);
    filterDelay_->setSingleShot(true);
    filterDelay_->setInterval(kFilterDelayMs);
    connect(filterDelay_, &QTimer::timeout, this, &HistoryDialog::Reload);
    // Each keystroke restarts the single-shot timer, so Reload runs once, kFilterDelayMs after the
    // last key.
    connect(filter_, &QLineEdit::textChanged, filterDelay_, qOverload<>(&QTimer::start));
}

// The limits apply when a field's edit is done, not at every key.
QLayout* HistoryDialog::BuildLimits() {
    auto* row = new QHBoxLayout;
    const auto field = [this, row](const char* label, const char* name, int max, int value) {
        auto* box = new QSpinBox(this);
        box->setObjectName(QString::fromUtf8(name));
        // Each limit is kept between 1 and its maximum.
        box->setRange(1, max);
        box->setValue(value);
        box->setKeyboardTracking(false);
        auto* text = new QLabel(QString::fromUtf8(label), this);
        text->setBuddy(box);
        row->addWidget(text);
        row->addWidget(box);
        connect(box, &QSpinBox::valueChanged, this, &HistoryDialog::OnLimitsEdited);
        return box;
    };
    const history::HistorySettings& now = limits_.current;
    maxAge_ = field(history::kMaxAgeLabel, kMaxAgeName, history::kMaxAgeDaysLimit, now.maxAgeDays);
    maxSize_ = field(history::kMaxSizeLabel, kMaxSizeName, history::kMaxSizeMbLimit, now.maxSizeMb);
    return row;
}

void HistoryDialog::OnLimitsEdited() {
    limits_.current.maxAgeDays = maxAge_->value();
    limits_.current.maxSizeMb = maxSize_->value();
    // Without a changed callback, edits stay in limits_.current only.
    if (limits_.changed) limits_.changed(limits_.current);
}

void HistoryDialog::OnRangeChosen(int index) {
    const bool custom = index == kCustomIndex;
    from_->setEnabled(custom);
    to_->setEnabled(custom);
    Reload();
}

void HistoryDialog::OnSortWanted(int column, Qt::SortOrder order) {
    sortColumn_ = column;
    sortOrder_ = order;
    if (built_) Reload();
}

HistoryQuery HistoryDialog::CurrentQuery() const {
    const auto range = static_cast<history::Range>(range_->currentIndex());
    const history::TimeSpan span =
        history::SpanOf(range, clock_(), from_->dateTime().toMSecsSinceEpoch(),
                        to_->dateTime().toMSecsSinceEpoch());
    HistoryQuery query;
    query.path = path_;
    query.range = {span.fromMs, span.toMs, ReadOrderOf(sortColumn_),
                   sortOrder_ == Qt::DescendingOrder};
    // The filter goes into the query case-folded.
    query.filter = filter_->text().toCaseFolded().toStdString();
    query.settings = settings_;
    return query;
}

// Counts as busy both while a page is awaited and while a typed filter is still waiting for its
// pause.
bool HistoryDialog::Reading() const { return awaiting_ || filterDelay_->isActive(); }

void HistoryDialog::Reload() {
    filterDelay_->stop();
    read_.reset();  // an earlier read stops; nothing of it lands here
    // Each page callback captures this generation, which lets OnPage drop pages from reads already
    // replaced.
    const uint64_t generation = ++generation_;
    model_->Clear();
    failure_.reset();
    capped_ = false;
    // awaiting_ is set before ShowCount, so the label shows the busy text while the model is
    // empty.
    awaiting_ = true;
    read_ = HistoryRead::Pages(
        CurrentQuery(), history::kPageRows, this,
        [this, generation](HistoryPage page) { OnPage(generation, std::move(page)); });
    ShowCount();
}

void HistoryDialog::OnMoreWanted() {
    // Without a live read there is nothing more to fetch.
    if (!read_) return;
    awaiting_ = true;
    read_->More();
}

void HistoryDialog::OnPage(uint64_t generation, HistoryPage page) {
    if (generation != generation_) return;
    awaiting_ = false;
    if (!page.result) {
        read_.reset();
        const std::string& detail = page.result.detail;
        // A non-empty detail is shown as is; otherwise the status is turned into text.
        const std::string text =
            detail.empty() ? history::StoreStatusText(page.result.status, detail) : detail;
        failure_ = Format(history::kQueryFailedText, QString::fromStdString(text));
        model_->SetMore(false);
        ShowCount();
        emit Loaded();
        return;
    }
    // The page is trimmed to the room left under kMaxShownRows, e.g. with a limit of 1000 and 950
    // rows shown, a page of 100 keeps 50.
    const auto room = static_cast<std::size_t>(history::kMaxShownRows - model_->rowCount());
    if (page.rows.size() > room) page.rows.resize(room);
    model_->Append(std::move(page.rows));
    const bool full = model_->rowCount() >= history::kMaxShownRows;
    // Capped only when the display is full and the database still has more rows.
    capped_ = full && !page.end;
    // Nothing more will be read: its connection closes now.
    if (page.end || full) read_.reset();
    // The model offers more rows only while a read is still alive.
    model_->SetMore(read_ != nullptr);
    ShowCount();
    emit Loaded();
}

// Priority order for the label: failure, then busy with no rows yet, then capped, then more
// available, then the final count.
void HistoryDialog::ShowCount() {
    const int rows = model_->rowCount();
    if (failure_) {
        count_->setText(*failure_);
    } else if (awaiting_ && rows == 0) {
        count_->setText(QString::fromUtf8(history::kBusyText));
    } else if (capped_) {
        count_->setText(Format(history::kRowLimitText, QString::number(rows)));
    } else if (read_) {
        count_->setText(Format(history::kMoreRowsText, QString::number(rows)));
    } else {
        count_->setText(Format(history::kRowCountText, QString::number(rows)));
    }
}

std::optional<QString> HistoryDialog::AskExportPath(bool json) {
    // When exportPathAsker is set, it replaces the file dialog.
    if (exportPathAsker) return exportPathAsker(json);
    QFileDialog dialog(this);
    SetUpExportDialog(dialog, json);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return ChosenExportFile(dialog);
}

void HistoryDialog::Export(bool json) {
    // While an export runs, further requests are ignored; the buttons are disabled as well.
    if (export_) return;
    const std::optional<QString> path = AskExportPath(json);
    if (!path) return;
    exportCsv_->setEnabled(false);
    exportJson_->setEnabled(false);
    exportStatus_->setText(QString::fromUtf8(history::kExportingText));
    // The query is built from the controls as they stand at the time of the click.
    export_ = HistoryRead::Export(
        CurrentQuery(), *path, json, this,
        [this, file = *path](const HistoryExportDone& done) { OnExported(file, done); });
}

void HistoryDialog::OnExported(const QString& path, const HistoryExportDone& done) {
    // Clearing export_ first allows the next export to start.
    export_.reset();
    exportCsv_->setEnabled(true);
    exportJson_->setEnabled(true);
    // A non-empty error means the file was not written.
    if (!done.error.isEmpty()) {
        exportStatus_->setText(QString::asprintf(
            export_text::kNotWritten, path.toUtf8().constData(), done.error.toUtf8().constData()));
    } else {
        exportStatus_->setText(
            QString::asprintf(export_text::kWrote, done.rows, path.toUtf8().constData()));
    }
    emit Exported();
}

}  // namespace tarvex
