// The real-resolver tests: each run enters a network and mount namespace of its own before
// anything else, so lookups reach only the name servers the tests start.

#include <gtest/gtest.h>

#include <QApplication>
#include <cstring>
#include <string>

#include "ResolverSandbox.h"
#include "gui/app/Tarvex.h"

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    // Listing the tests (at build time) needs no namespace.
    if (!testing::GTEST_FLAG(list_tests)) {
        std::string why;
        if (!tarvex::bench::EnterResolverSandbox(why)) {
            std::fprintf(stderr, "resolver sandbox: %s; the tests skip\n", why.c_str());
        }
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    tarvex::InitResources();
    return RUN_ALL_TESTS();
}
