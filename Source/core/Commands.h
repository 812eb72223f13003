#pragma once
// Command numbers, the menus, accelerators, toolbar entries and menu help as data; the Qt
// window builds its widgets from these tables.

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/Images.h"

namespace tarvex {

namespace cmd {
enum : int {
    About = 704,
    ShowWindow = 712,
    Exit = 724,
    Help = 727,
    Refresh = 741,
    Resume = 755,
    Pause = 756,
    IpStats = 1100,
    TcpStats = 1101,
    IcmpInStats = 1102,
    IcmpOutStats = 1103,
    UdpStats = 1104,
    Services = 1106,
    HostInfo = 1107,
    Ping = 1207,
    Resolve = 1209,
    CopyHost = 1212,
    Options = 1507,
    Countries = 1701,
    HostCacheMenu = 1901,
    InterfaceButton = 1905,
    HostCacheButton = 1906,
    Interfaces = 2016,
    Snapshot = 40001,
    NoAction = 40002,
    WebQuery = 40004,
    Filters = 40005,
    WatchHost = 40006,
    FiltersOff = 40008,
    CloseConnection = 40009,
    Toolbar = 40010,
    ViewListening = 40019,
    ViewEstablished = 40020,
    ViewTransient = 40021,
    ViewAll = 40024,
    KeepHistory = 40101,
    History = 40102,
};
}  // namespace cmd

struct MenuItem {
    int command = 0;        // 0 for a separator or a submenu
    std::string_view text;  // "\t" separates the key name
    bool separator = false;
    bool greyed = false;  // greyed in the resource
    std::vector<MenuItem> submenu;
};

// Menu resources of the toolbar's two drop-down buttons.
inline constexpr int kStatisticsDropDown = 119;
inline constexpr int kDatabasesDropDown = 120;

// The menu bar: one entry per top-level submenu.
const std::vector<MenuItem>& MainMenu();
// Pop-ups: the one submenu of each resource (tray 711, row context 740, drop-downs 119, 120).
const MenuItem& TrayMenu();
const MenuItem& RowContextMenu();
const MenuItem& ToolbarDropDownMenu(int resource);

struct Accelerator {
    std::string_view key;  // "Alt+1", "Ctrl+D", "F5", ...
    int command;
};
std::span<const Accelerator> Accelerators();

struct ToolbarEntry {
    enum class Style { Button, Separator, DropDown };
    Style style;
    Image image;  // unused for a separator
    int command;  // 0 for a separator
    int menu;     // drop-down menu resource, 0 otherwise
};
std::span<const ToolbarEntry, 13> ToolbarEntries();

// The five buttons that act on the selected row.
inline constexpr std::array<int, 5> kRowCommands = {cmd::CopyHost, cmd::Ping, cmd::CloseConnection,
                                                    cmd::Resolve, cmd::WebQuery};

// The status-bar help of the menu items, searched front to back.
struct MenuHelpRow {
    int command;
    const char* text;  // at most 75 characters, trailing blanks included
};
inline constexpr std::size_t kMenuHelpRows = 31;
std::span<const MenuHelpRow, kMenuHelpRows> MenuHelpTable();

// The menu-help line of a command, or nullptr.
const char* MenuHelpText(int command);
// Tool tip of a toolbar button, empty when it has none.
std::string ToolTipText(int command);

// Whether this build carries the command's action; the rest stay greyed everywhere.
bool IsCommandBuilt(int command);

}  // namespace tarvex
