#pragma once
// Identifiers of the windows' controls. The widgets carry them as their object names, so a
// test finds control 1025 by name.

namespace tarvex::ctl {

enum : int {
    // Main window.
    StatusBar = 708,
    ListView = 720,
    Toolbar = 762,
};

}  // namespace tarvex::ctl
