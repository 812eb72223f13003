// The probe tests: real pings and web queries against network namespaces the tests make.

#include <gtest/gtest.h>

#include <QApplication>

#include "NetLab.h"
#include "gui/app/Tarvex.h"

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    // Before any thread exists: every thread of the run then lives in the lab's namespace.
    if (!GTEST_FLAG_GET(list_tests)) tarvex::test::EnterLabNamespace();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    tarvex::InitResources();
    return RUN_ALL_TESTS();
}
