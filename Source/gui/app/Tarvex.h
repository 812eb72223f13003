#pragma once
// The program's entry: settings, single instance, main window, event loop.

namespace tarvex {

class MainWindow;

// Runs the program; returns its exit code. argc and argv go only to QApplication.
int RunTarvex(int argc, char** argv);

// Registers the images and icons compiled into the gui library. The library is static, so
// its resources are linked only when something asks for them; call once after QApplication.
void InitResources();

// Shows the constructed window as the program starts: normally, or with `startInTray`
// hidden behind its tray icon (minimised instead when there is no tray to come back from).
void ShowAtStart(MainWindow& window, bool startInTray);

}  // namespace tarvex
