/*
 * Builds the lookup options page: an auto-resolve switch, a digits-only limit field with its
 * label, and a refresh-on-resolve switch, all in one group box. The limit field writes the
 * record's maxLookups on every edit, so the record holds the typed limit before OK. Initialise
 * fills the field from the record with its signals blocked. The limit label, the field and the
 * second switch are enabled only while LookupControlsEnabled allows it for the record. That is
 * checked at Initialise and again each time the auto-resolve switch toggles.
 */
#include "gui/dialogs/OptionsLookupPage.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "core/Controls.h"
#include "gui/util/QtText.h"

namespace tarvex {

OptionsLookupPage::OptionsLookupPage(OptionsSession& session, const OptionsSheetHooks& hooks,
                                     SettingsRecord& settings, QWidget* parent)
    : OptionsPageWidget(OptionsPage::Lookup, session, hooks, settings, parent) {
    auto* group = new QGroupBox(this);
    auto* inGroup = new QGridLayout(group);
    inGroup->addWidget(AddSwitch(ctl::LookupAutoResolve), 0, 0, 1, 2);
    limitLabel_ = new QLabel(ToQString(options_text::kLookupLimitLabel), group);
    Identify(*limitLabel_, ctl::LookupLimitLabel);
    limit_ = new QLineEdit(group);
    Identify(*limit_, ctl::LookupLimit);
    // Digits only, as many as the user likes: OK says when the value is out of range.
    limit_->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), limit_));
    limit_->setAlignment(Qt::AlignRight);
    limit_->setMaximumWidth(limit_->fontMetrics().horizontalAdvance(QStringLiteral("00000000")));
    limitLabel_->setBuddy(limit_);
    inGroup->addWidget(limitLabel_, 1, 0);
    inGroup->addWidget(limit_, 1, 1);
    refreshOnResolve_ = AddSwitch(ctl::LookupRefreshOnResolve);
    inGroup->addWidget(refreshOnResolve_, 2, 0, 1, 2);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addStretch();

    // Each keystroke goes through LookupLimitFromText, so an empty or oversized text still gives
    // the record some value at once, and OK judges the range later.
    connect(limit_, &QLineEdit::textChanged, this, [this](const QString& text) {
        settings_.maxLookups = LookupLimitFromText(text.toStdString());
    });
}

void OptionsLookupPage::Initialise() {
    OptionsPageWidget::Initialise();
    {
        // Without the blocker, setText would fire textChanged and rewrite maxLookups from the very
        // text just read from it.
        const QSignalBlocker quiet(limit_);
        limit_->setText(QString::number(static_cast<uint32_t>(settings_.maxLookups)));
    }
    EnableLookupControls();
}

void OptionsLookupPage::AfterToggle(const OptionSwitch& option) {
    if (option.control == ctl::LookupAutoResolve) EnableLookupControls();
}

void OptionsLookupPage::EnableLookupControls() {
    const bool enabled = LookupControlsEnabled(settings_);
    limitLabel_->setEnabled(enabled);
    limit_->setEnabled(enabled);
    refreshOnResolve_->setEnabled(enabled);
}

}  // namespace tarvex
