#pragma once
// A main window over a fake platform, built the way the program builds it.

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QStringList>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QWindow>
#include <memory>
#include <ostream>

// QString values in failure messages as text.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

#include "core/Settings.h"
#include "fakes/FakePlatform.h"
#include "gui/list/ConnectionModel.h"
#include "gui/main/MainWindow.h"
#include "gui/main/StatusBar.h"

namespace tarvex::test {

// A mouse event at `pos` of `widget`, sent through its window as the pointer's own events come:
// a right press then brings a context menu, and two presses make a double click.
inline void Pointer(QTest::MouseAction action, QWidget* widget, Qt::MouseButton button,
                    QPoint pos) {
    QWindow* window = widget->window()->windowHandle();
    QTest::mouseEvent(action, window, button, {}, window->mapFromGlobal(widget->mapToGlobal(pos)));
}

class WindowFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        DefaultSettings(settings);
        settings.showUdp = 1;
        // Ticks come only when a test asks for them.
        settings.refreshInterval = 3600 * 1000;
        platform.tcp.entries = {
            Tcp(2, "0.0.0.0", 22, "0.0.0.0", 0),
            Tcp(5, "10.0.0.2", 40000, "10.0.0.9", 443),
        };
        platform.udp.entries = {Udp("0.0.0.0", 53)};
    }

    MainWindow& Build(SettingsLoadOutcome outcome = SettingsLoadOutcome::Loaded) {
        window = std::make_unique<MainWindow>(platform, settings, outcome);
        window->warningPresenter = [this](const QString& text) { warnings << text; };
        // The extended view's settings file lives in a folder of the test's own.
        window->extendedSettingsFile = configDir.filePath(QStringLiteral("tarvex-extended.ini"));
        window->Construct();
        WaitForReads();
        return *window;
    }

    // Reads run on the reader thread: waits until the last one asked for has landed.
    void WaitForReads() {
        EXPECT_TRUE(QTest::qWaitFor([this] { return !window->Monitor().ReadInFlight(); }, 10000));
    }

    MainWindow& BuildShown(int width = 600, int height = 400) {
        Build();
        window->resize(width, height);
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        return *window;
    }

    QTableView* List() const { return window->findChild<QTableView*>(QStringLiteral("720")); }
    // What the list shows, as it shows it.
    QAbstractItemModel* Model() const { return List() ? List()->model() : nullptr; }
    StatusBar* Status() const { return window->findChild<StatusBar*>(QStringLiteral("708")); }
    QToolBar* Toolbar() const { return window->findChild<QToolBar*>(QStringLiteral("762")); }
    QString Field(int field) const { return Status()->FieldText(field); }

    QString Cell(int row, int column) const {
        return Model()->index(row, column).data().toString();
    }

    // Menu bar items of a command (searching submenus).
    QAction* MenuAction(int command) const {
        for (QAction* top : window->menuBar()->actions()) {
            if (!top->menu()) continue;
            if (QAction* found = Find(*top->menu(), command)) return found;
        }
        return nullptr;
    }

    static QAction* Find(const QMenu& menu, int command) {
        for (QAction* action : menu.actions()) {
            if (action->menu()) {
                if (QAction* found = Find(*action->menu(), command)) return found;
            } else if (!action->isSeparator() && action->data().toInt() == command) {
                return action;
            }
        }
        return nullptr;
    }

    void SelectRow(int row) {
        List()->selectionModel()->select(
            Model()->index(row, 0),
            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }

    QTemporaryDir configDir;
    FakePlatform platform;
    SettingsRecord settings{};
    QStringList warnings;
    std::unique_ptr<MainWindow> window;  // last: goes before what it refers to
};

}  // namespace tarvex::test
