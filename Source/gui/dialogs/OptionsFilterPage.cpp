/*
 * Options page holding two switches, one for showing TCP and one for showing UDP, in a single
 * group; the base page builds each switch from its control id through AddSwitch.
 */
#include "gui/dialogs/OptionsFilterPage.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QVBoxLayout>

#include "core/Controls.h"
#include "gui/util/QtText.h"

namespace tarvex {

OptionsFilterPage::OptionsFilterPage(OptionsSession& session, const OptionsSheetHooks& hooks,
                                     SettingsRecord& settings, QWidget* parent)
    : OptionsPageWidget(OptionsPage::Filter, session, hooks, settings, parent) {
    auto* group = new QGroupBox(ToQString(options_text::kDisplayGroup), this);
    auto* inGroup = new QVBoxLayout(group);
    inGroup->addWidget(AddSwitch(ctl::FilterShowTcp));
    inGroup->addWidget(AddSwitch(ctl::FilterShowUdp));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    // The stretch keeps the group at the top of the page.
    layout->addStretch();
}

}  // namespace tarvex
