#pragma once
// Numbered commands and their handlers: adding a command is one line in the table.

#include <functional>
#include <unordered_map>

namespace tarvex {

class CommandTable {
  public:
    using Handler = std::function<void()>;

    // Replaces a handler already there.
    void Add(int command, Handler handler);
    // Runs the command's handler; false when the command has none.
    bool Run(int command) const;
    bool Has(int command) const { return handlers_.contains(command); }

  private:
    std::unordered_map<int, Handler> handlers_;
};

}  // namespace tarvex
