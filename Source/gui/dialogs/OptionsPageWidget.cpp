/*
 * Gives every options page its shared behaviour: a check box per switch from the page's table,
 * tied both ways to its flag in the live settings record, and an object name with pop-up help for
 * each control.
 */
#include "gui/dialogs/OptionsPageWidget.h"

#include <QCheckBox>
#include <QSignalBlocker>
#include <array>

#include "core/Controls.h"
#include "core/HelpTopics.h"
#include "gui/util/ContextHelp.h"
#include "gui/util/QtText.h"

namespace tarvex {

OptionsPageWidget::OptionsPageWidget(OptionsPage page, OptionsSession& session,
                                     const OptionsSheetHooks& hooks, SettingsRecord& settings,
                                     QWidget* parent)
    : QWidget(parent), session_(session), hooks_(hooks), settings_(settings), page_(page) {
    // The page's enum value indexes this array, so the order here has to match the enum's order of
    // pages.
    const int id = std::array{ctl::OptionsGeneralPage, ctl::OptionsListPage, ctl::OptionsFilterPage,
                              ctl::OptionsLookupPage}[static_cast<int>(page)];
    setObjectName(ControlName(id));
}

void OptionsPageWidget::Initialise() {
    // Showing the record changes nothing in it.
    for (const auto& [option, box] : switches_) {
        const QSignalBlocker quiet(box);
        box->setChecked(settings_.*option->field == 1);
    }
}

QCheckBox* OptionsPageWidget::AddSwitch(int control) {
    const OptionSwitch* option = FindOptionSwitch(page_, control);
    auto* box = new QCheckBox(ToQString(option->text), this);
    Identify(*box, control);
    switches_.emplace_back(option, box);
    // A click, the keyboard or an assistive tool's toggle: each changes the flag once.
    connect(box, &QCheckBox::toggled, this, [this, option, box](bool checked) {
        // Nothing to do when the box already agrees with the flag.
        if ((settings_.*option->field == 1) == checked) return;
        session_.Toggle(*option);
        // Toggle may leave the flag other than the box shows. The box is then set back to the
        // flag, quietly, so this handler does not run a second time.
        if ((settings_.*option->field == 1) != checked) {
            const QSignalBlocker quiet(box);
            box->setChecked(settings_.*option->field == 1);
        }
        if (option->changesRows && hooks_.rebuild) hooks_.rebuild();
        AfterToggle(*option);
    });
    return box;
}

void OptionsPageWidget::Identify(QWidget& control, int id) {
    control.setObjectName(ControlName(id));
    AttachContextHelp(control, OptionsHelpContextNumber(id));
}

}  // namespace tarvex
