/*
 * Builds a dialog showing one host's name, address, address class, region, domain and web server,
 * one label and value per grid row, with an OK button that accepts it. The values are set once at
 * construction and are not updated afterwards.
 */
#include "gui/dialogs/HostInfoDialog.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <string>

#include "core/Controls.h"
#include "core/HelpTopics.h"
#include "gui/util/ContextHelp.h"
#include "gui/util/MakeControl.h"

namespace tarvex {

HostInfoDialog::HostInfoDialog(const HostInfo& info, QWidget* parent) : QDialog(parent) {
    setObjectName(ControlName(ctl::HostInfoDialog));
    setWindowTitle(ToQString(host_info_text::kTitle));
    EnableContextHelp(*this);

    // Line holds the value by const reference to a field of info, which is enough because the
    // table is only read inside this constructor.
    struct Line {
        int labelId;
        const char* label;
        int valueId;
        const std::string& value;
    };
    const Line lines[] = {
        {ctl::HostInfoNameLabel, host_info_text::kHostName, ctl::HostInfoName, info.hostName},
        {ctl::HostInfoAddressLabel, host_info_text::kAddress, ctl::HostInfoAddress, info.address},
        {ctl::HostInfoClassLabel, host_info_text::kAddressClass, ctl::HostInfoClass,
         info.addressClass},
        {ctl::HostInfoRegionLabel, host_info_text::kRegion, ctl::HostInfoRegion, info.region},
        {ctl::HostInfoDomainLabel, host_info_text::kDomain, ctl::HostInfoDomain, info.domain},
        {ctl::HostInfoWebServerLabel, host_info_text::kWebServer, ctl::HostInfoWebServer,
         info.webServer},
    };
    auto* grid = new QGridLayout;
    int row = 0;
    for (const Line& line : lines) {
        auto* label = MakeControl<QLabel>(line.labelId, this, ToQString(line.label));
        // Each label's help context is derived from its own label id, so every row keeps its help
        // whatever its position.
        AttachContextHelp(*label, HelpContextNumber(kHostInfoHelpKind, line.labelId));
        grid->addWidget(label, row, 0);
        auto* value = MakeControl<QLabel>(line.valueId, this, ShownQString(line.value));
        // Names and banners are worth copying; plain text, never markup from the network.
        value->setTextFormat(Qt::PlainText);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        grid->addWidget(value, row, 1);
        ++row;
    }
    auto* ok = MakeControl<QPushButton>(ctl::DialogOk, this, ToQString(host_info_text::kOk));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(ok, 0, Qt::AlignRight);
}

}  // namespace tarvex
