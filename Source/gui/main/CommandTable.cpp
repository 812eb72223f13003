#include "gui/main/CommandTable.h"

namespace tarvex {

void CommandTable::Add(int command, Handler handler) { handlers_[command] = std::move(handler); }

bool CommandTable::Run(int command) const {
    const auto it = handlers_.find(command);
    if (it == handlers_.end() || !it->second) return false;
    // A copy: a handler may replace table entries while it runs.
    const Handler handler = it->second;
    handler();
    return true;
}

}  // namespace tarvex
