#pragma once
// Identifiers of the windows' controls. The widgets carry them as their object names, so a
// test finds control 1025 by name.

namespace tarvex::ctl {

enum : int {
    // Main window.
    StatusBar = 708,
    ListView = 720,
    Toolbar = 762,

    // Filter dialog.
    FilterDialog = 2044,
    FilterOk = 1,
    FilterHostAddress = 1014,
    FilterPortSwitch = 1015,
    FilterRemove = 1019,
    FilterAdd = 1020,
    FilterRangesHeading = 1023,
    FilterHostHeading = 1024,
    FilterRangeText = 1025,
    FilterRanges = 2000,
    FilterHostSwitch = 2003,

    // Protocol statistics dialog: the label of line n is StatsLabel + n, its value
    // StatsValue + n.
    StatsDialog = 900,
    StatsTitle = 901,
    StatsLabel = 100,
    StatsValue = 2,
    StatsOk = 1005,

    // Interface statistics dialog.
    IfaceDialog = 2015,
    IfaceOk = 2,
    IfaceGatewayLabel = 1000,
    IfaceList = 2001,
    IfaceKind = 2004,
    IfaceHardware = 2005,
    IfaceAddress = 2006,
    IfaceMask = 2007,
    IfaceDhcp = 2008,
    IfaceSpeed = 2009,
    IfaceOutErrors = 2010,
    IfaceInErrors = 2011,
    IfaceGateway = 2012,
    IfaceSent = 2013,
    IfaceReceived = 2014,
};

}  // namespace tarvex::ctl
