#pragma once
// The agent tests run in a network namespace the program makes for itself before any thread
// starts: the kernel's tables then hold only what the tests make.

#include <string>

namespace tarvex::test {

// True when the program entered its own namespace; otherwise the tests skip, saying why.
bool OwnNamespace();
const std::string& OwnNamespaceWhy();

}  // namespace tarvex::test
