/*
 * Options page with three switches for the main window's behaviour in one group, each made from
 * its control id by the base page's AddSwitch.
 */
#include "gui/dialogs/OptionsGeneralPage.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QVBoxLayout>

#include "core/Controls.h"
#include "gui/util/QtText.h"

namespace tarvex {

OptionsGeneralPage::OptionsGeneralPage(OptionsSession& session, const OptionsSheetHooks& hooks,
                                       SettingsRecord& settings, QWidget* parent)
    : OptionsPageWidget(OptionsPage::General, session, hooks, settings, parent) {
    auto* group = new QGroupBox(ToQString(options_text::kWindowGroup), this);
    auto* inGroup = new QVBoxLayout(group);
    // The switches appear in the group in the order of this list.
    for (int control :
         {ctl::GeneralMinimizeOnClose, ctl::GeneralAlwaysOnTop, ctl::GeneralStartInTray}) {
        inGroup->addWidget(AddSwitch(control));
    }
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addStretch();
}

}  // namespace tarvex
