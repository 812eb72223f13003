/*
 * Keeps one State per command number and pushes it into every live action of that command. Any
 * setter or Add creates the State on first use. Each setter stores its flag and reapplies it to
 * every action. Apply enables an action only when it is enabled, not held and built into this
 * program. Actions are tracked by QPointer, so deleted ones are skipped.
 */
#include "gui/main/CommandActions.h"

#include <algorithm>

#include "core/Commands.h"

namespace tarvex {

void CommandActions::Add(int command, QAction* action) {
    State& state = states_[command];
    // Dead pointers are pruned only here, so repeated Adds do not keep them.
    std::erase_if(state.actions, [](const QPointer<QAction>& a) { return a.isNull(); });
    state.actions.emplace_back(action);
    Apply(command, state, *action);
}

void CommandActions::SetEnabled(int command, bool enabled) {
    State& state = states_[command];
    state.enabled = enabled;
    for (const auto& action : state.actions) {
        if (action) Apply(command, state, *action);
    }
}

void CommandActions::SetChecked(int command, bool checked) {
    State& state = states_[command];
    state.checked = checked;
    for (const auto& action : state.actions) {
        if (action) Apply(command, state, *action);
    }
}

void CommandActions::SetHeld(int command, bool held) {
    State& state = states_[command];
    state.held = held;
    for (const auto& action : state.actions) {
        if (action) Apply(command, state, *action);
    }
}

bool CommandActions::Enabled(int command) const {
    const auto it = states_.find(command);
    // A command never touched counts as enabled, like State's default.
    return it == states_.end() || it->second.enabled;
}

std::vector<QAction*> CommandActions::Actions(int command) const {
    std::vector<QAction*> result;
    const auto it = states_.find(command);
    if (it == states_.end()) return result;
    for (const auto& action : it->second.actions) {
        if (action) result.push_back(action.data());
    }
    return result;
}

void CommandActions::Apply(int command, const State& state, QAction& action) {
    action.setEnabled(state.enabled && !state.held && IsCommandBuilt(command));
    // With checked never set, the action's checkable state is left as it was.
    if (state.checked) {
        action.setCheckable(true);
        action.setChecked(*state.checked);
    }
}

int CommandOf(const QAction& action) { return action.data().toInt(); }

}  // namespace tarvex
