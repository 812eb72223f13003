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
};

}  // namespace tarvex::ctl
