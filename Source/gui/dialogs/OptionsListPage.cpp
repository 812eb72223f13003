/*
 * Options page for the connection list: three plain switches, then a group headed by the
 * automatic-refresh switch, with a hint, a slider and a number for the refresh interval.
 * Initialise sets the slider and number from settings_, AfterToggle enables or disables the
 * group's controls whenever that switch changes, and moving the slider writes the interval
 * straight into settings_.
 */
#include "gui/dialogs/OptionsListPage.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include "core/Controls.h"
#include "gui/util/QtText.h"

namespace tarvex {

OptionsListPage::OptionsListPage(OptionsSession& session, const OptionsSheetHooks& hooks,
                                 SettingsRecord& settings, QWidget* parent)
    : OptionsPageWidget(OptionsPage::List, session, hooks, settings, parent) {
    auto* layout = new QVBoxLayout(this);
    for (int control : {ctl::ListLocalhostNames, ctl::ListServiceNames, ctl::ListAutoPause}) {
        layout->addWidget(AddSwitch(control));
    }

    // The automatic-refresh switch heads the group it governs.
    auto* group = new QGroupBox(this);
    auto* inGroup = new QGridLayout(group);
    inGroup->addWidget(AddSwitch(ctl::ListAutoRefresh), 0, 0, 1, 2);
    hint_ = new QLabel(ToQString(options_text::kRefreshHint), group);
    hint_->setWordWrap(true);
    Identify(*hint_, ctl::ListRefreshHint);
    slider_ = new QSlider(Qt::Horizontal, group);
    Identify(*slider_, ctl::ListRefreshSlider);
    slider_->setRange(0, kRefreshSliderMax);
    slider_->setPageStep(kRefreshSliderPageStep);
    value_ = new QLabel(group);
    Identify(*value_, ctl::ListRefreshValue);
    // The width is measured from six digits so the label does not resize as the number grows.
    value_->setMinimumWidth(value_->fontMetrics().horizontalAdvance(QStringLiteral("000000")));
    value_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    inGroup->addWidget(hint_, 1, 0, 1, 2);
    inGroup->addWidget(slider_, 2, 0);
    inGroup->addWidget(value_, 2, 1);
    layout->addWidget(group);
    layout->addStretch();

    // Keyboard, page steps and dragging alike.
    connect(slider_, &QSlider::valueChanged, this, &OptionsListPage::OnSliderMoved);
}

void OptionsListPage::Initialise() {
    OptionsPageWidget::Initialise();
    {
        // The blocker keeps this programmatic set from reaching OnSliderMoved, which would write
        // the clamped position back into settings_.
        const QSignalBlocker quiet(slider_);
        slider_->setValue(
            static_cast<int>(std::min<uint32_t>(settings_.refreshInterval, kRefreshSliderMax)));
    }
    // The number shows the stored interval itself, not the slider position, so an interval above
    // kRefreshSliderMax is shown as stored while the slider sits at its end.
    value_->setText(QString::number(settings_.refreshInterval));
    EnableRefreshControls();
}

void OptionsListPage::AfterToggle(const OptionSwitch& option) {
    if (option.control == ctl::ListAutoRefresh) EnableRefreshControls();
}

void OptionsListPage::EnableRefreshControls() {
    // The slider, number and hint are enabled or disabled together from the settings as they
    // stand.
    const bool enabled = RefreshControlsEnabled(settings_);
    for (QWidget* widget : {static_cast<QWidget*>(slider_), static_cast<QWidget*>(value_),
                            static_cast<QWidget*>(hint_)}) {
        widget->setEnabled(enabled);
    }
}

void OptionsListPage::OnSliderMoved(int position) {
    // Any slider move, page steps included, replaces the stored interval with the position, which
    // lies in 0..kRefreshSliderMax.
    settings_.refreshInterval = static_cast<uint32_t>(position);
    value_->setText(QString::number(settings_.refreshInterval));
}

}  // namespace tarvex
