#include "gui/dialogs/HistoryDialog.h"

#include <QComboBox>
#include <QDateTime>
#include <QDateTimeEdit>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QThread>
#include <QVBoxLayout>
#include <cstdio>

#include "core/HistoryRecorder.h"
#include "gui/dialogs/HistoryModel.h"
#include "platform/history/HistoryDatabase.h"

namespace tarvex {

struct HistoryDialog::Answer {
    history::StoreResult result;
    std::vector<history::StoredRow> rows;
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
                             std::function<int64_t()> wallClockMs, QWidget* parent)
    : QDialog(parent),
      path_(std::move(databasePath)),
      settings_(settings),
      clock_(std::move(wallClockMs)) {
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
    count_ = new QLabel(this);
    count_->setObjectName(QString::fromUtf8(kCountName));
    layout->addWidget(count_);

    connect(range_, &QComboBox::currentIndexChanged, this, &HistoryDialog::OnRangeChosen);
    connect(from_, &QDateTimeEdit::dateTimeChanged, this, [this] { Reload(); });
    connect(to_, &QDateTimeEdit::dateTimeChanged, this, [this] { Reload(); });
    connect(filter_, &QLineEdit::textChanged, this, [this](const QString& text) {
        proxy_->SetQuickFilter(text);
        ShowCount();
    });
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
    HistoryDialog* self = this;
    reader_.reset(QThread::create([self, path = path_, span] {
        auto answer = std::make_shared<Answer>();
        // No file yet: the history has never been kept, nothing to show.
        if (QFileInfo::exists(path)) {
            history::HistoryDatabase db;
            answer->result = db.Open(path, history::HistoryDatabase::Mode::Read);
            if (answer->result) answer->result = db.Query(span.fromMs, span.toMs, answer->rows);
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
        model_->SetRows(std::move(answer->rows), settings_);
    } else {
        const std::string& detail = answer->result.detail;
        const std::string text =
            detail.empty() ? history::StoreStatusText(answer->result.status, detail) : detail;
        failure_ = Format(history::kQueryFailedText, QString::fromStdString(text));
        model_->SetRows({}, settings_);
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

}  // namespace tarvex
