#pragma once
// The actions of each numbered command (menu items, toolbar buttons) and their enabled and
// checked states. A command this build does not carry stays greyed everywhere.

#include <QAction>
#include <QPointer>
#include <optional>
#include <unordered_map>
#include <vector>

namespace tarvex {

class CommandActions {
  public:
    // Registers an action of `command`; it takes the command's current state at once.
    void Add(int command, QAction* action);

    void SetEnabled(int command, bool enabled);
    void SetChecked(int command, bool checked);
    // A held command stays greyed whatever is asked; released, it takes the state asked for.
    void SetHeld(int command, bool held);

    // The state asked for (before greying of commands not built); true when never set.
    bool Enabled(int command) const;
    // The actions still alive.
    std::vector<QAction*> Actions(int command) const;

  private:
    struct State {
        bool enabled = true;
        bool held = false;
        std::optional<bool> checked;
        std::vector<QPointer<QAction>> actions;
    };

    static void Apply(int command, const State& state, QAction& action);

    std::unordered_map<int, State> states_;
};

// The command an action was built for (its data), 0 for none.
int CommandOf(const QAction& action);

}  // namespace tarvex
