#include "gui/dialogs/ServiceDialog.h"

#include "core/Controls.h"
#include "core/ReferenceSearch.h"
#include "core/ServiceTable.h"
#include "gui/util/QtText.h"

namespace tarvex {

namespace {

ReferenceBrowserSpec ServiceSpec() {
    using namespace browser_text;
    ReferenceBrowserSpec spec;
    spec.dialogId = ctl::ServiceDialog;
    spec.title = kServiceTitle;
    spec.listId = ctl::ServiceList;
    for (const ServiceEntry& entry : ServiceTable()) spec.names << ToQString(entry.name);
    spec.fields = {{kServiceName, ctl::ServiceName},
                   {kServicePort, ctl::ServicePort},
                   {kServiceDescription, ctl::ServiceDescription}};
    // The note is not shown.
    spec.values = [](std::size_t i) {
        const ServiceEntry& entry = ServiceTable()[i];
        return QStringList{ToQString(entry.name), QString::number(entry.port),
                           ToQString(entry.description)};
    };
    spec.byName = {kServiceByName, ctl::ServiceByName, &FindServiceByName};
    spec.bySecond = {kServiceByPort, ctl::ServiceByPort, &FindServiceByPort};
    spec.positionId = ctl::ServiceGroup;
    spec.positionIsGroupTitle = true;
    return spec;
}

}  // namespace

ServiceDialog::ServiceDialog(QWidget* parent) : ReferenceBrowser(ServiceSpec(), parent) {}

}  // namespace tarvex
