#pragma once
// The program's help: which pop-up topic a control of a dialog asks for, and the pages of the
// help window's contents and index. The topic texts are resources of the gui.

#include <span>
#include <string>

namespace tarvex {

// The kind of window asking: the protocol-statistics page's command (1100 to 1104) or this.
inline constexpr int kHostInfoHelpKind = 1107;
// Options pages number their controls' topics as the control identifier less this.
inline constexpr int kOptionsHelpBase = 1700;

// The pop-up topic of a label of a statistics page or of the host-information dialog; 0 for
// every other pair (value fields, titles, buttons, unknown kinds).
int HelpContextNumber(int kind, int control);
// The pop-up topic of a control of an options page; 0 for controls without one (texts).
int OptionsHelpContextNumber(int control);

// Every context number that some dialog can ask for.
std::span<const int> RoutedHelpContexts();

// The resource name of a pop-up topic ("popup/7.html"), relative to the help folder.
std::string HelpPopupName(int contextNumber);

struct HelpEntry {
    const char* title;  // page title, or keyword of the index
    const char* page;   // file in the help folder, with an anchor where it points into a page
};
// The contents, in reading order; the first is the page F1 opens.
std::span<const HelpEntry> HelpContents();
// The index, sorted by keyword.
std::span<const HelpEntry> HelpIndex();

}  // namespace tarvex
