// The agent tests: the agent against the kernel, and the window attached to it over ssh.
#include <gtest/gtest.h>

#include <QApplication>

#include "NetworkNamespace.h"
#include "agent/AgentTestEnvironment.h"
#include "gui/app/Tarvex.h"

namespace tarvex::test {
namespace {
bool entered = false;
std::string why;
}  // namespace

bool OwnNamespace() { return entered; }
const std::string& OwnNamespaceWhy() { return why; }

}  // namespace tarvex::test

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    // Before any thread exists: every thread and child of the run then lives in it.
    if (!GTEST_FLAG_GET(list_tests)) {
        tarvex::test::entered = tarvex::bench::EnterOwnNetworkNamespace(tarvex::test::why);
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    tarvex::InitResources();
    return RUN_ALL_TESTS();
}
