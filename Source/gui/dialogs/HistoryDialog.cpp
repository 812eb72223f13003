#include "gui/dialogs/HistoryDialog.h"

#include <QComboBox>
#include <QDateTime>
#include <QDateTimeEdit>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QThread>
#include <QVBoxLayout>
#include <span>

#include "core/Export.h"
#include "core/HistoryExport.h"
#include "core/HistoryRecorder.h"
#include "gui/dialogs/ExportFileDialog.h"
#include "gui/dialogs/HistoryModel.h"
#include "platform/Platform.h"
#include "platform/history/HistoryDatabase.h"

namespace tarvex {

struct HistoryDialog::Answer {
    history::StoreResult result;
    std::vector<HistoryRow> rows;
};

namespace {

constexpr int kCustomIndex = static_cast<int>(history::Range::Custom);
constexpr const char* kDateTimeFormat = "yyyy-MM-dd HH:mm";

QString Format(const char* format, const QString& value) {
    return QString::fromUtf8(format)
        .replace(QStringLiteral("%s"), value)
        .replace(QStringLiteral("%d"), value);
}

}  // namespace

HistoryDialog::HistoryDialog(QString databasePath, const SettingsRecord& settings,
                             std::function<int64_t()> wallClockMs, Platform& platform,
                             Limits limits, QWidget* parent)
    : QDialog(parent),
      path_(std::move(databasePath)),
      settings_(settings),
      clock_(std::move(wallClockMs)),
      platform_(platform),
      limits_(std::move(limits)) {
    setWindowTitle(QString::fromUtf8(history::text::kWindowTitle));
    BuildControls();
    resize(760, 420);
    Reload();
}

HistoryDialog::~HistoryDialog() {
    if (reader_) reader_->wait();
}

void HistoryDialog::BuildControls() {
    auto* layout = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    range_ = new QComboBox(this);
    range_->setObjectName(QString::fromUtf8(kRangeName));
    for (const char* text : history::kRangeTexts) range_->addItem(QString::fromUtf8(text));
    range_->setCurrentIndex(static_cast<int>(history::Range::Hour));
    bar->addWidget(range_);

    const QDateTime now = QDateTime::fromMSecsSinceEpoch(clock_());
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

    model_ = new HistoryModel(this);
    proxy_ = new HistoryFilterModel(this);
    proxy_->setSourceModel(model_);
    table_ = new QTableView(this);
    table_->setObjectName(QString::fromUtf8(kTableName));
    table_->setModel(proxy_);
    table_->setSortingEnabled(true);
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
    connect(filter_, &QLineEdit::textChanged, this, [this](const QString& text) {
        proxy_->SetQuickFilter(text);
        ShowCount();
    });
}

// The limits apply when a field's edit is done, not at every key.
QLayout* HistoryDialog::BuildLimits() {
    auto* row = new QHBoxLayout;
    const auto field = [this, row](const char* label, const char* name, int max, int value) {
        auto* box = new QSpinBox(this);
        box->setObjectName(QString::fromUtf8(name));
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
    if (limits_.changed) limits_.changed(limits_.current);
}

void HistoryDialog::OnRangeChosen(int index) {
    const bool custom = index == kCustomIndex;
    from_->setEnabled(custom);
    to_->setEnabled(custom);
    Reload();
}

void HistoryDialog::Reload() {
    if (reader_) {
        pending_ = true;  // read again once the running read lands
        return;
    }
    StartRead();
}

void HistoryDialog::StartRead() {
    pending_ = false;
    const auto range = static_cast<history::Range>(range_->currentIndex());
    const history::TimeSpan span =
        history::SpanOf(range, clock_(), from_->dateTime().toMSecsSinceEpoch(),
                        to_->dateTime().toMSecsSinceEpoch());
    count_->setText(QString::fromUtf8(history::kBusyText));
    // The read gets plain values and its own connection; the answer comes back queued, and is
    // dropped by Qt if the window has gone by then (its destructor waits for the thread).
    // The rows' texts are made there too: a day's range may hold a hundred thousand.
    HistoryDialog* self = this;
    reader_.reset(QThread::create([self, path = path_, span, settings = settings_] {
        auto answer = std::make_shared<Answer>();
        // No file yet: the history has never been kept, nothing to show.
        if (QFileInfo::exists(path)) {
            history::HistoryDatabase db;
            std::vector<history::StoredRow> stored;
            answer->result = db.Open(path, history::HistoryDatabase::Mode::Read);
            if (answer->result) answer->result = db.Query(span.fromMs, span.toMs, stored);
            if (answer->result) answer->rows = HistoryRowsOf(std::move(stored), settings);
        }
        QMetaObject::invokeMethod(
            self, [self, answer] { self->OnAnswer(answer); }, Qt::QueuedConnection);
    }));
    reader_->setObjectName(QStringLiteral("tarvex-history-read"));
    reader_->start();
}

void HistoryDialog::OnAnswer(const std::shared_ptr<Answer>& answer) {
    reader_->wait();
    reader_.reset();
    if (answer->result) {
        failure_.reset();
        model_->SetRows(std::move(answer->rows));
    } else {
        const std::string& detail = answer->result.detail;
        const std::string text =
            detail.empty() ? history::StoreStatusText(answer->result.status, detail) : detail;
        failure_ = Format(history::kQueryFailedText, QString::fromStdString(text));
        model_->SetRows({});
    }
    ShowCount();
    if (pending_) {
        StartRead();
        return;
    }
    emit Loaded();
}

void HistoryDialog::ShowCount() {
    if (reader_) return;
    if (failure_) {
        count_->setText(*failure_);
        return;
    }
    count_->setText(Format(history::kRowCountText, QString::number(proxy_->rowCount())));
}

std::optional<QString> HistoryDialog::AskExportPath(bool json) {
    if (exportPathAsker) return exportPathAsker(json);
    QFileDialog dialog(this);
    SetUpExportDialog(dialog, json);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return ChosenExportFile(dialog);
}

void HistoryDialog::Export(bool json) {
    const std::optional<QString> path = AskExportPath(json);
    if (!path) return;
    const std::vector<history::ShownRow> rows = proxy_->ShownRows();
    const ExportTable table = history::HistoryExportTableOf(rows);
    const std::string text = json ? JsonText(table) : CsvText(table);
    const int error = platform_.ReplaceFile(path->toStdString(), std::as_bytes(std::span(text)));
    if (error != 0) {
        exportStatus_->setText(QString::asprintf(export_text::kNotWritten,
                                                 path->toUtf8().constData(),
                                                 platform_.ErrorText(error).c_str()));
        return;
    }
    exportStatus_->setText(QString::asprintf(export_text::kWrote, static_cast<int>(rows.size()),
                                             path->toUtf8().constData()));
}

}  // namespace tarvex
