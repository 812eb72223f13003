#include "gui/dialogs/CountryDialog.h"

#include "core/Controls.h"
#include "core/CountryTable.h"
#include "core/ReferenceSearch.h"
#include "gui/util/QtText.h"

namespace tarvex {

namespace {

ReferenceBrowserSpec CountrySpec() {
    using namespace browser_text;
    ReferenceBrowserSpec spec;
    spec.dialogId = ctl::CountryDialog;
    spec.title = kCountryTitle;
    spec.listId = ctl::CountryList;
    for (const CountryEntry& entry : CountryTable()) spec.names << ToQString(entry.name);
    spec.fields = {{kCountryCode, ctl::CountryCode}, {kCountryName, ctl::CountryName}};
    spec.values = [](std::size_t i) {
        const CountryEntry& entry = CountryTable()[i];
        return QStringList{ToQString(entry.code), ToQString(entry.name)};
    };
    spec.byName = {kCountryByName, ctl::CountryByName, &FindCountryByName};
    spec.bySecond = {kCountryByCode, ctl::CountryByCode, &FindCountryByCode};
    spec.positionId = ctl::CountryPosition;
    return spec;
}

}  // namespace

CountryDialog::CountryDialog(QWidget* parent) : ReferenceBrowser(CountrySpec(), parent) {}

}  // namespace tarvex
