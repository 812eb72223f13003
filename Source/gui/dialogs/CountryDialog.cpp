/*
 * Describes the country table as BrowserContents and passes it to ReferenceBrowser, which builds
 * and runs the browser. The name list holds every entry's name in table order, and values(i) reads
 * the same table, so list row i stands for table entry i.
 */
#include "gui/dialogs/CountryDialog.h"

#include "core/Controls.h"
#include "core/CountryTable.h"
#include "core/ReferenceSearch.h"
#include "gui/util/QtText.h"

namespace tarvex {

namespace {

BrowserContents CountryContents() {
    using namespace browser_text;
    BrowserContents contents;
    contents.dialogId = ctl::CountryDialog;
    contents.title = kCountryTitle;
    contents.listId = ctl::CountryList;
    for (const CountryEntry& entry : CountryTable()) contents.names << ToQString(entry.name);
    contents.fields = {{kCountryCode, ctl::CountryCode}, {kCountryName, ctl::CountryName}};
    // Receives the row index and returns code and name in the order the fields were declared just
    // above.
    contents.values = [](std::size_t i) {
        const CountryEntry& entry = CountryTable()[i];
        return QStringList{ToQString(entry.code), ToQString(entry.name)};
    };
    // Each search pairs a caption and a control id with the core lookup function it runs.
    contents.byName = {kCountryByName, ctl::CountryByName, &FindCountryByName};
    contents.bySecond = {kCountryByCode, ctl::CountryByCode, &FindCountryByCode};
    contents.positionId = ctl::CountryPosition;
    return contents;
}

}  // namespace

CountryDialog::CountryDialog(QWidget* parent) : ReferenceBrowser(CountryContents(), parent) {}

}  // namespace tarvex
