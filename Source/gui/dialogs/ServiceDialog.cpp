/*
 * Fills a reference browser with the service table: names listed in table order, fields for name,
 * port and description, and searches by name and by port. The count and position line is the group
 * box's title.
 */
#include "gui/dialogs/ServiceDialog.h"

#include "core/Controls.h"
#include "core/ReferenceSearch.h"
#include "core/ServiceTable.h"
#include "gui/util/QtText.h"

namespace tarvex {

namespace {

BrowserContents ServiceContents() {
    using namespace browser_text;
    BrowserContents contents;
    contents.dialogId = ctl::ServiceDialog;
    contents.title = kServiceTitle;
    contents.listId = ctl::ServiceList;
    for (const ServiceEntry& entry : ServiceTable()) contents.names << ToQString(entry.name);
    contents.fields = {{kServiceName, ctl::ServiceName},
                       {kServicePort, ctl::ServicePort},
                       {kServiceDescription, ctl::ServiceDescription}};
    // The note is not shown.
    contents.values = [](std::size_t i) {
        // Each call reads the table again by index, so list row i and table entry i must be the
        // same entry.
        const ServiceEntry& entry = ServiceTable()[i];
        return QStringList{ToQString(entry.name), QString::number(entry.port),
                           ToQString(entry.description)};
    };
    contents.byName = {kServiceByName, ctl::ServiceByName, &FindServiceByName};
    contents.bySecond = {kServiceByPort, ctl::ServiceByPort, &FindServiceByPort};
    contents.positionId = ctl::ServiceGroup;
    contents.positionIsGroupTitle = true;
    return contents;
}

}  // namespace

ServiceDialog::ServiceDialog(QWidget* parent) : ReferenceBrowser(ServiceContents(), parent) {}

}  // namespace tarvex
