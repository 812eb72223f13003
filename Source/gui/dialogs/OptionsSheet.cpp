/*
 * Runs the options dialog: one tab per page, all editing the same live settings record through a
 * shared session, with OK and Cancel. A page reads its controls from the record only the first
 * time its tab is shown, through OnPageShown and the session's list of shown pages. OK asks the
 * session to accept; if it gets a warning back, it stays open on the lookup page. Both buttons end
 * in Close, which fires the hooks the session's close effects call for and then ends the dialog.
 */
#include "gui/dialogs/OptionsSheet.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "gui/dialogs/OptionsFilterPage.h"
#include "gui/dialogs/OptionsGeneralPage.h"
#include "gui/dialogs/OptionsListPage.h"
#include "gui/dialogs/OptionsLookupPage.h"
#include "gui/main/SmallImages.h"
#include "gui/util/ContextHelp.h"
#include "gui/util/QtText.h"

namespace tarvex {

OptionsSheet::OptionsSheet(SettingsRecord& settings, int& lastPage, OptionsSheetHooks hooks,
                           QWidget* parent)
    : QDialog(parent), hooks_(std::move(hooks)), session_(settings, lastPage) {
    setObjectName(QStringLiteral("options"));
    setWindowTitle(ToQString(options_text::kCaption));
    setWindowIcon(ProgramIcon());
    EnableContextHelp(*this);

    // The pages are kept in page-enum order and added as tabs in that order, so tab index, array
    // index and page value are the same number.
    pages_ = {new OptionsGeneralPage(session_, hooks_, settings),
              new OptionsListPage(session_, hooks_, settings),
              new OptionsFilterPage(session_, hooks_, settings),
              new OptionsLookupPage(session_, hooks_, settings)};
    tabs_ = new QTabWidget(this);
    for (int i = 0; i < kOptionsPageCount; ++i) {
        tabs_->addTab(pages_[i], ToQString(options_text::kPageTitles[i]));
    }

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("1"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("2"));
    connect(buttons, &QDialogButtonBox::accepted, this, &OptionsSheet::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &OptionsSheet::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs_);
    layout->addWidget(buttons);

    // The start page is initialised by hand because currentChanged is connected only afterwards.
    const int start = static_cast<int>(session_.StartPage());
    tabs_->setCurrentIndex(start);
    OnPageShown(start);
    connect(tabs_, &QTabWidget::currentChanged, this, &OptionsSheet::OnPageShown);
}

OptionsPageWidget* OptionsSheet::PageWidget(OptionsPage page) const {
    return pages_[static_cast<int>(page)];
}

void OptionsSheet::OnPageShown(int index) {
    if (index < 0 || index >= kOptionsPageCount) return;
    const auto page = static_cast<OptionsPage>(index);
    if (session_.WasShown(page)) return;
    pages_[index]->Initialise();
    session_.PageShown(page);
}

void OptionsSheet::accept() {
    // closed_ stops a second accept or reject that arrives before the dialog is gone from
    // replaying the session or the hooks.
    if (closed_) return;
    if (const char* warning = session_.Accept()) {
        tabs_->setCurrentWidget(PageWidget(OptionsPage::Lookup));
        if (hooks_.warn) hooks_.warn(warning);
        return;
    }
    // The lookups table is rebuilt only on OK, and only when the session reports that the limit
    // changed.
    if (session_.LookupLimitChanged() && hooks_.recreateLookups) hooks_.recreateLookups();
    Close(QDialog::Accepted);
}

void OptionsSheet::reject() {
    if (closed_) return;
    session_.Cancel();
    Close(QDialog::Rejected);
}

void OptionsSheet::Close(int result) {
    closed_ = true;
    const OptionsCloseEffects effects = session_.CloseEffects();
    if (effects.restartTimer && hooks_.restartTimer) hooks_.restartTimer();
    if (effects.rebuildList && hooks_.rebuild) hooks_.rebuild();
    if (effects.applyAlwaysOnTop && hooks_.setAlwaysOnTop) {
        hooks_.setAlwaysOnTop(session_.AlwaysOnTop());
    }
    done(result);
}

}  // namespace tarvex
