/*
 * Shows one page of protocol statistics chosen by the command: a title, a fixed number of label
 * and value lines, and OK. Construction builds the controls from the command's statistics page,
 * fills the values once, then a one-second timer refills them. Labels and title are set only when
 * built. Closing in any way stops the timer and always reports Accepted.
 */
#include "gui/dialogs/ProtocolStatsDialog.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "core/Controls.h"
#include "core/HelpTopics.h"
#include "gui/main/SmallImages.h"
#include "gui/util/ContextHelp.h"
#include "gui/util/QtText.h"

namespace tarvex {

namespace {

// The timer gets its object name from this id, as the controls do from theirs.
constexpr int kRefreshTimerId = 1108;
constexpr int kRefreshMs = 1000;
constexpr int kIconSize = 32;

QLabel* Label(int id, const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(ControlName(id));
    return label;
}

}  // namespace

ProtocolStatsDialog::ProtocolStatsDialog(int command, Platform& platform, QWidget* parent)
    : QDialog(parent), command_(command), platform_(platform) {
    setObjectName(ControlName(ctl::StatsDialog));
    setWindowTitle(ToQString(stats_text::kCaption));
    EnableContextHelp(*this);
    // A command without a page still gets a dialog, with an empty title and blank labels, since
    // firstStringId 0 skips the string lookups below.
    static const StatisticsPage kNoPage{0, "", 0};
    const StatisticsPage* page = StatisticsPageOf(command);
    BuildControls(page ? *page : kNoPage);
    FillValues();
    timer_ = new QTimer(this);
    timer_->setObjectName(ControlName(kRefreshTimerId));
    timer_->setInterval(kRefreshMs);
    connect(timer_, &QTimer::timeout, this, &ProtocolStatsDialog::FillValues);
    timer_->start();
}

void ProtocolStatsDialog::BuildControls(const StatisticsPage& page) {
    auto* icon = new QLabel(this);
    icon->setPixmap(SmallImage(Image::Interfaces).pixmap(kIconSize, kIconSize));
    auto* title = Label(ctl::StatsTitle, ToQString(page.title), this);
    title->setAlignment(Qt::AlignCenter);
    auto* top = new QHBoxLayout;
    top->addWidget(icon);
    top->addWidget(title, 1);

    auto* group = new QGroupBox(this);
    auto* lines = new QGridLayout(group);
    for (std::size_t n = 0; n < kStatisticsLines; ++n) {
        const int line = static_cast<int>(n);
        // String ids run on from the page's first one, one per line; a null string from the lookup
        // becomes an empty label.
        const char* text = page.firstStringId ? StatisticsString(page.firstStringId + line) : "";
        auto* label = Label(ctl::StatsLabel + line, ToQString(text ? text : ""), group);
        // Labels with text have a pop-up topic; blank lines and values have none.
        AttachContextHelp(*label, HelpContextNumber(command_, ctl::StatsLabel + line));
        values_[n] = Label(ctl::StatsValue + line, QString(), group);
        values_[n]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // Sized for twenty digits, the widest unsigned 64-bit number, so the column does not grow
        // as values rise.
        values_[n]->setMinimumWidth(
            values_[n]->fontMetrics().horizontalAdvance(QStringLiteral("18446744073709551615")));
        lines->addWidget(label, line, 0);
        lines->addWidget(values_[n], line, 1);
    }

    auto* ok = new QPushButton(ToQString(stats_text::kOk), this);
    ok->setObjectName(ControlName(ctl::StatsOk));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(group);
    layout->addWidget(ok, 0, Qt::AlignRight);
}

// Only the value lines the page writes are touched; labels and title stay as built.
void ProtocolStatsDialog::FillValues() {
    const StatisticsValues values = ReadStatisticsValues(command_, platform_);
    for (std::size_t n = 0; n < kStatisticsLines; ++n) {
        // A line without a value keeps the text it had, so blank lines stay blank and nothing is
        // cleared between ticks.
        if (values[n]) values_[n]->setText(ToQString(*values[n]));
    }
    emit refreshed();
}

void ProtocolStatsDialog::done(int) {
    // The result argument is not used: after stopping the timer, done always finishes as Accepted.
    timer_->stop();
    QDialog::done(QDialog::Accepted);
}

}  // namespace tarvex
