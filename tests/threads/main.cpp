// The reader thread's tests need one QApplication for the whole run.

#include <gtest/gtest.h>

#include <QApplication>

#include "gui/app/Tarvex.h"

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    tarvex::InitResources();
    return RUN_ALL_TESTS();
}
